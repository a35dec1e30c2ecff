#include "vote/pending_vote.h"

#include "vote/vote_run.h"

void HoldPendingVote(VoteRun& run, const VoteCast& cast) { run.PendingVote = cast; }

void DropPendingVote(VoteRun& run) { run.PendingVote.reset(); }

void RecordPendingVote(VoteRun& run) {
  if (!run.PendingVote) return;
  const VoteCast cast = *run.PendingVote;
  // Released first, so that a halt inside the write cannot bring the vote round again.
  run.PendingVote.reset();
  RecordVote(run.Queue, cast, run.Config, run.Bbs);
}
