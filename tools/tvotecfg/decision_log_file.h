#pragma once
// TVOTE.LOG of the door directory (the current directory) as the tool reads it: for `log` to
// show and for `check` to report on. The tool never changes the log.

#include <optional>
#include <string>
#include <vector>

#include "vote/decision_log.h"

struct DecisionLogFile {
  bool present = false;  // false also for a link to nothing where the door would start it
  std::string path;      // host path, when present
  std::string error;     // non-empty: present but not readable as a file, and why ("is a ...")
  DecisionLogRead read;
};

DecisionLogFile ReadDecisionLogFile();

// What `check` reports about the log: a log the door cannot append to, and each malformed
// line by number. Empty when the log is missing (nothing decided yet) or whole.
std::vector<std::string> DecisionLogProblems();
