#pragma once
// Everything a sysop would otherwise learn from a failing door run, found in the door
// directory (the current directory), and the mending of what can be mended without losing a
// vote.

#include <string>
#include <string_view>
#include <vector>

#include "tools/tvotecfg/check_finding.h"

std::vector<CheckFinding> CheckDoorFiles();

// Writes missing door files, completes a short TSTRING.TXT, upper-cases a small profile
// letter, and mends the queue under its lock (see queue_audit.h). What was done, in words.
std::vector<std::string> RepairDoorFiles(std::string_view command);
