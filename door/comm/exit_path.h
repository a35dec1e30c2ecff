#pragma once
// The reasons a run ends, their messages, and the end-of-run procedure.

#include <cstdint>
#include <string_view>

enum class TerminationReason : uint8_t {
  Normal = 0,
  CarrierLost = 1,
  TimeLimit = 2,
  Inactivity = 3,
  DorinfoMissing = 4,
  ExitinfoMissing = 5,
  DirectoryError = 6,
  SendTimeout = 7,
  RaxitSemaphore = 8,
  DoorSysMissing = 9,
};

// The message of a reason code; empty for a code outside 0 to 9.
std::string_view TerminationMessage(uint8_t reason);

// Ends the run at once with the reason's number as exit code; no message is shown.
[[noreturn]] void HaltWithReason(TerminationReason reason);

// The end-of-run clean-up: calls the session's ExitHook. Start-up installs it as the runtime's
// exit procedure, so it runs once on every end of the run; nothing calls it by hand. Returns;
// it ends nothing itself.
void DoorShutdown();
// The reason's message as one line on the local screen; nothing for a code outside 0 to 9.
void ReportTermination(uint8_t reason);
