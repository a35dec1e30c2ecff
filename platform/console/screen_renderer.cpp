#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "platform/console/screen_renderer.h"

#include <langinfo.h>
#include <ncurses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/console/cp437_glyphs.h"
#include "platform/run/event_wait.h"
#include "platform/run/terminal_signals.h"
#include "util/pc_colours.h"

namespace {

constexpr int kPcColours = 8;
constexpr short kCursesBrightOffset = 8;  // colours 8 to 15 of a 16-colour terminal

// Curses numbers its colours as ANSI does.
static_assert(COLOR_BLACK == 0 && COLOR_RED == 1 && COLOR_GREEN == 2 && COLOR_YELLOW == 3 &&
              COLOR_BLUE == 4 && COLOR_MAGENTA == 5 && COLOR_CYAN == 6 && COLOR_WHITE == 7);
short CursesColourOfPc(int pc) { return static_cast<short>(AnsiColourOfPc(pc)); }

SCREEN* cursesScreen = nullptr;
bool brightColours = false;  // the terminal has 16 colours: bright foregrounds are colours

short PairOf(int fore, int back) { return static_cast<short>(1 + back * kPcColours + fore); }

void InitColourPairs() {
  if (!has_colors()) return;
  start_color();
  brightColours = COLORS >= 16;
  for (int back = 0; back < kPcColours; ++back) {
    for (int fore = 0; fore < kPcColours; ++fore) {
      init_pair(PairOf(fore, back), CursesColourOfPc(fore), CursesColourOfPc(back));
    }
  }
  if (brightColours && COLOR_PAIRS > 1 + 2 * kPcColours * kPcColours) {
    for (int back = 0; back < kPcColours; ++back) {
      for (int fore = 0; fore < kPcColours; ++fore) {
        init_pair(static_cast<short>(PairOf(fore, back) + kPcColours * kPcColours),
                  static_cast<short>(CursesColourOfPc(fore) + kCursesBrightOffset),
                  CursesColourOfPc(back));
      }
    }
  } else {
    brightColours = false;
  }
}

void DrawCell(const CellUpdate& u) {
  int fore = u.cell.attr & 0x07;
  int back = (u.cell.attr >> 4) & 0x07;
  bool bright = (u.cell.attr & kBrightBit) != 0;
  attr_t attrs = A_NORMAL;
  short pair = 0;
  if (has_colors()) {
    pair = PairOf(fore, back);
    if (bright && brightColours) {
      pair = static_cast<short>(pair + kPcColours * kPcColours);
    } else if (bright) {
      attrs |= A_BOLD;
    }
  } else {
    // Monochrome: what is not grey on black shows reversed.
    if (back != 0) attrs |= A_REVERSE;
    if (bright) attrs |= A_BOLD;
  }
  if ((u.cell.attr & kBlinkBit) != 0) attrs |= A_BLINK;
  wchar_t glyph[2] = {static_cast<wchar_t>(Cp437Glyph(u.cell.ch)), L'\0'};
  cchar_t cc;
  setcchar(&cc, glyph, attrs, pair, nullptr);
  mvadd_wch(u.row - 1, u.col - 1, &cc);
}

// A resized terminal is drawn anew at its new size.
void FollowTerminalSize(ScreenRenderer& renderer) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  TerminalSize now{size.ws_row, size.ws_col};
  if (now == renderer.size) return;
  renderer.size = now;
  resizeterm(now.rows, now.cols);
  clear();
  renderer.redrawAll = true;
}

std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1) ? value : "";
}

// What a signal that stops or ends the door needs to give the terminal back, and to take it
// again after a stop: the settings before and after curses took the terminal, and the bytes
// that leave and enter the view as curses does (attributes, cursor, keypad, alternate screen).
void PrepareForSignals(ScreenRenderer& renderer, const termios& found) {
  termios door{};
  if (tcgetattr(STDOUT_FILENO, &door) == 0) {
    renderer.signalHandle = KeepTerminalForSignals(STDOUT_FILENO, found, door);
  }
  SetFullScreenSequences(Capability("sgr0") + Capability("cnorm") + Capability("rmkx") +
                             Capability("rmcup"),
                         Capability("smcup") + Capability("smkx"));
}

// Every cell of the view that lies on the terminal.
std::vector<CellUpdate> WholeView(const ScreenView& view, TerminalSize terminal) {
  std::vector<CellUpdate> updates;
  for (int row = 1; row <= std::min(terminal.rows, kScreenRows); ++row) {
    for (int col = 1; col <= std::min(terminal.cols, kScreenCols); ++col) {
      updates.push_back({col, row, view.cells[CellIndex(col, row)]});
    }
  }
  return updates;
}

// The first of `height` rows out of rows 1 to `last` that hold `row`: row 1 while it fits,
// else the band that ends at `row`.
int BandTop(int row, int height, int last) { return std::clamp(row - height + 1, 1, last - height + 1); }

}  // namespace

std::vector<CellUpdate> FrameDiff(const ScreenFrame& shown, const ScreenFrame& next) {
  std::vector<CellUpdate> updates;
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
    if (shown[i] != next[i]) updates.push_back({i % kScreenCols + 1, i / kScreenCols + 1, next[i]});
  }
  return updates;
}

ScreenView ComposeView(const LocalScreen& screen, bool statusShown, TerminalSize terminal) {
  const int rows = std::clamp(terminal.rows, 1, kScreenRows);
  const int cols = std::clamp(terminal.cols, 1, kScreenCols);
  std::array<int, kScreenRows> sourceRow{};  // the screen row that each terminal row shows
  ScreenView view;
  if (statusShown && rows < kScreenRows && rows > kStatusLineRows) {
    const int band = rows - kStatusLineRows;
    const int top = BandTop(std::min(screen.cursorRow, kLastTextRow), band, kLastTextRow);
    for (int r = 0; r < band; ++r) sourceRow[r] = top + r;
    for (int r = 0; r < kStatusLineRows; ++r) sourceRow[band + r] = kStatusTopRow + r;
    view.cursorRow = screen.cursorRow > kLastTextRow ? band + screen.cursorRow - kLastTextRow
                                                     : screen.cursorRow - top + 1;
  } else {
    const int top = BandTop(screen.cursorRow, rows, kScreenRows);
    for (int r = 0; r < rows; ++r) sourceRow[r] = top + r;
    view.cursorRow = screen.cursorRow - top + 1;
  }
  view.cursorCol = std::min(screen.cursorCol, cols);
  for (int r = 0; r < rows; ++r) {
    for (int col = 1; col <= cols; ++col) {
      view.cells[CellIndex(col, r + 1)] = CellAt(screen, col, sourceRow[r]);
    }
  }
  return view;
}

std::string ScreenTextLines(const LocalScreen& screen) {
  std::vector<std::string> rows;
  int lastWithText = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    int end = kScreenCols;
    while (end > 0 && (CellAt(screen, end, row).ch == ' ' || CellAt(screen, end, row).ch == 0)) --end;
    std::string line;
    for (int col = 1; col <= end; ++col) line.append(Cp437GlyphUtf8(CellAt(screen, col, row).ch));
    if (end > 0) lastWithText = row;
    rows.push_back(std::move(line));
  }
  std::string text;
  for (int row = 0; row < lastWithText; ++row) text += rows[row] + "\n";
  return text;
}

bool RendererOpen(ScreenRenderer& renderer) {
  std::setlocale(LC_CTYPE, "");
  // Code page 437 needs more than ASCII; without a locale of its own the terminal gets UTF-8.
  if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
  // Before ncurses starts, so that a resize wakes the door's wait instead of ncurses' handler.
  WakeOnTerminalResize();
  termios found{};
  const bool settingsKnown = tcgetattr(STDOUT_FILENO, &found) == 0;
  cursesScreen = newterm(nullptr, stdout, stdin);
  if (cursesScreen == nullptr) return false;
  set_term(cursesScreen);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // the terminal then sends the key sequences its terminfo names
  InitColourPairs();
  if (settingsKnown) PrepareForSignals(renderer, found);
  // Start from a blank view drawn in grey on black, so every cell that differs gets drawn.
  renderer.shown = ScreenView{};
  renderer.shown.cursorCol = 0;  // no cursor placed yet
  renderer.size = TerminalSize{LINES, COLS};
  bkgdset(COLOR_PAIR(has_colors() ? PairOf(7, 0) : 0) | ' ');
  erase();
  renderer.open = true;
  return true;
}

void RendererShow(ScreenRenderer& renderer, const LocalScreen& screen, bool statusShown) {
  if (!renderer.open) return;
  if (TakeResumed()) {
    clear();
    renderer.redrawAll = true;
  }
  FollowTerminalSize(renderer);
  ScreenView view = ComposeView(screen, statusShown, renderer.size);
  std::vector<CellUpdate> updates;
  if (renderer.redrawAll) {
    updates = WholeView(view, renderer.size);
    renderer.redrawAll = false;
  } else if (view == renderer.shown) {
    return;
  } else {
    updates = FrameDiff(renderer.shown.cells, view.cells);
  }
  for (const CellUpdate& u : updates) DrawCell(u);
  renderer.shown = view;
  move(view.cursorRow - 1, view.cursorCol - 1);
  refresh();
}

std::vector<std::string> RendererFunctionKeys() {
  std::vector<std::string> keys;
  if (cursesScreen == nullptr) return keys;
  for (int n = 1; n <= 10; ++n) {
    char* seq = keybound(KEY_F(n), 0);
    keys.emplace_back(seq != nullptr ? seq : "");
    free(seq);
  }
  return keys;
}

void RendererClose(ScreenRenderer& renderer, const LocalScreen& screen) {
  if (!renderer.open) return;
  SetFullScreenSequences("", "");
  ReleaseTerminalForSignals(renderer.signalHandle);
  renderer.signalHandle = 0;
  endwin();
  delscreen(cursesScreen);
  cursesScreen = nullptr;
  renderer.open = false;
  std::string text = ScreenTextLines(screen);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}
