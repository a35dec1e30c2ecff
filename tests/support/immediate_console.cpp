/*
 * Applies each step both to the LocalConsole under test and to a plain screen that is updated at
 * once, then reports the first difference as text. An empty string means no difference throughout.
 */
#include "support/immediate_console.h"

#include <algorithm>
#include <sstream>

#include "support/console_reference.h"

namespace {

// A sequence shows only as open or not, so two screens at different points inside a sequence
// describe themselves alike.
std::string Describe(const LocalScreen& s) {
  std::ostringstream out;
  out << "cursor " << s.cursorCol << "," << s.cursorRow << " attr " << int{s.attr} << " saved "
      << s.savedCol << "," << s.savedRow << (SequenceOpen(s) ? " in a sequence" : "");
  return out.str();
}

// Cells are compared first, then the rest through the Describe texts, so any difference found
// there is also visible in the message.
std::string ScreenDifference(const LocalScreen& want, const LocalScreen& got) {
  if (std::string cell = CellDifference(want, got); !cell.empty()) return cell;
  if (Describe(want) != Describe(got)) return "want " + Describe(want) + "; got " + Describe(got);
  return "";
}

// Fills the half-open range from `from` up to but not including `to`, in the current attribute.
void Blank(LocalScreen& s, int from, int to) {
  std::fill(s.cells.begin() + from, s.cells.begin() + to, ScreenCell{' ', s.attr});
}

}  // namespace

std::string CellDifference(const LocalScreen& want, const LocalScreen& got) {
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
    if (want.cells[i] != got.cells[i]) {
      std::ostringstream out;
      // Positions print 1-based, column first: with 80 columns, index 85 is cell 6,2.
      out << "cell " << i % kScreenCols + 1 << "," << i / kScreenCols + 1 << ": want "
          << int{want.cells[i].ch} << "/" << int{want.cells[i].attr} << " got "
          << int{got.cells[i].ch} << "/" << int{got.cells[i].attr};
      return out.str();
    }
  }
  return "";
}

// Only a Look step compares; the others return "", so a difference they cause surfaces at the next
// Look or in ConsoleDifference.
std::string TakeStep(const ConsoleStep& step, LocalConsole& console, ImmediateConsole& immediate) {
  LocalScreen& s = immediate.screen;
  switch (step.kind) {
    case ConsoleStep::Write:
      LocalWrite(console, step.bytes);
      ReferenceConsoleWrite(s, step.bytes);
      immediate.transcript += step.bytes;
      break;
    case ConsoleStep::GotoXY:
      LocalGotoXY(console, step.col, step.row);
      // Positions off the screen are pulled to the nearest edge: column 0 becomes 1.
      s.cursorCol = std::clamp(step.col, 1, kScreenCols);
      s.cursorRow = std::clamp(step.row, 1, kScreenRows);
      break;
    case ConsoleStep::ClrEol:
      LocalClrEol(console);
      // The end is the index just past the row's last cell, so the cell under the cursor is
      // blanked too and the cursor stays put.
      Blank(s, CellIndex(s.cursorCol, s.cursorRow), CellIndex(1, s.cursorRow) + kScreenCols);
      break;
    case ConsoleStep::ClrScr:
      LocalClrScr(console);
      Blank(s, 0, kScreenCols * kScreenRows);
      s.cursorCol = 1;
      s.cursorRow = 1;
      break;
    case ConsoleStep::SetTextAttr:
      LocalSetTextAttr(console, step.attr);
      s.attr = step.attr;
      break;
    case ConsoleStep::Look: {
      // The cursor first, as the door asks for it before it looks at the cells.
      const int col = LocalWhereX(console);
      const int row = LocalWhereY(console);
      if (col != s.cursorCol || row != s.cursorRow) {
        return "cursor read as " + std::to_string(col) + "," + std::to_string(row) + "; " +
               Describe(s);
      }
      return ScreenDifference(s, ConsoleScreen(console));
    }
  }
  return "";
}

std::string ConsoleDifference(LocalConsole& console, const std::string& transcript,
                              const ImmediateConsole& immediate) {
  // Checked here only, as Look steps do not see the transcript.
  if (transcript != immediate.transcript) return "the transcripts differ";
  return ScreenDifference(immediate.screen, ConsoleScreen(console));
}
