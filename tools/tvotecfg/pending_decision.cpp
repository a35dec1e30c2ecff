/*
 * Works out which decision a queue entry is due, how far it has got and what blocks it, and
 * carries it out. FindPendingDecision takes the kind from the record's mark or else from the
 * counts, then DescribeUserFiles compares the user files with what that decision would set.
 * FinishDecision gives SettleDecision a callback that makes the same judgement on the fresh
 * record, so a decision made or changed since an earlier look is honoured. The caller gets the
 * outcome in words through `said`.
 */
#include "tools/tvotecfg/pending_decision.h"

#include <algorithm>
#include <vector>

#include "vote/bbs_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool UserDeleted(const Bytes& user) {
  return (GetField(user, UserField::kStatusFlags) & kUserDeletedBit) != 0;
}

bool IndexDeleted(const UserBase& users, int record) {
  return GetField(users.index[static_cast<std::size_t>(record)], UserIndexField::kDeleted);
}

// Validation sets every field but two, to which it adds: the record holds what it sets when
// applying it once more changes nothing but those two.
bool ValidationShown(const Bytes& user, const ValidationProfile& profile, std::string_view note) {
  // Works on a copy, so judging the record does not change it. If applying the profile raises file
  // points from 500 to 550, the loop below puts 500 back, and the comparison then rests on the
  // remaining bytes.
  Bytes again = user;
  ApplyValidation(again, profile, note);
  for (const FieldSpec& added : {FieldSpec(UserField::kFilePoints), FieldSpec(UserField::kCredit)}) {
    std::copy_n(user.begin() + static_cast<std::ptrdiff_t>(added.offset), added.width,
                again.begin() + static_cast<std::ptrdiff_t>(added.offset));
  }
  return again == user;
}

void DescribeDeletion(const Bytes& user, int16_t number, const UserBase& users,
                      PendingDecision& pending) {
  const int first = FirstIndexRecord(number);
  const bool indexWhole =
      users.indexRead && static_cast<int32_t>(users.index.size()) >= IndexRecordsFor(number);
  const bool dat = UserDeleted(user);
  // indexWhole has to come first: IndexDeleted reads its record without a bounds check, and the
  // user's two records, `first` and `first + 1`, are known to exist only when the index is long
  // enough. Both must be marked for the index to count as done.
  const bool idx = indexWhole && IndexDeleted(users, first) && IndexDeleted(users, first + 1);
  if (!indexWhole) {
    pending.blocker = "USERS.IDX has " + std::to_string(users.index.size()) +
                      " records, none for the user (records " + std::to_string(first) + " and " +
                      std::to_string(first + 1) + ")";
  }
  pending.looksDone = dat && idx;
  pending.state = dat && idx ? "USERS.DAT and USERS.IDX mark the user deleted"
                  : dat      ? "USERS.DAT marks the user deleted, USERS.IDX does not"
                             : "the user is not marked deleted yet";
}

void DescribeValidation(const Bytes& user, const VoteConfig& config, const UserBase& users,
                        PendingDecision& pending) {
  // Tested before the settings are derived, as the profile compared below comes from this
  // configuration.
  if (!ProfileLetterValid(config)) {
    pending.blocker = "profile-letter is not a letter A to Z";
    return;
  }
  pending.looksDone = ValidationShown(user, DeriveBbsSettings(*users.config, config).Profile,
                                      CutText(config.ValidationNote.str(), kValidationNoteUsed));
  // The wording below speaks of an interrupted decision, so an entry without a mark leaves here
  // with looksDone alone and an empty state.
  if (!pending.begun) return;
  pending.state = pending.begun->Step == DecisionStep::Begun
                      ? "the user is not validated yet"
                      : "USERS.DAT may hold the validation already; finishing it applies it once, "
                        "to the values the user had before";
}

// What the user files show of the decision, and what stands in its way.
void DescribeUserFiles(int16_t number, const VoteConfig& config, const UserBase& users,
                       PendingDecision& pending) {
  // Relies on DecisionStep being ordered by progress. From UserFilesDone on, the user files need
  // no further change, so the function returns before the checks below, and unreadable BBS files
  // do not block the log line and the removal still owed.
  if (pending.begun && pending.begun->Step >= DecisionStep::UserFilesDone) {
    pending.state = pending.begun->Step == DecisionStep::Logged
                        ? "the user files are done and TVOTE.LOG has it; only the removal from "
                          "the queue is left"
                        : "the user files are done; only the log line and the removal from the "
                          "queue are left";
    return;
  }
  // Guards what follows: DescribeValidation dereferences users.config without testing it again.
  if (!users.usersRead || !users.config) {
    pending.blocker = "the BBS user files cannot be read";
    return;
  }
  // The user number is used directly as the index, and 0 is not accepted as a user. With 10
  // records loaded, 1 to 9 are valid and 10 is outside.
  if (number < 1 || number >= static_cast<int>(users.users.size())) {
    pending.blocker = "user #" + std::to_string(number) + " is outside USERS.DAT";
    return;
  }
  const Bytes& user = users.users[static_cast<std::size_t>(number)];
  if (pending.kind == VoteDecision::Delete) {
    DescribeDeletion(user, number, users, pending);
  } else {
    DescribeValidation(user, config, users, pending);
  }
}

// `from` is the step at which the work was taken up, not the one it reached, so the text can tell
// work found done from work done now.
std::string DoneSaid(const DecisionMark& from) {
  if (from.Step == DecisionStep::Logged) return "all but the removal was done; removed from the queue";
  if (from.Step == DecisionStep::UserFilesDone) {
    return "the user files were done already; logged and removed from the queue";
  }
  if (from.Kind == VoteDecision::Delete) {
    return "user deleted in USERS.DAT and USERS.IDX, logged and removed from the queue";
  }
  return std::string(from.Step == DecisionStep::Validating
                         ? "validation applied once, to the values the user had before it"
                         : "user validated") +
         ", logged and removed from the queue";
}

}  // namespace

std::string DecisionName(VoteDecision kind) {
  return kind == VoteDecision::Delete ? "deletion" : "validation";
}

PendingDecision FindPendingDecision(std::span<const uint8_t> record, const VoteConfig& config,
                                    const UserBase& users) {
  return FindPendingDecision(DecodeVoteRecord(record), ReadDecisionMark(record), config, users);
}

PendingDecision FindPendingDecision(const VoteRecord& entry,
                                    const std::optional<DecisionMark>& begun,
                                    const VoteConfig& config, const UserBase& users) {
  PendingDecision pending;
  pending.begun = begun;
  if (pending.begun) {
    // A decision made is finished whatever the thresholds say now.
    pending.kind = pending.begun->Kind;
  } else {
    // The counts are judged twice. AtOrPast finds the kind; if the plain call then answers
    // differently, the count is past the threshold and not equal to it. With a threshold of 5, a
    // count of 5 gives the same kind twice, while 6 sets pastThreshold.
    pending.kind = DecideOnCounts(entry, config, ThresholdReach::AtOrPast);
    pending.pastThreshold =
        pending.kind != VoteDecision::None && DecideOnCounts(entry, config) != pending.kind;
  }
  if (pending.kind != VoteDecision::None) DescribeUserFiles(entry.UserNumber, config, users, pending);
  return pending;
}

bool FinishDecision(int16_t userNumber, const VoteConfig& config, bool startToo, std::string& said) {
  // Stands as the answer if the callback below is not called because the entry is gone; each
  // refusal in the callback replaces it.
  said = "the entry has left the queue meanwhile";
  // Loaded once and used both for judging the entry and for the settings. If the configuration
  // cannot be read, the settings stay at their defaults, and the blocker then refuses any decision
  // whose user files are not done yet.
  const UserBase users = LoadUserBase();
  // The door's own settings: the directory and the profile it would have used.
  const BbsSettings bbs = users.config ? DeriveBbsSettings(*users.config, config) : BbsSettings{};
  std::optional<DecisionMark> from;
  RecordFile queue;
  const DecisionChoice choose = [&](const VoteRecord& fresh,
                                    const std::optional<DecisionMark>& begun) -> VoteDecision {
    const PendingDecision pending = FindPendingDecision(fresh, begun, config, users);
    if (pending.kind == VoteDecision::None) {
      said = "its counts (" + std::to_string(fresh.YesVotes) + " yes, " +
             std::to_string(fresh.NoVotes) + " no) call for no decision";
      return VoteDecision::None;
    }
    // Keeps a caller without `startToo` from making a new decision: counts that reach a threshold
    // are not enough, the record has to carry a mark.
    if (!begun && !startToo) {
      said = "no decision on it was begun";
      return VoteDecision::None;
    }
    if (!pending.blocker.empty()) {
      said = "its " + DecisionName(pending.kind) + " cannot be " + (begun ? "finished" : "done") +
             ": " + pending.blocker;
      return VoteDecision::None;
    }
    // Set just before the one return that names a decision, so `from` holds a value when DoneSaid
    // reads it below. A decision not begun before is noted as step Begun, which gives the wording
    // for work done in full now.
    from = begun.value_or(DecisionMark{pending.kind, DecisionStep::Begun, {}});
    return pending.kind;
  };
  if (SettleDecision(queue, userNumber, config, bbs, choose).Done == VoteDecision::None) return false;
  said = DoneSaid(*from);
  return true;
}
