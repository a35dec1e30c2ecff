#pragma once
// The session's heartbeat: the time limit, inactivity, the status line's refresh and the carrier.

void PollSession();
// The poll when it would act on nothing (no hang-up, the same five-second slot and minute, the
// carrier there, nothing stuck on the line): its record kept and true. Otherwise nothing is
// done and false, and the caller, having let out what it holds, calls PollSession.
bool PollSessionQuietly();
// The poll of a wait for output room while the run goes on (wait_polls.h): PollSession, with the
// minutes counted as inactivity as in a wait for a key, and the count started again by a key
// that has come meanwhile. False, polling nothing, inside a poll.
bool PollWhileOutputWaits();
void MinuteTick();
