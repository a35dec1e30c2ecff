#pragma once
// The sysop's local console: an 80 x 25 screen of cells kept in memory, fed through an ANSI.SYS
// interpreter, shown full-screen when standard output is a terminal, or copied byte for byte to
// standard output as a transcript otherwise; and the local keyboard.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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

// Where a console's transcript goes instead of standard output: every byte as it is written.
using TranscriptSink = std::function<void(std::string_view)>;

// A local console: its screen, the way it reaches the sysop and the sysop's keys. main builds
// the one on the process's terminal and hands it to the kit with UseLocalConsole.
class LocalConsole {
 public:
  // On the process's terminal: the full-screen view or a transcript on standard output, the
  // keys from standard input.
  LocalConsole();
  // Off the terminal: the transcript goes to sink, and the keys are these bytes (0 then a scan
  // code for an extended key, or the terminal's sequences); standard input and output stay
  // untouched.
  LocalConsole(TranscriptSink sink, std::string_view keys);
  ~LocalConsole();
  LocalConsole(const LocalConsole&) = delete;
  LocalConsole& operator=(const LocalConsole&) = delete;

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// The console the operations below work on; nullptr for none (every operation then is a
// fault, reported on standard error).
void UseLocalConsole(LocalConsole* console);

// The screen of the console in use.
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
// Milliseconds until an ESC held for what may follow it is due as the key ESC; -1 for none.
int LocalMsUntilKeyDue();
