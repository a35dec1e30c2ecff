#include "tools/tvotecfg/queue_audit.h"

#include <algorithm>
#include <map>
#include <set>

#include "tools/tvotecfg/pending_decision.h"
#include "util/showable_text.h"
#include "util/text_helpers.h"
#include "vote/bbs_files.h"
#include "vote/vote_record.h"

namespace {

namespace F = VoteRecordField;

// The counts as stored; decoding clamps them, and the audit must see what the door would.
struct StoredCounts {
  int yes, no, abstain, voters, comments;
};

StoredCounts CountsOf(const RecordBytes& bytes) {
  return {GetField(bytes, F::kYesVotes), GetField(bytes, F::kNoVotes),
          GetField(bytes, F::kAbstainVotes), GetField(bytes, F::kVoterCount),
          GetField(bytes, F::kCommentCount)};
}

std::string EntryLabel(std::size_t index, const VoteRecord& entry) {
  return "queue entry " + std::to_string(index + 1) + " (" + ShowableText(entry.NewUserName.str()) + ", user #" +
         std::to_string(entry.UserNumber) + ")";
}

std::vector<int16_t> StoredVoters(const VoteRecord& entry) {
  return {entry.Voters.begin(), entry.Voters.begin() + entry.VoterCount};
}

// Comments are added in order, so the stored ones end at the last slot with a text or author.
int StoredComments(const VoteRecord& entry) {
  for (int k = kMaxComments; k > 0; --k) {
    const auto at = static_cast<std::size_t>(k - 1);
    if (!entry.Comments[at].empty() || !entry.CommentAuthors[at].empty()) return k;
  }
  return 0;
}

bool CountsConsistent(const StoredCounts& c) {
  return c.yes >= 0 && c.no >= 0 && c.abstain >= 0 && c.voters >= 0 && c.voters <= kMaxVoters &&
         c.yes + c.no + c.abstain == c.voters;
}

bool HasRepeatedVoter(const VoteRecord& entry) {
  std::vector<int16_t> voters = StoredVoters(entry);
  std::ranges::sort(voters);
  return std::ranges::adjacent_find(voters) != voters.end();
}

// The voter count the stored table decides, when the counts' sum and the table agree.
std::optional<int> DerivableVoterCount(const RecordBytes& bytes) {
  const StoredCounts c = CountsOf(bytes);
  const int sum = c.yes + c.no + c.abstain;
  if (c.yes < 0 || c.no < 0 || c.abstain < 0 || sum > kMaxVoters || sum == c.voters) {
    return std::nullopt;
  }
  const VoteRecord entry = DecodeVoteRecord(bytes);
  for (int k = 0; k < kMaxVoters; ++k) {
    if ((entry.Voters[static_cast<std::size_t>(k)] != 0) != (k < sum)) return std::nullopt;
  }
  return sum;
}

void AuditCounts(const std::string& label, const RecordBytes& bytes, const VoteRecord& entry,
                 std::vector<QueueFinding>& findings) {
  const StoredCounts c = CountsOf(bytes);
  if (c.yes < 0 || c.no < 0 || c.abstain < 0) {
    findings.push_back({label + " has a negative vote count (" + std::to_string(c.yes) + " yes, " +
                        std::to_string(c.no) + " no, " + std::to_string(c.abstain) + " abstained)"});
  }
  if (c.voters < 0 || c.voters > kMaxVoters) {
    findings.push_back({label + " claims " + std::to_string(c.voters) +
                            " voters; an entry holds 0 to 50",
                        DerivableVoterCount(bytes).has_value()});
  }
  if (c.comments < 0 || c.comments > kMaxComments) {
    findings.push_back({label + " claims " + std::to_string(c.comments) +
                            " comments; an entry holds 0 to 20 and this one stores " +
                            std::to_string(StoredComments(entry)),
                        true});
  }
  if (c.yes + c.no + c.abstain != c.voters) {
    findings.push_back({label + " has " + std::to_string(c.yes) + " yes + " + std::to_string(c.no) +
                            " no + " + std::to_string(c.abstain) + " abstained votes but " +
                            std::to_string(c.voters) + " voters",
                        DerivableVoterCount(bytes).has_value()});
  }
  if (HasRepeatedVoter(entry)) findings.push_back({label + " lists the same voter twice"});
}

// `deletionBegun`: the entry's deletion is reported as unfinished, the mark in USERS.DAT with it.
void AuditUser(const std::string& label, const VoteRecord& entry, const UserBase& users,
               bool deletionBegun, std::vector<QueueFinding>& findings) {
  if (!users.usersRead) return;
  const std::optional<std::string> name = UserName(users, entry.UserNumber);
  if (entry.UserNumber < 1 || !name) {
    findings.push_back({label + ": user #" + std::to_string(entry.UserNumber) +
                        " is outside USERS.DAT (" + std::to_string(users.users.size()) +
                        " records); a decided vote would fail there"});
    return;
  }
  if (UpperText(*name) != UpperText(entry.NewUserName.str())) {
    findings.push_back({label + ": USERS.DAT record #" + std::to_string(entry.UserNumber) +
                        " belongs to \"" + ShowableText(*name) + "\"; the vote would change the wrong user"});
  }
  const RecordBytes& user = users.users[static_cast<std::size_t>(entry.UserNumber)];
  if ((GetField(user, UserField::kStatusFlags) & kUserDeletedBit) != 0 && !deletionBegun) {
    findings.push_back({label + ": the user is already deleted in USERS.DAT"});
  }
  for (const int16_t voter : StoredVoters(entry)) {
    if (voter < 1 || !UserName(users, voter)) {
      findings.push_back({label + ": voter #" + std::to_string(voter) + " is not in USERS.DAT"});
    }
  }
}

void AuditThresholds(const std::string& label, const VoteRecord& entry, const VoteConfig& config,
                     const UserBase& users, std::size_t position,
                     std::vector<QueueFinding>& findings) {
  const PendingDecision pending = FindPendingDecision(entry, config, users);
  if (pending.kind == VoteDecision::None) return;
  const bool deleting = pending.kind == VoteDecision::Delete;
  const std::string counts =
      deleting ? std::to_string(entry.NoVotes) + " no votes (" + std::to_string(config.NoVotesNeeded) + " needed)"
               : std::to_string(entry.YesVotes) + " yes votes (" + std::to_string(config.YesVotesNeeded) + " needed)";
  const std::string decide = "'tvotecfg queue decide " + std::to_string(position + 1) + "'";
  if (!pending.begun) {
    // The door decides on equality right after a vote, so a count past its threshold never
    // triggers again.
    findings.push_back({label + " already has " + counts + " and will never be " +
                        (deleting ? "deleted" : "validated") + " by the door; " + decide +
                        " does it"});
    return;
  }
  findings.push_back({label + " has " + counts + " but is undecided: a door stopped after "
                      "writing the deciding vote, before its " + DecisionName(pending.kind) +
                      " was done, and no later vote decides it; " + pending.state +
                      (pending.blocker.empty() ? "" : "; it cannot be finished: " + pending.blocker),
                      pending.blocker.empty()});
}

struct Comment {
  std::string author;
  std::string text;
  auto operator<=>(const Comment&) const = default;
};

// Entries of one user merged into one record, or nothing when that cannot be done honestly.
std::optional<VoteRecord> Merge(const std::vector<const RecordBytes*>& group) {
  VoteRecord merged = DecodeVoteRecord(*group.front());
  std::vector<int16_t> voters = StoredVoters(merged);
  std::vector<Comment> comments;
  std::set<Comment> seen;
  auto addComments = [&](const VoteRecord& entry) {
    for (int k = 0; k < entry.CommentCount; ++k) {
      const auto at = static_cast<std::size_t>(k);
      Comment comment{entry.CommentAuthors[at].str(), entry.Comments[at].str()};
      if (seen.insert(comment).second) comments.push_back(comment);
    }
  };
  if (!CountsConsistent(CountsOf(*group.front())) || HasRepeatedVoter(merged)) return std::nullopt;
  addComments(merged);
  for (std::size_t g = 1; g < group.size(); ++g) {
    const VoteRecord entry = DecodeVoteRecord(*group[g]);
    if (!CountsConsistent(CountsOf(*group[g])) || HasRepeatedVoter(entry)) return std::nullopt;
    std::vector<int16_t> theirs = StoredVoters(entry);
    std::vector<int16_t> mine = voters;
    std::ranges::sort(theirs);
    std::ranges::sort(mine);
    const bool disjoint = std::ranges::none_of(
        theirs, [&](int16_t v) { return std::ranges::binary_search(mine, v); });
    const bool sameVotes = theirs == mine && entry.YesVotes == merged.YesVotes &&
                           entry.NoVotes == merged.NoVotes &&
                           entry.AbstainVotes == merged.AbstainVotes;
    if (disjoint) {
      if (voters.size() + theirs.size() > static_cast<std::size_t>(kMaxVoters)) return std::nullopt;
      voters.insert(voters.end(), entry.Voters.begin(), entry.Voters.begin() + entry.VoterCount);
      merged.YesVotes = static_cast<int16_t>(merged.YesVotes + entry.YesVotes);
      merged.NoVotes = static_cast<int16_t>(merged.NoVotes + entry.NoVotes);
      merged.AbstainVotes = static_cast<int16_t>(merged.AbstainVotes + entry.AbstainVotes);
    } else if (!sameVotes) {
      return std::nullopt;
    }
    addComments(entry);
  }
  if (comments.size() > static_cast<std::size_t>(kMaxComments)) return std::nullopt;
  merged.VoterCount = static_cast<int16_t>(voters.size());
  std::ranges::copy(voters, merged.Voters.begin());
  merged.CommentCount = static_cast<int16_t>(comments.size());
  for (std::size_t k = 0; k < comments.size(); ++k) {
    merged.CommentAuthors[k] = comments[k].author;
    merged.Comments[k] = comments[k].text;
  }
  return merged;
}

std::map<int16_t, std::vector<std::size_t>> EntriesByUser(const std::vector<RecordBytes>& records) {
  std::map<int16_t, std::vector<std::size_t>> byUser;
  for (std::size_t i = 0; i < records.size(); ++i) {
    byUser[GetField(records[i], F::kUserNumber)].push_back(i);
  }
  return byUser;
}

std::string PositionList(const std::vector<std::size_t>& positions) {
  std::string text;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    text += (k == 0 ? "" : k + 1 == positions.size() ? " and " : ", ") +
            std::to_string(positions[k] + 1);
  }
  return text;
}

std::vector<const RecordBytes*> Group(const std::vector<RecordBytes>& records,
                                      const std::vector<std::size_t>& positions) {
  std::vector<const RecordBytes*> group;
  for (std::size_t at : positions) group.push_back(&records[at]);
  return group;
}

}  // namespace

std::vector<QueueFinding> AuditQueue(const std::vector<RecordBytes>& records,
                                     const std::optional<VoteConfig>& config, const UserBase& users) {
  std::vector<QueueFinding> findings;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const VoteRecord entry = DecodeVoteRecord(records[i]);
    const std::string label = EntryLabel(i, entry);
    AuditCounts(label, records[i], entry, findings);
    const bool deletionBegun =
        config && FindPendingDecision(entry, *config, users).kind == VoteDecision::Delete;
    AuditUser(label, entry, users, deletionBegun, findings);
    if (config) AuditThresholds(label, entry, *config, users, i, findings);
  }
  for (const auto& [user, positions] : EntriesByUser(records)) {
    if (positions.size() < 2) continue;
    const bool mergeable = Merge(Group(records, positions)).has_value();
    findings.push_back({"queue entries " + PositionList(positions) +
                            (positions.size() == 2 ? " are both for user #" : " are all for user #") +
                            std::to_string(user) +
                            (mergeable ? "" : "; their votes overlap in a way that cannot be merged"),
                        mergeable});
  }
  return findings;
}

QueueMend MendQueue(const std::vector<RecordBytes>& records) {
  QueueMend mend;
  std::vector<RecordBytes> current = records;
  for (std::size_t i = 0; i < current.size(); ++i) {
    const VoteRecord before = DecodeVoteRecord(current[i]);
    const std::string label = EntryLabel(i, before);
    const StoredCounts c = CountsOf(current[i]);
    if (c.comments < 0 || c.comments > kMaxComments) {
      const int stored = StoredComments(before);
      PutField(current[i], F::kCommentCount, static_cast<int16_t>(stored));
      mend.done.push_back(label + ": comment count " + std::to_string(c.comments) + " set to " +
                          std::to_string(stored) + ", the comments stored");
    }
    if (const std::optional<int> voters = DerivableVoterCount(current[i])) {
      PutField(current[i], F::kVoterCount, static_cast<int16_t>(*voters));
      mend.done.push_back(label + ": voter count " + std::to_string(c.voters) + " set to " +
                          std::to_string(*voters) + ", the voters stored");
    }
  }
  std::vector<bool> dropped(current.size(), false);
  for (const auto& [user, positions] : EntriesByUser(current)) {
    if (positions.size() < 2) continue;
    const std::optional<VoteRecord> merged = Merge(Group(current, positions));
    if (!merged) continue;
    EncodeVoteRecord(*merged, current[positions.front()]);
    for (std::size_t k = 1; k < positions.size(); ++k) dropped[positions[k]] = true;
    mend.done.push_back("queue entries " + PositionList(positions) + " for user #" +
                        std::to_string(user) + " merged into one with " +
                        std::to_string(merged->VoterCount) + " voters");
  }
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (!dropped[i]) mend.records.push_back(std::move(current[i]));
  }
  return mend;
}

QueueTail JudgeQueueTail(std::span<const uint8_t> tail, std::size_t entryNumber) {
  QueueTail judged;
  judged.record.assign(tail.begin(), tail.end());
  judged.record.resize(kVoteRecordSize, 0);
  const VoteRecord entry = DecodeVoteRecord(judged.record);
  judged.what = "entry " + std::to_string(entryNumber);
  const bool hasUser = tail.size() >= F::kUserNumber.End();
  if (hasUser) judged.what += " (user #" + std::to_string(entry.UserNumber);
  if (tail.size() > F::kNewUserName.offset + entry.NewUserName.size()) {
    judged.what += ", " + ShowableText(entry.NewUserName.str());
  }
  if (hasUser) judged.what += ")";
  judged.pad = tail.size() >= F::kNewUserName.offset;
  // Where the stored texts end: the name, then the authors of the comments stored.
  std::size_t used = F::kNewUserName.offset + 1 + entry.NewUserName.size();
  for (int k = 0; k < entry.CommentCount; ++k) {
    const auto at = static_cast<std::size_t>(k);
    used = std::max(used, F::kCommentAuthors.At(at) + 1 + entry.CommentAuthors[at].size());
  }
  judged.textsCut = judged.pad && used > tail.size();
  return judged;
}
