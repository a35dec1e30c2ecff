#include "platform/run/event_wait.h"

#include <poll.h>
#include <signal.h>

#include <array>
#include <csignal>

#include "platform/line/fossil_driver.h"
#include "platform/run/clock.h"
#include "platform/console/local_console.h"
#include "platform/run/terminal_signals.h"
#include "platform/run/wake_pipe.h"

namespace {

volatile std::sig_atomic_t hangupFlag = 0;
OutputWaitPoll outputWaitPoll = nullptr;
constexpr long long kNeverPolled = -1;
long long lastSessionPollMs = kNeverPolled;
long long lastOutputWaitCheckMs = kNeverPolled;
bool outputWaitGoesOn = true;  // the answer of that check, given again until the next
constexpr long long kOutputWaitPollMs = 100;

void OnWakeSignal(int) { WakeTheWait(); }

void OnHangupSignal(int signal) {
  hangupFlag = 1;
  OnWakeSignal(signal);
}

}  // namespace

void InstallHangupHandlers() {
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

void LetOutputLeave() {
  ActiveFossilDriver().Drain();
  RefreshLocalConsole();
}

void WaitForActivity(int timeoutMs) {
  LetOutputLeave();
  FossilDriver& line = ActiveFossilDriver();
  // A line that took nothing for the send bound ends the run at the caller's next poll.
  if (HangupRequested() || line.InputBuffered() || LocalKeyBuffered() || line.SendTimedOut()) {
    return;
  }
  for (int inputDue : {line.MsUntilInputDue(), LocalMsUntilKeyDue()}) {
    if (inputDue >= 0 && inputDue < timeoutMs) timeoutMs = inputDue;
  }

  std::array<pollfd, 3> fds{};
  nfds_t count = 0;
  for (int fd : {line.InputDescriptor(), LocalKeyDescriptor(), WakeDescriptor()}) {
    if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
  }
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

void SetOutputWaitPoll(OutputWaitPoll poll) { outputWaitPoll = poll; }

void NoteSessionPolled() { lastSessionPollMs = SteadyMs(); }

bool OutputWaitGoesOn() {
  if (outputWaitPoll == nullptr) return true;
  // The session's rules count in seconds: a wait that is through in a moment, as the many short
  // ones of a fast caller are, need not poll it at every step.
  const long long now = SteadyMs();
  if (now >= lastOutputWaitCheckMs && now - lastOutputWaitCheckMs < kOutputWaitPollMs) {
    return outputWaitGoesOn;
  }
  lastOutputWaitCheckMs = now;
  outputWaitGoesOn = outputWaitPoll();
  if (!outputWaitGoesOn) {
    // A run that was never polled counts from its first wait that could not poll.
    if (lastSessionPollMs == kNeverPolled) NoteSessionPolled();
    outputWaitGoesOn = SteadyMs() < lastSessionPollMs + kFossilSendTimeoutMs;
  }
  return outputWaitGoesOn;
}

OutputWait WaitToWrite(int fd, int timeoutMs) {
  if (HangupRequested()) return OutputWait::Hangup;
  // The caller's line is watched for its hang-up only: keys it brings wait for the door.
  int lineFd = ActiveFossilDriver().InputDescriptor();
  std::array<pollfd, 3> fds{pollfd{fd, POLLOUT, 0}, pollfd{WakeDescriptor(), POLLIN, 0},
                            pollfd{lineFd, POLLRDHUP, 0}};
  poll(fds.data(), fds.size(), timeoutMs);  // a negative descriptor is left out
  EmptyWakePipe();
  if (HangupRequested()) return OutputWait::Hangup;
  if ((fds[2].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return OutputWait::CallerGone;
  return fds[0].revents != 0 ? OutputWait::Room : OutputWait::TimedOut;
}
