#include "tools/tvotecfg/pending_decision.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "tools/tvotecfg/decision_log_file.h"
#include "vote/bbs_files.h"
#include "vote/decision_log.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool ThresholdUsable(int16_t needed) { return needed >= 1 && needed <= kMaxVoters; }

bool UserDeleted(const Bytes& user) {
  return (GetField(user, UserField::kStatusFlags) & kUserDeletedBit) != 0;
}

bool IndexDeleted(const UserBase& users, int record) {
  return GetField(users.index[static_cast<std::size_t>(record)], UserIndexField::kDeleted);
}

// Validation sets every field but two, to which it adds: the record shows it when applying it
// once more changes nothing but those two.
bool ValidationShown(const Bytes& user, const ValidationProfile& profile, std::string_view note) {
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
  const int first = 2 * number - 1;
  const bool indexWhole = users.indexRead && static_cast<int>(users.index.size()) > first + 1;
  const bool dat = UserDeleted(user);
  const bool idx = indexWhole && IndexDeleted(users, first) && IndexDeleted(users, first + 1);
  pending.applied = dat && idx;
  if (!indexWhole) {
    pending.blocker = "USERS.IDX has " + std::to_string(users.index.size()) +
                      " records, none for the user (records " + std::to_string(first) + " and " +
                      std::to_string(first + 1) + ")";
  }
  if (pending.applied) {
    pending.state = "USERS.DAT and USERS.IDX already mark the user deleted; only the removal from "
                    "the queue is left";
  } else if (dat) {
    pending.state = "USERS.DAT marks the user deleted, USERS.IDX does not";
  } else {
    pending.state = "the user is not marked deleted yet";
  }
}

// True when TVOTE.LOG's last decision on the entry's user is `event` on the entry as it stands.
bool LastLoggedIs(DecisionEvent event, const VoteRecord& entry) {
  const DecisionLogFile log = ReadDecisionLogFile();
  const std::vector<LoggedDecision>& decisions = log.read.Decisions;
  const auto last = std::find_if(decisions.rbegin(), decisions.rend(), [&](const LoggedDecision& d) {
    return d.Entry.UserNumber == entry.UserNumber;
  });
  if (last == decisions.rend()) return false;
  Decision now = DecisionFromRecord(event, entry);
  now.Date = last->Entry.Date;
  now.Time = last->Entry.Time;
  now.Node = last->Entry.Node;
  return EncodeDecision(now) == EncodeDecision(last->Entry);
}

}  // namespace

std::string DecisionName(VoteDecision kind) {
  return kind == VoteDecision::Delete ? "deletion" : "validation";
}

PendingDecision FindPendingDecision(const VoteRecord& entry, const VoteConfig& config,
                                    const UserBase& users) {
  PendingDecision pending;
  // Thresholds no entry can meet are a settings problem of their own.
  if (!ThresholdUsable(config.NoVotesNeeded) || !ThresholdUsable(config.YesVotesNeeded)) {
    return pending;
  }
  pending.kind = DecideOnCounts(entry, config);
  pending.begun = pending.kind != VoteDecision::None;
  if (!pending.begun) {
    pending.kind = entry.NoVotes > config.NoVotesNeeded    ? VoteDecision::Delete
                   : entry.YesVotes > config.YesVotesNeeded ? VoteDecision::Validate
                                                            : VoteDecision::None;
  }
  if (pending.kind == VoteDecision::None) return pending;
  const int16_t number = entry.UserNumber;
  if (!users.usersRead || !users.config) {
    pending.blocker = "the BBS user files cannot be read";
    return pending;
  }
  if (number < 1 || number >= static_cast<int>(users.users.size())) {
    pending.blocker = "user #" + std::to_string(number) + " is outside USERS.DAT";
    return pending;
  }
  const Bytes& user = users.users[static_cast<std::size_t>(number)];
  if (pending.kind == VoteDecision::Delete) {
    DescribeDeletion(user, number, users, pending);
    return pending;
  }
  if (!ProfileLetterValid(config)) {
    pending.blocker = "profile-letter is not a letter A to Z";
    return pending;
  }
  const ValidationProfile& profile =
      users.config->Profiles[static_cast<std::size_t>(config.ProfileLetter - 'A')];
  pending.applied = ValidationShown(user, profile, CutText(config.ValidationNote.str(), kValidationNoteUsed));
  pending.state = pending.applied ? "USERS.DAT already shows the validation; only the removal "
                                    "from the queue is left"
                                  : "the user is not validated yet";
  return pending;
}

bool FinishDecision(int16_t userNumber, const VoteConfig& config, bool pastToo, std::string& said) {
  bool decided = false;
  said = "the entry has left the queue meanwhile";
  RecordFile queue;
  SettleQueueUser(queue, userNumber, [&](const VoteRecord& fresh) -> QueueSettlement {
    const UserBase users = LoadUserBase();
    const PendingDecision pending = FindPendingDecision(fresh, config, users);
    if (pending.kind == VoteDecision::None || (!pending.begun && !pastToo)) {
      said = "its counts (" + std::to_string(fresh.YesVotes) + " yes, " +
             std::to_string(fresh.NoVotes) + " no) call for no decision";
      return {};
    }
    if (!pending.blocker.empty()) {
      said = "its " + DecisionName(pending.kind) + " cannot be finished: " + pending.blocker;
      return {};
    }
    // The door's own changes, with the settings it would have used.
    BbsSettings bbs;
    bbs.DataPath = users.config->DataPath.str();
    if (pending.kind == VoteDecision::Delete) {
      DeleteUser(bbs, userNumber);  // marking again changes nothing
      said = "user deleted in USERS.DAT and USERS.IDX, and removed from the queue";
    } else {
      bbs.Profile = users.config->Profiles[static_cast<std::size_t>(config.ProfileLetter - 'A')];
      if (!pending.applied) ValidateUser(bbs, config, userNumber);
      said = std::string(pending.applied ? "validation was on disk already; " : "user validated, ") +
             "removed from the queue";
    }
    decided = true;
    const DecisionEvent event =
        pending.kind == VoteDecision::Delete ? DecisionEvent::Deleted : DecisionEvent::Validated;
    // A door killed after logging the decision, right before the removal, logged it already.
    const bool logged = pending.applied && LastLoggedIs(event, fresh);
    return {true, logged ? std::nullopt : std::optional(event)};
  });
  return decided;
}
