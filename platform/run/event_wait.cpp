/*
 * Puts the process to sleep in poll until a descriptor is ready, a signal wakes it or the time is
 * up. The signal handlers call WakeTheWait, and both waits watch WakeDescriptor beside their own
 * descriptors, then empty the wake pipe. A hang-up also sets a flag that is not cleared here, so
 * later waits return at once.
 */
#include "platform/run/event_wait.h"

#include <poll.h>
#include <signal.h>

#include <array>
#include <csignal>

#include "platform/run/terminal_signals.h"
#include "platform/run/wake_pipe.h"

namespace {

volatile std::sig_atomic_t hangupFlag = 0;

void OnWakeSignal(int) { WakeTheWait(); }

void OnHangupSignal(int signal) {
  // Set before the wake, so that the woken wait finds it.
  hangupFlag = 1;
  OnWakeSignal(signal);
}

}  // namespace

void InstallHangupHandlers() {
  // Opened first, since a signal may arrive as soon as a handler is in place.
  OpenWakePipe();
  struct sigaction action{};
  action.sa_handler = OnHangupSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // Ctrl-C and Ctrl-\ in the sysop's window; a door started with them ignored keeps that.
  for (int interrupt : {SIGINT, SIGQUIT}) {
    struct sigaction now{};
    if (sigaction(interrupt, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
      sigaction(interrupt, &action, nullptr);
    }
  }
  InstallTerminalSignalHandlers();
  IgnoreBrokenPipes();
}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

bool HangupRequested() { return hangupFlag != 0; }

void WaitForActivity(const ActivityWatch& watch, int timeoutMs) {
  if (HangupRequested() || watch.inputHeld) return;
  // With a time-out of 1000 and input due in 200, the sleep lasts at most 200 ms.
  if (watch.msUntilDue >= 0 && watch.msUntilDue < timeoutMs) timeoutMs = watch.msUntilDue;
  std::array<pollfd, 3> fds{};
  nfds_t count = 0;
  for (int fd : {watch.inputs[0], watch.inputs[1], WakeDescriptor()}) {
    if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
  }
  // poll would take a negative time-out as no limit.
  poll(fds.data(), count, timeoutMs < 0 ? 0 : timeoutMs);
  EmptyWakePipe();
}

void WakeOnTerminalResize() {
  OpenWakePipe();
  struct sigaction action{};
  action.sa_handler = OnWakeSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

bool OutputWaitGoesOn(const OutputWaitHooks& hooks) {
  return hooks.goesOn == nullptr || hooks.goesOn();
}

OutputWait WaitToWrite(int fd, const OutputWaitHooks& hooks, int timeoutMs) {
  if (HangupRequested()) return OutputWait::Hangup;
  // The caller's line is watched for its hang-up only: keys it brings wait for the door.
  const int lineFd = hooks.callerLine != nullptr ? hooks.callerLine() : -1;
  std::array<pollfd, 3> fds{pollfd{fd, POLLOUT, 0}, pollfd{WakeDescriptor(), POLLIN, 0},
                            pollfd{lineFd, POLLRDHUP, 0}};
  poll(fds.data(), fds.size(), timeoutMs);  // a negative descriptor is left out
  EmptyWakePipe();
  // Tested before the descriptors, so a hang-up wins over room to write.
  if (HangupRequested()) return OutputWait::Hangup;
  if ((fds[2].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return OutputWait::CallerGone;
  // An error on fd counts as Room too, leaving the write to report it. Another signal's wake gives
  // TimedOut before the time has passed.
  return fds[0].revents != 0 ? OutputWait::Room : OutputWait::TimedOut;
}
