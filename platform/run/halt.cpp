#include "platform/run/halt.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <exception>
#include <map>
#include <new>

#include "platform/run/stderr_line.h"

namespace {

ExitProcedure installedExitProcedure = nullptr;
int nextCleanupHandle = 1;

// Never destroyed: objects with static lifetime release their registrations at process exit,
// in an order the language does not fix relative to this table.
std::map<int, PlatformCleanup>& PlatformCleanups() {
  static auto* cleanups = new std::map<int, PlatformCleanup>();
  return *cleanups;
}

// The runtime's numbers for a failed allocation and for any other error that no part of the
// door handles; neither is a termination reason nor an I/O error number.
constexpr int kHeapOverflow = 203;
constexpr int kUnhandledError = 217;

// Names an error that no part of the door handled on standard error, and gives its exit code.
// Called inside a catch block only: it looks at the exception being handled. The line is put
// together without the heap, which may be what failed.
int ReportUnhandledError() {
  std::array<char, 512> line{};
  int exitCode = kUnhandledError;
  try {
    throw;
  } catch (const std::bad_alloc&) {
    exitCode = kHeapOverflow;
    std::snprintf(line.data(), line.size(), "out of memory (runtime error %d)", exitCode);
  } catch (const std::exception& error) {
    // Cut, so that the number always follows.
    std::snprintf(line.data(), line.size(), "unexpected error: %.400s (runtime error %d)",
                  error.what(), exitCode);
  } catch (...) {
    std::snprintf(line.data(), line.size(),
                  "unexpected error of an unknown kind (runtime error %d)", exitCode);
  }
  WriteStderrLine(line.data());
  return exitCode;
}

// Runs one step of the run or of its end; returns the exit code of the end it raised, 0 for
// none. Nothing that a step throws gets past this.
int RunGuarded(const std::function<void()>& step) {
  try {
    step();
  } catch (const DoorHalt& halt) {
    return halt.exitCode;
  } catch (...) {
    return ReportUnhandledError();
  }
  return 0;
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
  int exitCode = RunGuarded(body);
  // Whatever ended the body, the exit procedure and every platform clean-up run, each on its
  // own, so that the local terminal and the caller's line are given back as they were found
  // even when a step before them fails. An end raised by the clean-up itself (a failed last
  // write) gives the exit code only of a run that was ending with 0.
  auto keepFirstEnd = [&exitCode](int code) {
    if (exitCode == 0) exitCode = code;
  };
  if (installedExitProcedure != nullptr) keepFirstEnd(RunGuarded(installedExitProcedure));
  auto& cleanups = PlatformCleanups();
  for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it) {
    keepFirstEnd(RunGuarded(it->second));
  }
  return exitCode;
}
