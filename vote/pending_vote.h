#pragma once
// The vote between its key and the end of its write. Once the caller has pressed the vote key
// the door says the vote counted, then asks for a comment; the record is written after the
// comment, so that vote, comment and the threshold decision happen under one queue lock. A run
// that ends before the write is through (hang-up, SIGTERM, time limit, inactivity, at the
// comment or while the write waits for a lock another node holds) unwinds the dialogue, and
// the session's exit hook then writes the held vote (with its comment once that was complete)
// and finishes its decision; a vote already written is not written twice, and a decision the
// write had begun is finished where it stopped (vote_queue.h). The vote is held in the run
// (VoteRun::PendingVote), which outlives the dialogue's stack.

#include "vote/vote_queue.h"

struct VoteRun;

// Holds the vote as `cast` has it now, until DropPendingVote or the end of the run.
void HoldPendingVote(VoteRun& run, const VoteCast& cast);
// The vote's write is through.
void DropPendingVote(VoteRun& run);
// The session's exit hook: records the vote still held, if any, and shows nothing (the run is
// ending, and output could end it again). Each lock held elsewhere is waited for within its
// own bound (kLockWaitSeconds), which the hang-up or signal that ended the run does not cut
// short; what still cannot be done is left begun on disk for tvotecfg check to report.
void RecordPendingVote(VoteRun& run);
