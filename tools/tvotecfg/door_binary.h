#pragma once
// Finding and starting the door program that was installed next to this tool.

#include <string>
#include <vector>

// "tvote" in the directory of the running tvotecfg.
std::string DoorBinaryPath();
// The running tvotecfg's own path, so hints work before the programs are installed.
std::string ToolBinaryPath();

// Runs the door in `dir` with `args` on this terminal and waits for it; the door's exit code,
// or -1 (errno set) when it could not be started.
int RunDoorIn(const std::string& door, const std::string& dir, const std::vector<std::string>& args);
