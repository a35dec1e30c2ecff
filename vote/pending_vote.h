#pragma once
// The vote between its key and its write. Once the caller has pressed the vote key the door
// says the vote counted, then asks for a comment; the record is written after the comment, so
// that vote, comment and the threshold decision happen under one queue lock. A run that ends
// in between (hang-up, SIGTERM, time limit, inactivity) unwinds the dialogue, and the session's
// exit hook then writes the held vote without the unfinished comment and decides it, as if the
// caller had declined the comment. The vote is held in the run (VoteRun::PendingVote), which
// outlives the dialogue's stack.

#include "vote/vote_queue.h"

struct VoteRun;

// Holds the vote, without any comment, until DropPendingVote or the end of the run.
void HoldPendingVote(VoteRun& run, const VoteCast& cast);
// The dialogue writes the vote itself now.
void DropPendingVote(VoteRun& run);
// The session's exit hook: records the vote still held, if any, and shows nothing (the run is
// ending, and output could end it again). A lock held elsewhere is waited for within the usual
// bound, without watching the caller.
void RecordPendingVote(VoteRun& run);
