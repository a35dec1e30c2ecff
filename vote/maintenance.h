#pragma once
// The sysop's removal of vote-queue entries by hand.

struct VoteRun;

// Returns when the sysop answers Q; ends the run when the queue becomes empty.
void QueueMaintenance(VoteRun& run);
