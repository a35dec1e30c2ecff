#pragma once
// One thing `check` found: its words, whether --repair mends it, whether it stops a call.

#include <string>

struct CheckFinding {
  std::string text;
  bool mendable = false;  // --repair can mend it
  bool problem = true;    // false: worth knowing, but the door works
};
