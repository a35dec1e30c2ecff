#pragma once
// The door's one way of waiting: the process sleeps in the kernel until a descriptor it is told
// to watch has input, a hang-up signal arrives, or the time-out passes. What to watch is the
// waiter's to say: this layer knows descriptors, the wake pipe and due times, nothing above.

#include <array>

// What a wait for activity watches: the descriptors that bring input (the caller's line, the
// local keys), and what is known without reading them.
struct ActivityWatch {
  std::array<int, 2> inputs{-1, -1};  // -1: none
  bool inputHeld = false;  // input is held already, or the wait would be cut short: no sleep
  int msUntilDue = -1;     // held input becomes keys by the passing of time by then; -1: none
};
// Sleeps until one of the inputs has input, a hang-up signal arrives, what is held falls due, or
// timeoutMs passes; returns at once when input is held or a hang-up signal has come.
void WaitForActivity(const ActivityWatch& watch, int timeoutMs);

// SIGHUP, SIGTERM, SIGINT or SIGQUIT arrived: the run ends as a carrier loss at the next poll.
bool HangupRequested();
// Also installs the handlers that give the terminals back on the other signals.
void InstallHangupHandlers();
// A write to a line or pipe whose far end is gone then fails with EPIPE, which the writer
// reports, instead of killing the door.
void IgnoreBrokenPipes();

// A terminal resize (SIGWINCH) wakes the wait, so that the full-screen view is redrawn at once.
void WakeOnTerminalResize();

// What every wait for output room (on the caller's line, for the local transcript, for room to
// send) is handed: the door kit's, as the program hands it the line and the console, so that the
// session's rules hold while output waits.
struct OutputWaitHooks {
  // Called between the steps of the wait; it may end the run. False once the wait must give up.
  // None: the wait goes on.
  bool (*goesOn)() = nullptr;
  // The caller's line, which a wait for another descriptor watches for its hang-up; none: -1.
  int (*callerLine)() = nullptr;
  // Before a wait for another descriptor: the caller's line is given what it takes at once, so
  // that a door held by that descriptor has let out what it made before. None: nothing.
  void (*lineTakesWhatFits)() = nullptr;
};
bool OutputWaitGoesOn(const OutputWaitHooks& hooks);
// The longest step of a wait for output room between two calls of its goesOn.
constexpr int kOutputWaitStepMs = 1000;

// How a wait for room to write ended.
enum class OutputWait { Room, Hangup, CallerGone, TimedOut };
// Sleeps until fd takes output (or reports an error), a hang-up signal arrives, the caller's line
// of `hooks` hangs up, or timeoutMs passes (-1: no limit).
OutputWait WaitToWrite(int fd, const OutputWaitHooks& hooks, int timeoutMs);
