#include "vote/pending_vote.h"

#include "platform/files/dos_file.h"
#include "vote/vote_run.h"

void HoldPendingVote(VoteRun& run, const VoteCast& cast) { run.PendingVote = cast; }

void DropPendingVote(VoteRun& run) { run.PendingVote.reset(); }

void RecordPendingVote(VoteRun& run) {
  if (!run.PendingVote) return;
  const VoteCast cast = *run.PendingVote;
  // Released first, so that a halt inside the write cannot bring the vote round again.
  run.PendingVote.reset();
  // The run is ending, most often because the caller is gone: a lock wait must not end on
  // that again, only on its own time bound.
  SetLockWaitPoll(nullptr);
  RecordVote(run.Queue, cast, run.Config, run.Bbs);
}
