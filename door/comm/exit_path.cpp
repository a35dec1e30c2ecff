#include "door/comm/exit_path.h"

#include <array>
#include <string>

#include "door/session/door_session.h"
#include "door/session/kit_parts.h"
#include "platform/run/halt.h"
#include "platform/console/local_console.h"

namespace {

constexpr std::array<std::string_view, 10> kTerminationMessages = {
    "Normal termination",
    "Carrier lost",
    "Time limit exceeded",
    "User inactivity timeout",
    "Dorinfo1.Def file not found",
    "Exitinfo.Bbs file not found",
    "Directory read/change error",
    "CTS - Clear To Send Error/Time Out",
    "RAXIT Semaphore forced Exit",
    "Door.Sys file not found",
};

}  // namespace

std::string_view TerminationMessage(uint8_t reason) {
  return reason < kTerminationMessages.size() ? kTerminationMessages[reason]
                                              : std::string_view();
}

void HaltWithReason(TerminationReason reason) { Halt(static_cast<int>(reason)); }

// The FOSSIL port is left active on purpose: the BBS takes the line back.
void DoorShutdown() {
  // The run has ended: output still waiting may hold it only the send bound after the last poll,
  // and no poll may end it again. A lock wait (the exit hook writing a held vote) must not end
  // on the hang-up that most often ended the run, only on its own time bound.
  Session.WaitPolls = WaitPolling::Ended;
  if (Session.ExitHook != nullptr) Session.ExitHook();
}

void ReportTermination(uint8_t reason) {
  std::string_view message = TerminationMessage(reason);
  if (message.empty()) return;
  // The sysop's screen only: the caller never sees why the door ended.
  LocalWrite(Parts().Console, std::string(message) + "\r\n");
}
