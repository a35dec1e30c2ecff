#pragma once
// What the platform's waits call while the door waits for a lock another node holds or for
// output room: the session's poll, so that a hang-up, the time limit and inactivity end a wait
// as they end a wait for a key. Before start-up nothing is polled, and once the run has ended
// a wait for output room goes on at most the send bound after the last poll.

#include "platform/run/event_wait.h"

// Between two tries for a lock: PollSession while the run goes on.
void PollWhileLockWaits();
// The hooks of the waits for output room: a few polls a second of PollWhileOutputWaits, and the
// caller's line of the kit's parts. The program builds its line and console with these.
OutputWaitHooks SessionOutputWaits();
