#pragma once
// What the drop file in use tells the door, read by the door's own reader in the form its
// name says, for `check`: the caller it names and the line, and what would fail the call.

#include <string>
#include <vector>

#include "tools/tvotecfg/check_finding.h"

// `hostPath` is a readable drop file; the caller is looked for in the door directory's
// USERS.DAT as the door looks for it.
std::vector<CheckFinding> DropFileFindings(const std::string& hostPath);
