#pragma once
// The sysop's local console: an 80 x 25 screen of cells kept in memory, fed through an ANSI.SYS
// interpreter, shown full-screen when standard output is a terminal, or copied byte for byte to
// standard output as a transcript otherwise; and the local keyboard.

#include <array>
#include <cstdint>
#include <string>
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

// Interprets bytes as ANSI.SYS does, changing the cells and the cursor.
void ConsoleWrite(LocalScreen& screen, std::string_view bytes);
// An escape sequence begun by the bytes written so far is not finished yet.
bool SequenceOpen(const LocalScreen& screen);

// The one local screen of the process.
LocalScreen& TheLocalScreen();

// How the local console reaches the sysop; decided when the caller's line is known, because a
// caller on standard input and output leaves no room for a local screen there. Until then
// output is kept (cells and transcript bytes) and shown once the decision is made; a run that
// ends undecided shows it.
enum class LocalConsoleMode { Undecided, FullScreen, Transcript, Off };
void DecideLocalConsole(bool callerOnStdio);
LocalConsoleMode CurrentLocalConsoleMode();

// What the door writes to its local console (text and ANSI sequences).
void LocalWrite(std::string_view bytes);
// Screen-layer operations of the local console (no output bytes in a transcript).
void LocalGotoXY(int col, int row);
int LocalWhereX();
int LocalWhereY();
void LocalClrEol();
void LocalClrScr();
void LocalSetTextAttr(uint8_t attr);
// Shows what changed since the last refresh (full-screen mode), or holds the door until the
// transcript has left (transcript mode); called before every wait.
void RefreshLocalConsole();
// The status line's rows: a terminal of fewer rows keeps them on its last ones.
void LocalStatusLineShown(bool shown);

// Local keyboard: a key code, 0 followed by the PC scan code for an extended key.
bool LocalKeyPressed();
uint8_t LocalReadKey();
int LocalKeyDescriptor();  // -1 when there are no local keys
bool LocalKeyBuffered();

// Puts the sysop's terminal back and leaves the last screen readable on it.
void CloseLocalConsole();

// Tests: forget all state (cells, keys, mode), take local keys from the given bytes and keep
// the transcript in memory instead of writing it to standard output.
void ResetLocalConsoleForTest(std::string_view localKeys = {});
const std::string& LocalTranscriptForTest();
