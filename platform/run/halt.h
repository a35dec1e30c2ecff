#pragma once
// The runtime's halt: every end of the run goes through Halt, which unwinds to RunDoor. RunDoor
// runs the installed exit procedure once per run, then the platform's own clean-up (drain the
// caller's line, restore the terminal), and gives the exit code. Any other exception that
// reaches RunDoor ends the run the same way, named on standard error, with the runtime's
// number: 203 for a failed allocation, 217 for anything else. Tests run door code inside
// RunDoor too, so a halt is observed as a returned exit code instead of a dead test runner.

#include <functional>

// Thrown by Halt only; nothing but RunDoor may catch it.
struct DoorHalt {
  int exitCode;
};

[[noreturn]] void Halt(int exitCode);

// The procedure the runtime calls when the run ends, however it ends; nullptr for none.
using ExitProcedure = void (*)();
void SetExitProcedure(ExitProcedure procedure);

// Clean-up of the POSIX stand-ins, run after the exit procedure, in reverse order of
// registration. A registration is kept until its handle is released (tests rebuild their world).
using PlatformCleanup = std::function<void()>;
int RegisterPlatformCleanup(PlatformCleanup cleanup);
void ReleasePlatformCleanup(int handle);

// Runs body; a normal return counts as a halt with code 0. Returns the exit code.
int RunDoor(const std::function<void()>& body);
