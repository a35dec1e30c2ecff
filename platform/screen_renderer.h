#pragma once
// The full-screen view of the local screen on the sysop's terminal: a pure diff from the frame
// last shown to the new one, and an ncurses back end that draws only the changed cells.

#include <array>
#include <string>
#include <vector>

#include "platform/local_console.h"

using ScreenFrame = std::array<ScreenCell, kScreenCols * kScreenRows>;

struct CellUpdate {
  int col;  // 1..80
  int row;  // 1..25
  ScreenCell cell;
  bool operator==(const CellUpdate&) const = default;
};

// The cells that differ between the two frames, row by row.
std::vector<CellUpdate> FrameDiff(const ScreenFrame& shown, const ScreenFrame& next);

// The screen's rows up to the last one that holds text, as UTF-8 lines with trailing blanks
// removed: what stays on the terminal after the full-screen view is closed.
std::string ScreenTextLines(const LocalScreen& screen);

struct ScreenRenderer {
  bool open = false;
  ScreenFrame shown{};
  int shownCursorCol = 0;
  int shownCursorRow = 0;
  bool redrawAll = false;  // the terminal lost what it showed (a resize)
};

// Starts ncurses on standard output; false when the terminal cannot be driven.
bool RendererOpen(ScreenRenderer& renderer);
// Draws what changed since the last call, in one terminal write.
void RendererShow(ScreenRenderer& renderer, const LocalScreen& screen);
// The terminal's own key sequences for F1 to F10 (from its terminfo entry), empty if unknown.
std::vector<std::string> RendererFunctionKeys();
// Puts the terminal back and prints the screen's text lines.
void RendererClose(ScreenRenderer& renderer, const LocalScreen& screen);
