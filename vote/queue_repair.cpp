/*
 * Plans the repair of the vote queue on a copy in memory, then writes the result over the file. A
 * torn last record is handled first, so that, once padded, it takes part in the later rules. The
 * search for a twin record compares raw bytes and so runs before any count is changed. Counts are
 * mended before entries of one user are merged, because a merge accepts only consistent counts.
 * Each change adds a sentence to the plan's Done list, and the file is touched only by
 * ApplyQueueRepair.
 */
#include "vote/queue_repair.h"

#include <algorithm>
#include <set>

#include "util/showable_text.h"

namespace {

namespace F = VoteRecordField;

// The stored numbers are 16 bits wide but add up as int, so even damaged values cannot overflow
// the sum. The comment count plays no part here.
bool CountsConsistent(const StoredCounts& c) {
  return c.yes >= 0 && c.no >= 0 && c.abstain >= 0 && c.voters >= 0 && c.voters <= kMaxVoters &&
         c.yes + c.no + c.abstain == c.voters;
}

// The default comparison orders by author and then text, which lets a set recognise a comment that
// matches in both.
struct Comment {
  std::string author;
  std::string text;
  auto operator<=>(const Comment&) const = default;
};

// Rule 1 on `tail`, appended to `records`.
void MendTail(std::span<const uint8_t> tail, QueueRepair& plan) {
  if (tail.empty()) return;
  QueueTail judged = JudgeQueueTail(tail, plan.Records.size() + 1);
  if (judged.pad) {
    plan.Records.push_back(std::move(judged.record));
    plan.Done.push_back(std::string(kQueueFileName) + ": the last record, " + judged.what + ", was " +
                        std::to_string(kVoteRecordSize - tail.size()) +
                        " bytes short; zero bytes make it whole" +
                        (judged.textsCut ? " (a text after its voters was cut short and ends there)"
                                         : ""));
  } else {
    // The bytes cut off are kept in the plan, so they are not lost with the file's tail.
    plan.Cut.assign(tail.begin(), tail.end());
    plan.Done.push_back(std::string(kQueueFileName) + ": the last " + std::to_string(tail.size()) + " bytes, " + judged.what +
                        ", ended before its votes did and were cut off");
  }
}

// Rule 2: exactly one pair of equal neighbours in the whole file.
void FinishHalfDoneRemoval(QueueRepair& plan) {
  HalfDoneRemovalSearch search;
  for (const RecordBytes& record : plan.Records) {
    // Take answers false at a second pair, after which Twin gives nothing whatever follows.
    if (!search.Take(record)) break;
  }
  const std::optional<std::size_t> twin = search.Twin();
  if (!twin) return;
  plan.Done.push_back(HalfDoneRemovalNote(*twin, plan.Records[*twin]));
  plan.Records.erase(plan.Records.begin() + static_cast<std::ptrdiff_t>(*twin));
}

// Rules 3 and 4.
void MendCounts(QueueRepair& plan) {
  for (std::size_t i = 0; i < plan.Records.size(); ++i) {
    RecordBytes& record = plan.Records[i];
    const VoteRecord before = DecodeVoteRecord(record);
    const std::string label = EntryLabel(i, before);
    const StoredCounts c = CountsOf(record);
    if (c.comments < 0 || c.comments > kMaxComments) {
      // A count within range is left alone, even if it differs from the comments found. PutField
      // changes just this field, so the rest of the record keeps its bytes.
      const int stored = StoredComments(before);
      PutField(record, F::kCommentCount, static_cast<int16_t>(stored));
      plan.Done.push_back(label + ": comment count " + std::to_string(c.comments) + " set to " +
                          std::to_string(stored) + ", the comments stored");
    }
    if (const std::optional<int> voters = DerivableVoterCount(record)) {
      PutField(record, F::kVoterCount, static_cast<int16_t>(*voters));
      plan.Done.push_back(label + ": voter count " + std::to_string(c.voters) + " set to " +
                          std::to_string(*voters) + ", the voters stored");
    }
  }
}

// Rule 5.
void MergeUsersEntries(QueueRepair& plan) {
  // Entries are only marked during the loop, because erasing one would shift the positions that
  // the later groups still use.
  std::vector<bool> dropped(plan.Records.size(), false);
  for (const auto& [user, positions] : EntriesByUser(plan.Records)) {
    if (positions.size() < 2) continue;
    const std::optional<VoteRecord> merged = MergeEntries(plan.Records, positions);
    // Entries that cannot be merged without doubt all stay in the queue as they are.
    if (!merged) continue;
    // The merged entry takes the place of the user's earliest one, so its order in the queue is
    // kept.
    EncodeVoteRecord(*merged, plan.Records[positions.front()]);
    for (std::size_t k = 1; k < positions.size(); ++k) dropped[positions[k]] = true;
    plan.Done.push_back("queue entries " + PositionList(positions) + " for user #" +
                        std::to_string(user) + " merged into one with " +
                        std::to_string(merged->VoterCount) + " voters");
  }
  std::vector<RecordBytes> kept;
  for (std::size_t i = 0; i < plan.Records.size(); ++i) {
    if (!dropped[i]) kept.push_back(std::move(plan.Records[i]));
  }
  plan.Records = std::move(kept);
}

}  // namespace

QueueRepair PlanQueueRepair(const std::vector<RecordBytes>& records,
                            std::span<const uint8_t> tail, RepairScope scope) {
  QueueRepair plan;
  plan.Records = records;
  // Outside the full scope, only the twin of a removal cut short is dropped.
  if (scope == RepairScope::Everything) MendTail(tail, plan);
  FinishHalfDoneRemoval(plan);
  if (scope == RepairScope::Everything) {
    MendCounts(plan);
    MergeUsersEntries(plan);
  }
  return plan;
}

void ApplyQueueRepair(RecordFile& file, const std::vector<RecordBytes>& before,
                      const QueueRepair& plan) {
  // Here `before` has to be what the file holds now, since equal records are skipped. If A C C D
  // is planned as A C D, only slot 2 is written, with D, and the file is then cut to three
  // records. A slot past the end of `before` is a padded tail and is written in any case.
  for (std::size_t i = 0; i < plan.Records.size(); ++i) {
    if (i >= before.size() || plan.Records[i] != before[i]) {
      WriteRecord(file, static_cast<int32_t>(i), plan.Records[i]);
    }
  }
  TruncateRecords(file, static_cast<int32_t>(plan.Records.size()));
}

// Takes the records in file order and keeps a copy of just the last one. For A C C D the second C
// matches, so the twin is position 2, counted from 0. A A A gives two pairs and therefore no twin.
// Once a second pair is seen, further calls change nothing.
bool HalfDoneRemovalSearch::Take(std::span<const uint8_t> record) {
  if (pairs_ > 1) return false;
  const bool first = previous_.empty();
  if (!first && std::ranges::equal(previous_, record)) {
    ++pairs_;
    twin_ = next_;
  }
  previous_.assign(record.begin(), record.end());
  ++next_;
  return pairs_ <= 1;
}

std::optional<std::size_t> HalfDoneRemovalSearch::Twin() const {
  return pairs_ == 1 ? std::optional<std::size_t>(twin_) : std::nullopt;
}

std::string HalfDoneRemovalNote(std::size_t position, std::span<const uint8_t> twin) {
  return EntryLabel(position, DecodeVoteRecord(twin)) +
         ": a second copy of the entry before it, left by a removal cut short, dropped";
}

StoredCounts CountsOf(std::span<const uint8_t> bytes) {
  return {GetField(bytes, F::kYesVotes), GetField(bytes, F::kNoVotes),
          GetField(bytes, F::kAbstainVotes), GetField(bytes, F::kVoterCount),
          GetField(bytes, F::kCommentCount)};
}

std::vector<int16_t> StoredVoters(const VoteRecord& entry) {
  return {entry.Voters.begin(), entry.Voters.begin() + entry.VoterCount};
}

// Comments are added in order, so the stored ones end at the last slot with a text or author.
int StoredComments(const VoteRecord& entry) {
  for (int k = kMaxComments; k > 0; --k) {
    // The search runs from the back, so an empty slot between two comments is counted: texts in
    // slots 0 and 2 give 3.
    const auto at = static_cast<std::size_t>(k - 1);
    if (!entry.Comments[at].empty() || !entry.CommentAuthors[at].empty()) return k;
  }
  return 0;
}

bool HasRepeatedVoter(const VoteRecord& entry) {
  // Sorting a copy brings equal numbers side by side and leaves the entry's own voting order
  // alone.
  std::vector<int16_t> voters = StoredVoters(entry);
  std::ranges::sort(voters);
  return std::ranges::adjacent_find(voters) != voters.end();
}

// Gives a new voter count only when the votes and the voter slots agree on it. With 2 yes, 1 no, 0
// abstain and a stored count of 5, the sum is 3; it is returned if exactly the first three slots
// are filled. A fourth voter or a gap among the three gives nothing, and so does a stored count
// that already equals the sum.
std::optional<int> DerivableVoterCount(std::span<const uint8_t> bytes) {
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

std::map<int16_t, std::vector<std::size_t>> EntriesByUser(const std::vector<RecordBytes>& records) {
  std::map<int16_t, std::vector<std::size_t>> byUser;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Records are walked in order, so each list of positions rises and its front is the user's
    // earliest entry.
    byUser[GetField(records[i], F::kUserNumber)].push_back(i);
  }
  return byUser;
}

std::string PositionList(const std::vector<std::size_t>& positions) {
  std::string text;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    // Positions 0, 2 and 5 become "1, 3 and 6", and two positions are joined by "and" alone.
    text += (k == 0 ? "" : k + 1 == positions.size() ? " and " : ", ") +
            std::to_string(positions[k] + 1);
  }
  return text;
}

// Folds the later entries into the first, which supplies the name and the other fields. Needs at
// least one position. Any doubt about a single entry gives up the whole merge, and the records
// passed in are not changed.
std::optional<VoteRecord> MergeEntries(const std::vector<RecordBytes>& records,
                                       const std::vector<std::size_t>& positions) {
  const RecordBytes& first = records[positions.front()];
  VoteRecord merged = DecodeVoteRecord(first);
  std::vector<int16_t> voters = StoredVoters(merged);
  std::vector<Comment> comments;
  std::set<Comment> seen;
  auto addComments = [&](const VoteRecord& entry) {
    for (int k = 0; k < entry.CommentCount; ++k) {
      const auto at = static_cast<std::size_t>(k);
      Comment comment{entry.CommentAuthors[at].str(), entry.Comments[at].str()};
      // A comment with the same author and text is kept once, at its first place.
      if (seen.insert(comment).second) comments.push_back(comment);
    }
  };
  if (!CountsConsistent(CountsOf(first)) || HasRepeatedVoter(merged)) return std::nullopt;
  addComments(merged);
  for (std::size_t g = 1; g < positions.size(); ++g) {
    const RecordBytes& bytes = records[positions[g]];
    const VoteRecord entry = DecodeVoteRecord(bytes);
    if (!CountsConsistent(CountsOf(bytes)) || HasRepeatedVoter(entry)) return std::nullopt;
    std::vector<int16_t> theirs = StoredVoters(entry);
    // The comparison sorts copies, because `voters` itself is stored later in voting order.
    std::vector<int16_t> mine = voters;
    std::ranges::sort(theirs);
    std::ranges::sort(mine);
    // With voters 4 and 9 so far, an entry of voter 7 is disjoint and its votes are added. An
    // entry of 4 and 9 with the same tallies counts as a copy, so only its comments are taken. An
    // entry of 9 and 7 overlaps in part: whose vote was which cannot be told, and the merge fails.
    // An entry without voters is disjoint and adds no votes.
    const bool disjoint = std::ranges::none_of(
        theirs, [&](int16_t v) { return std::ranges::binary_search(mine, v); });
    const bool sameVotes = theirs == mine && entry.YesVotes == merged.YesVotes &&
                           entry.NoVotes == merged.NoVotes &&
                           entry.AbstainVotes == merged.AbstainVotes;
    if (disjoint) {
      // Keeps the list within the record's voter slots; the vote sums, equal to the number of
      // voters, then fit 16 bits too.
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
  // Rather than drop a comment, the merge is given up.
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

// Judges a last record that is shorter than a whole one, reading it with zero bytes in place of
// what is lacking. It can be padded once everything before the name is there; the name and what
// follows may be incomplete.
QueueTail JudgeQueueTail(std::span<const uint8_t> tail, std::size_t entryNumber) {
  QueueTail judged;
  judged.record.assign(tail.begin(), tail.end());
  judged.record.resize(kVoteRecordSize, 0);
  const VoteRecord entry = DecodeVoteRecord(judged.record);
  judged.what = "entry " + std::to_string(entryNumber);
  const bool hasUser = tail.size() >= F::kUserNumber.End();
  if (hasUser) judged.what += " (user #" + std::to_string(entry.UserNumber);
  // The name is shown only if its length byte and all its characters are in the tail.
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
  // A name of 5 characters needs 6 bytes from its offset, the length byte included; a tail with
  // only 4 of them is padded but reported as cut. A tail that stops right before the name counts
  // as cut too.
  judged.textsCut = judged.pad && used > tail.size();
  return judged;
}

std::string EntryLabel(std::size_t index, const VoteRecord& entry) {
  // The index counts from 0 and the label from 1.
  return "queue entry " + std::to_string(index + 1) + " (" + ShowableText(entry.NewUserName.str()) +
         ", user #" + std::to_string(entry.UserNumber) + ")";
}
