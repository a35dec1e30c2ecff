#pragma once
// The door's one way of waiting: pending output leaves, the local screen is refreshed, and the
// process sleeps in the kernel until the caller's line or the local keyboard has input, a
// hang-up signal arrives, or the time-out passes.

void WaitForActivity(int timeoutMs);
// What the door wrote leaves: the caller's line drains, the local screen is refreshed. The
// door does this before a pause, as every wait does it first.
void LetOutputLeave();

// SIGHUP, SIGTERM, SIGINT or SIGQUIT arrived: the run ends as a carrier loss at the next poll.
bool HangupRequested();
// Also installs the handlers that give the terminals back on the other signals.
void InstallHangupHandlers();
// A write to a line or pipe whose far end is gone then fails with EPIPE, which the writer
// reports, instead of killing the door.
void IgnoreBrokenPipes();

// A terminal resize (SIGWINCH) wakes the wait, so that the full-screen view is redrawn at once.
void WakeOnTerminalResize();

// Output that waits for room (on the caller's line or standard output) keeps the session's
// rules through the door kit's poll, installed here: it polls the time limit, inactivity and
// carrier, and may end the run; it answers false when it cannot poll (a wait inside a poll, or
// once the run has ended).
using OutputWaitPoll = bool (*)();
void SetOutputWaitPoll(OutputWaitPoll poll);
// The session was polled just now.
void NoteSessionPolled();
// Called between the steps of every wait for output room: polls the session. False once the
// wait must give up: the session cannot be polled, and the send bound has passed since it last
// was, so that nothing holds a run that has ended longer. With no poll installed, true.
bool OutputWaitGoesOn();
// The longest step of a wait for output room between two polls of the session.
constexpr int kOutputWaitStepMs = 1000;

// How a wait for room to write ended.
enum class OutputWait { Room, Hangup, CallerGone, TimedOut };
// Sleeps until fd takes output (or reports an error), a hang-up signal arrives, the caller's line
// hangs up, or timeoutMs passes (-1: no limit).
OutputWait WaitToWrite(int fd, int timeoutMs);
