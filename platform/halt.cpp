#include "platform/halt.h"

#include <map>
#include <new>

namespace {

ExitProcedure installedExitProcedure = nullptr;
std::map<int, PlatformCleanup> platformCleanups;
int nextCleanupHandle = 1;

// The runtime's number for a failed allocation.
constexpr int kHeapOverflow = 203;

void RunEndOfRun() {
  if (installedExitProcedure != nullptr) installedExitProcedure();
  for (auto it = platformCleanups.rbegin(); it != platformCleanups.rend(); ++it) it->second();
}

}  // namespace

void Halt(int exitCode) { throw DoorHalt{exitCode}; }

void SetExitProcedure(ExitProcedure procedure) { installedExitProcedure = procedure; }

int RegisterPlatformCleanup(PlatformCleanup cleanup) {
  int handle = nextCleanupHandle++;
  platformCleanups.emplace(handle, std::move(cleanup));
  return handle;
}

void ReleasePlatformCleanup(int handle) { platformCleanups.erase(handle); }

int RunDoor(const std::function<void()>& body) {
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
