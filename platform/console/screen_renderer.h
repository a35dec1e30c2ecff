#pragma once
// The full-screen view of the local screen on the sysop's terminal: the 80 x 25 screen fitted to
// the terminal's size, a pure diff from the view last shown to the new one, and an ncurses back
// end that draws only the changed cells.

#include <array>
#include <string>
#include <vector>

#include "platform/console/local_screen.h"

using ScreenFrame = std::array<ScreenCell, kScreenCols * kScreenRows>;

struct CellUpdate {
  int col;  // 1..80
  int row;  // 1..25
  ScreenCell cell;
  bool operator==(const CellUpdate&) const = default;
};

// The cells that differ between the two frames, row by row.
std::vector<CellUpdate> FrameDiff(const ScreenFrame& shown, const ScreenFrame& next);

struct TerminalSize {
  int rows;
  int cols;
  bool operator==(const TerminalSize&) const = default;
};

// What the terminal shows, in terminal coordinates: the cell of terminal row r, column c (from
// 1) at [(r - 1) * 80 + c - 1]. Never more than 80 x 25 cells of the terminal show the screen;
// the cells of the frame that lie outside the terminal stay blank.
struct ScreenView {
  ScreenFrame cells{};
  int cursorCol = 1;
  int cursorRow = 1;
  bool operator==(const ScreenView&) const = default;
};

// The screen as a terminal of the given size shows it. A short terminal shows a band of rows
// that holds the cursor's row (from row 1 while the cursor is near the top, else ending at the
// cursor's row); with the status line shown, rows 24 and 25 stay on the terminal's last two rows
// and the band is taken from rows 1 to 23. A narrow one shows the left columns.
ScreenView ComposeView(const LocalScreen& screen, bool statusShown, TerminalSize terminal);

// The screen's rows up to the last one that holds text, as UTF-8 lines with trailing blanks
// removed: what stays on the terminal after the full-screen view is closed.
std::string ScreenTextLines(const LocalScreen& screen);

struct ScreenRenderer {
  bool open = false;
  ScreenView shown{};
  TerminalSize size{kScreenRows, kScreenCols};
  bool redrawAll = false;  // the terminal lost what it showed (a resize, a stop)
  int signalHandle = 0;    // the terminal's settings as a signal that ends or stops the door puts them back
};

// Starts ncurses on standard output; false when the terminal cannot be driven.
bool RendererOpen(ScreenRenderer& renderer);
// Draws what changed since the last call, in one terminal write; a resized terminal, or one
// taken back after a stop, is drawn anew.
void RendererShow(ScreenRenderer& renderer, const LocalScreen& screen, bool statusShown);
// The terminal's own key sequences for F1 to F10 (from its terminfo entry), empty if unknown.
std::vector<std::string> RendererFunctionKeys();
// Puts the terminal back and prints the screen's text lines.
void RendererClose(ScreenRenderer& renderer, const LocalScreen& screen);
