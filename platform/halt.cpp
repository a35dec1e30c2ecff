#include "platform/halt.h"

#include <csignal>
#include <map>
#include <new>

namespace {

ExitProcedure installedExitProcedure = nullptr;
int nextCleanupHandle = 1;

// Never destroyed: objects with static lifetime release their registrations at process exit,
// in an order the language does not fix relative to this table.
std::map<int, PlatformCleanup>& PlatformCleanups() {
  static auto* cleanups = new std::map<int, PlatformCleanup>();
  return *cleanups;
}

// The runtime's number for a failed allocation.
constexpr int kHeapOverflow = 203;

void RunEndOfRun() {
  if (installedExitProcedure != nullptr) installedExitProcedure();
  auto& cleanups = PlatformCleanups();
  for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it) it->second();
}

}  // namespace

void Halt(int exitCode) { throw DoorHalt{exitCode}; }

void SetExitProcedure(ExitProcedure procedure) { installedExitProcedure = procedure; }

int RegisterPlatformCleanup(PlatformCleanup cleanup) {
  int handle = nextCleanupHandle++;
  PlatformCleanups().emplace(handle, std::move(cleanup));
  return handle;
}

void ReleasePlatformCleanup(int handle) { PlatformCleanups().erase(handle); }

int RunDoor(const std::function<void()>& body) {
  // A write past the file-size limit then fails with EFBIG, a disk write error of that file,
  // instead of killing the process in the middle of a record.
  signal(SIGXFSZ, SIG_IGN);
  int exitCode = 0;
  try {
    body();
  } catch (const DoorHalt& halt) {
    exitCode = halt.exitCode;
  } catch (const std::bad_alloc&) {
    exitCode = kHeapOverflow;
  }
  // A halt raised by the clean-up itself (a failed last write) still ends the run once.
  try {
    RunEndOfRun();
  } catch (const DoorHalt& halt) {
    if (exitCode == 0) exitCode = halt.exitCode;
  }
  return exitCode;
}
