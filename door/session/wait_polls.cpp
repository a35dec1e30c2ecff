#include "door/session/wait_polls.h"

#include "door/session/door_session.h"
#include "door/session/kit_parts.h"
#include "door/session/session_poll.h"
#include "platform/line/fossil_driver.h"
#include "platform/run/clock.h"

namespace {

// The session's rules count in seconds: a wait that is through in a moment, as the many short
// ones of a fast caller are, need not poll it at every step.
constexpr long long kOutputWaitAskMs = 100;

bool OutputWaitGoesOn() {
  if (Session.WaitPolls == WaitPolling::NotStarted) return true;
  const long long now = SteadyMs();
  if (now >= Session.LastOutputWaitAskMs && now - Session.LastOutputWaitAskMs < kOutputWaitAskMs) {
    return Session.OutputWaitGoesOn;
  }
  Session.LastOutputWaitAskMs = now;
  bool goesOn = Session.WaitPolls == WaitPolling::Running && PollWhileOutputWaits();
  if (!goesOn) {
    // A run that was never polled counts from its first wait that could not poll.
    if (Session.LastPollMs < 0) Session.LastPollMs = SteadyMs();
    goesOn = SteadyMs() < Session.LastPollMs + kFossilSendTimeoutMs;
  }
  Session.OutputWaitGoesOn = goesOn;
  return goesOn;
}

int CallerLine() { return Parts().Line.InputDescriptor(); }

void LineTakesWhatFits() { Parts().Line.WaitForRoom(0); }

}  // namespace

void PollWhileLockWaits() {
  if (Session.WaitPolls == WaitPolling::Running) PollSession();
}

OutputWaitHooks SessionOutputWaits() { return {OutputWaitGoesOn, CallerLine, LineTakesWhatFits}; }
