#include "door/session/session_poll.h"

#include <cstdint>

#include "door/comm/exit_path.h"
#include "door/comm/fossil.h"
#include "door/screen/status_line.h"
#include "door/session/door_session.h"
#include "door/session/kit_parts.h"
#include "platform/run/clock.h"
#include "platform/run/event_wait.h"
#include "platform/console/local_console.h"
#include "util/control_codes.h"

namespace {

constexpr int kSecondsPerSlot = 5;
constexpr int kBellPauseMs = 1000;
constexpr int kInactivityBellsAtDrop = 3;

// Marks a poll under way for its length, however it ends: the waits for output inside it (the
// inactivity bells) poll no further.
class PollUnderWay {
 public:
  PollUnderWay() : outer_(Session.Polling) { Session.Polling = true; }
  ~PollUnderWay() { Session.Polling = outer_; }
  PollUnderWay(const PollUnderWay&) = delete;
  PollUnderWay& operator=(const PollUnderWay&) = delete;

 private:
  bool outer_;
};

uint16_t SlotOf(const DosClock& now) {
  return static_cast<uint16_t>((now.minute * 60 + now.second) / kSecondsPerSlot);
}

uint16_t MinuteOf(const DosClock& now) { return static_cast<uint16_t>(now.hour * 60 + now.minute); }

}  // namespace

bool PollSessionQuietly() {
  const long long nowMs = SteadyMs();
  if (HangupRequested()) return false;
  const DosClock now = DosClockAt(nowMs);
  if (SlotOf(now) != Session.LastSlot || MinuteOf(now) != Session.LastMinute) return false;
  if (!Session.LocalMode && !CarrierPresent()) return false;
  if (SendTimedOut()) return false;
  Session.LastPollMs = nowMs;
  return true;
}

void PollSession() {
  const PollUnderWay underWay;
  Session.LastPollMs = SteadyMs();
  // A hang-up signal means the caller is gone, in a local session too.
  if (HangupRequested()) HaltWithReason(TerminationReason::CarrierLost);
  // Slots and minutes turn on whole seconds: a reading of this millisecond serves every poll in it.
  const DosClock now = DosClockAt(Session.LastPollMs);
  const uint16_t slot = SlotOf(now);
  if (slot != Session.LastSlot) {
    Session.LastSlot = slot;
    if (Session.StatusLine) ShowStatusLine();
  }
  const uint16_t minute = MinuteOf(now);
  if (minute != Session.LastMinute) {
    Session.LastMinute = minute;
    MinuteTick();
  }
  if (!Session.LocalMode && !CarrierPresent()) HaltWithReason(TerminationReason::CarrierLost);
  if (SendTimedOut()) HaltWithReason(TerminationReason::SendTimeout);
}

bool PollWhileOutputWaits() {
  if (Session.Polling) return false;
  // A key typed while output waits shows the caller is there: inactivity counts from it.
  if (CallerKeyWaiting() || LocalKeyPressed(Parts().Console)) {
    Session.InactiveLeft = Session.InactiveLimit;
  }
  const bool waiting = Session.Waiting;
  Session.Waiting = true;
  PollSession();
  Session.Waiting = waiting;
  return true;
}

void MinuteTick() {
  --Session.TimeLeft;
  if (Session.StatusLine) ShowStatusLine();
  if (Session.TimeLeft < 1) HaltWithReason(TerminationReason::TimeLimit);
  if (!Session.Waiting) return;
  --Session.InactiveLeft;
  if (Session.InactiveLeft == 1) SendByte(kBel);
  if (Session.InactiveLeft == 0) {
    for (int i = 0; i < kInactivityBellsAtDrop; ++i) SendByte(kBel);
    LetOutputLeave();
    PauseMs(kBellPauseMs);
    HaltWithReason(TerminationReason::Inactivity);
  }
}
