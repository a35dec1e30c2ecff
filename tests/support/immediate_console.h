#pragma once
// What a local console must show after any mix of writes and screen operations: a screen that
// interprets each write at once with the frozen byte-at-a-time oracle and takes each operation
// straight into its cells, held beside a LocalConsole given the same steps.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/local_console.h"

struct ConsoleStep {
  enum Kind { Write, GotoXY, ClrEol, ClrScr, SetTextAttr, Look } kind = Write;
  std::string_view bytes;  // Write
  int col = 1;             // GotoXY, which may be off the screen
  int row = 1;
  uint8_t attr = 0;        // SetTextAttr
};

struct ImmediateConsole {
  LocalScreen screen;
  std::string transcript;
};

// Takes the step on both; a Look reads the console's cursor and cells as the door reads them and
// gives how they differ from the immediate screen's ("" when they agree).
std::string TakeStep(const ConsoleStep& step, LocalConsole& console, ImmediateConsole& immediate);

// The first cell in which two screens differ, described; "" when every cell is the same.
std::string CellDifference(const LocalScreen& want, const LocalScreen& got);

// How the console's screen (cells, cursor, attribute, saved cursor, an open sequence) and
// transcript differ from the immediate one's; "" when they agree.
std::string ConsoleDifference(LocalConsole& console, const std::string& transcript,
                              const ImmediateConsole& immediate);
