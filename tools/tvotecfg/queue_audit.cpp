/*
 * Checks each queue entry by itself and then the queue as a whole, and returns the findings as
 * sentences for the sysop, without changing anything. AuditQueue decodes each record and passes it
 * through the count, user and threshold checks, which append to one shared list; entries that
 * share a user number are reported after that. The pending decision is worked out before the user
 * check, because a deletion under way changes what counts as a fault there. A finding is marked
 * mendable only where the repair rules or an unblocked, begun decision can settle it.
 */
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

// The checks are independent, so one bad number can give several findings: 60 voters beside 2 yes,
// 1 no and 1 abstained is reported both as out of range and as a sum that does not match.
void AuditCounts(const std::string& label, const RecordBytes& bytes, const VoteRecord& entry,
                 std::vector<QueueFinding>& findings) {
  // The counts come from the record's bytes as stored, not from the decoded entry, so the messages
  // quote what is on disk.
  const StoredCounts c = CountsOf(bytes);
  if (c.yes < 0 || c.no < 0 || c.abstain < 0) {
    // Only the text is given here, so mendable keeps its default of false.
    findings.push_back({label + " has a negative vote count (" + std::to_string(c.yes) + " yes, " +
                        std::to_string(c.no) + " no, " + std::to_string(c.abstain) + " abstained)"});
  }
  // A wrong voter count is mendable only when the right one can be derived from the rest of the
  // record; the sum check below uses the same test.
  if (c.voters < 0 || c.voters > kMaxVoters) {
    findings.push_back({label + " claims " + std::to_string(c.voters) +
                            " voters; an entry holds 0 to 50",
                        DerivableVoterCount(bytes).has_value()});
  }
  // Always mendable, unlike the voter count: the stored comments can be counted, and that number
  // is given in the message.
  if (c.comments < 0 || c.comments > kMaxComments) {
    findings.push_back({label + " claims " + std::to_string(c.comments) +
                            " comments; an entry holds 0 to 20 and this one stores " +
                            std::to_string(StoredComments(entry)),
                        true});
  }
  // Each voter stands for one vote of one kind, so 2 yes, 1 no and 1 abstained call for 4 voters;
  // a count of 5 is reported.
  if (c.yes + c.no + c.abstain != c.voters) {
    findings.push_back({label + " has " + std::to_string(c.yes) + " yes + " + std::to_string(c.no) +
                            " no + " + std::to_string(c.abstain) + " abstained votes but " +
                            std::to_string(c.voters) + " voters",
                        DerivableVoterCount(bytes).has_value()});
  }
  if (HasRepeatedVoter(entry)) findings.push_back({label + " lists the same voter twice"});
}

// `deletionPending`: the entry's deletion is reported as to be done, the mark in USERS.DAT with it.
void AuditUser(const std::string& label, const VoteRecord& entry, const UserBase& users,
               bool deletionPending, std::vector<QueueFinding>& findings) {
  // Without USERS.DAT every number would look unknown, so nothing is said about users at all.
  if (!users.usersRead) return;
  const std::optional<std::string> name = UserName(users, entry.UserNumber);
  // The test for less than 1 is needed besides the lookup: UserName accepts record 0 when the file
  // holds one, but no entry may stand for it.
  if (entry.UserNumber < 1 || !name) {
    findings.push_back({label + ": user #" + std::to_string(entry.UserNumber) +
                        " is outside USERS.DAT (" + std::to_string(users.users.size()) +
                        " records); a decided vote would fail there"});
    // The checks below index the user list with this number, so an entry whose user is not there
    // must stop here.
    return;
  }
  // Compared without regard to case, so "nick newman" and "NICK NEWMAN" are the same user.
  if (UpperText(*name) != UpperText(entry.NewUserName.str())) {
    findings.push_back({label + ": USERS.DAT record #" + std::to_string(entry.UserNumber) +
                        " belongs to \"" + ShowableText(*name) + "\"; the vote would change the wrong user"});
  }
  const RecordBytes& user = users.users[static_cast<std::size_t>(entry.UserNumber)];
  // A begun deletion may already have set this mark, so it is no separate fault while the deletion
  // is still to be finished.
  if ((GetField(user, UserField::kStatusFlags) & kUserDeletedBit) != 0 && !deletionPending) {
    findings.push_back({label + ": the user is already deleted in USERS.DAT"});
  }
  for (const int16_t voter : StoredVoters(entry)) {
    // Voters get the same test as the entry's own user: 1 or higher, and present in the file.
    if (voter < 1 || !UserName(users, voter)) {
      findings.push_back({label + ": voter #" + std::to_string(voter) + " is not in USERS.DAT"});
    }
  }
}

// A decision begun is the door's, left unfinished: --repair finishes it. Counts merely at or
// past a threshold decide nothing on their own: the sysop is told what decides them.
void AuditThresholds(const std::string& label, const PendingDecision& pending,
                     const VoteRecord& entry, const VoteConfig& config, std::size_t position,
                     std::vector<QueueFinding>& findings) {
  if (pending.kind == VoteDecision::None) return;
  const bool deleting = pending.kind == VoteDecision::Delete;
  const std::string name = DecisionName(pending.kind);
  // A begun decision is reported in place of the threshold text below, and is mendable only when
  // nothing blocks its completion.
  if (pending.begun) {
    findings.push_back({label + " has a " + name + " begun by a door that stopped before it was "
                        "through; " + pending.state +
                        (pending.blocker.empty() ? "" : "; it cannot be finished: " + pending.blocker),
                        pending.blocker.empty()});
    return;
  }
  const std::string counts =
      deleting ? std::to_string(entry.NoVotes) + " no votes (" + std::to_string(config.NoVotesNeeded) + " needed)"
               : std::to_string(entry.YesVotes) + " yes votes (" + std::to_string(config.YesVotesNeeded) + " needed)";
  // Positions count from 0 here, while the queue command numbers entries from 1: position 2 is
  // named as entry 3.
  const std::string number = std::to_string(position + 1);
  // The door decides only when a vote brings a count to its threshold.
  std::string text = label + (pending.pastThreshold ? " already has " : " has ") + counts +
                     (pending.pastThreshold ? " and will never be " + std::string(deleting ? "deleted" : "validated") +
                                                  " by the door"
                                            : " but no decision on disk (a threshold set since, or "
                                              "a door too old to record one)");
  if (!pending.blocker.empty()) {
    text += "; it cannot be decided: " + pending.blocker;
  } else {
    text += "; 'tvotecfg queue decide " + number + "' " + (deleting ? "deletes" : "validates") +
            " the user";
    // Only a validation gets this hint. It writes the profile's values into the user record, so
    // finding them there may mean the work was done and only the entry was left behind.
    if (pending.looksDone && !deleting) {
      text += " (USERS.DAT already holds the profile's values: if the user was validated, "
              "'tvotecfg queue remove " + number + "' takes the entry out instead)";
    }
  }
  // Left unmendable: a threshold that was reached without a begun decision is for the sysop to
  // settle with the command named in the text.
  findings.push_back({text});
}

}  // namespace

std::vector<QueueFinding> AuditQueue(const std::vector<RecordBytes>& records,
                                     const std::optional<VoteConfig>& config, const UserBase& users) {
  std::vector<QueueFinding> findings;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const VoteRecord entry = DecodeVoteRecord(records[i]);
    const std::string label = EntryLabel(i, entry);
    AuditCounts(label, records[i], entry, findings);
    // Without TVOTE.DAT there are no thresholds to judge by, so an empty decision goes to the user
    // check and the threshold check is skipped.
    const PendingDecision pending =
        config ? FindPendingDecision(records[i], *config, users) : PendingDecision{};
    AuditUser(label, entry, users, pending.kind == VoteDecision::Delete, findings);
    if (config) AuditThresholds(label, pending, entry, *config, i, findings);
  }
  // Done once for the whole queue, after the entries, so each repeated user gives one finding that
  // lists all its positions.
  for (const auto& [user, positions] : EntriesByUser(records)) {
    if (positions.size() < 2) continue;
    // Two entries can become one only if their votes can be combined; otherwise the finding says
    // so and is left to the sysop.
    const bool mergeable = MergeEntries(records, positions).has_value();
    findings.push_back({"queue entries " + PositionList(positions) +
                            (positions.size() == 2 ? " are both for user #" : " are all for user #") +
                            std::to_string(user) +
                            (mergeable ? "" : "; their votes overlap in a way that cannot be merged"),
                        mergeable});
  }
  return findings;
}
