#pragma once
// The local screen: 80 x 25 cells and a cursor kept in memory, which bytes change as ANSI.SYS
// changes its screen (the interpreter is ansi_console.cpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "util/pc_colours.h"

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
// While the sysop status line is shown it holds the last two rows (24 and 25), and text keeps
// to the rows above it.
constexpr int kStatusLineRows = 2;
constexpr int kStatusTopRow = kScreenRows - kStatusLineRows + 1;
constexpr int kStatusBottomRow = kScreenRows;
constexpr int kLastTextRow = kStatusTopRow - 1;

// Where the cell at (col, row), both from 1, lies in LocalScreen::cells; unchecked (CellAt
// keeps a position on the screen).
constexpr int CellIndex(int col, int row) { return (row - 1) * kScreenCols + (col - 1); }

struct ScreenCell {
  uint8_t ch = ' ';
  uint8_t attr = kGreyOnBlack;
  bool operator==(const ScreenCell&) const = default;
};

// State of the ANSI interpreter, kept in the screen record (no file-level statics).
struct AnsiParser {
  int state = 0;
  std::array<int, 16> params{};
  int paramCount = 0;
  bool private_ = false;
};

struct LocalScreen {
  std::array<ScreenCell, kScreenCols * kScreenRows> cells{};
  int cursorCol = 1;  // 1..80
  int cursorRow = 1;  // 1..25
  uint8_t attr = kGreyOnBlack;  // attribute of the text written next
  int savedCol = 1;
  int savedRow = 1;
  AnsiParser parser;
};

ScreenCell& CellAt(LocalScreen& screen, int col, int row);
const ScreenCell& CellAt(const LocalScreen& screen, int col, int row);

// Whether the bytes of a write may save the cursor: a write known to hold no ESC[s spares the
// interpreter its search for one before a restart.
enum class CursorSaves : bool { None, Maybe };

// Interprets bytes as ANSI.SYS does, changing the cells and the cursor.
void ConsoleWrite(LocalScreen& screen, std::string_view bytes, CursorSaves saves);
inline void ConsoleWrite(LocalScreen& screen, std::string_view bytes) { ConsoleWrite(screen, bytes, CursorSaves::Maybe); }
// An escape sequence begun by the bytes written so far is not finished yet.
bool SequenceOpen(const LocalScreen& screen);
// Where, in bytes with no ESC, what the screen shows at their end stops depending on anything
// written before them: a CR late in them with enough line feeds after it to scroll off every
// row from any cursor row, else their last form feed; npos when there is neither.
std::size_t PlainRestart(std::string_view bytes);
// Whether an escape sequence is open after `bytes`, read by a parser in `state` (an
// AnsiParser's), as ConsoleWrite would leave it; no cell changes. `state` becomes the state
// reached.
bool SequenceOpenAfter(int& state, std::string_view bytes);
// The state `bytes` leave a parser in that reads them from the ground state, and whether one of
// their sequences may save the cursor, read sequence by sequence from their first ESC at
// `firstEscape`; nothing when they hold more than `most` sequences.
struct SequencesRead {
  int state = 0;
  CursorSaves saves = CursorSaves::None;
};
std::optional<SequencesRead> ReadFewSequences(std::string_view bytes, std::size_t firstEscape, int most);
