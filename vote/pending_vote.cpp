#include "vote/pending_vote.h"

#include <optional>

#include "platform/dos_file.h"

namespace {

// Kept outside the dialogue's stack: the halt unwinds that before the exit hook runs.
std::optional<VoteCast> pendingVote;

}  // namespace

void HoldPendingVote(const VoteCast& cast) {
  VoteCast held;
  held.UserNumber = cast.UserNumber;
  held.Voter = cast.Voter;
  held.Key = cast.Key;
  pendingVote = held;
}

void DropPendingVote() { pendingVote.reset(); }

void RecordPendingVote() {
  if (!pendingVote) return;
  const VoteCast cast = *pendingVote;
  // Released first, so that a halt inside the write cannot bring the vote round again.
  pendingVote.reset();
  // The run is ending, most often because the caller is gone: a lock wait must not end on
  // that again, only on its own time bound.
  SetLockWaitPoll(nullptr);
  RecordVote(cast);
}
