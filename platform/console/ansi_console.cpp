// The ANSI.SYS interpreter of the local console: a byte table per parser state and a table from
// CSI final byte to handler; all parser state lives in the screen's AnsiParser. In the ground
// state a stretch of glyphs and line ends goes into the cells a row's piece at a time, with one
// scroll for all its line feeds.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/console/local_console.h"
#include "util/pc_colours.h"
#include "util/code_scanner.h"

namespace {

enum ParserState : uint8_t { kGround, kEscape, kCsi, kStateCount };

enum class Action : uint8_t {
  Print,        // the byte is a glyph in a cell
  Execute,      // a control byte
  EnterEscape,  // ESC
  EnterCsi,     // ESC [
  Digit,        // a parameter digit
  Separator,    // ;
  Private,      // ? = < > before the parameters
  Ignore,       // intermediate bytes, kept out of the cells
  Dispatch,     // the final byte of a CSI sequence
  AbandonEscape,  // ESC not followed by [: ANSI.SYS shows the ESC and goes on with the byte
  AbandonCsi,     // a byte that cannot be in a sequence ends it and is handled as text
};

struct Transition {
  Action action;
  ParserState next;
};

using StateTable = std::array<std::array<Transition, 256>, kStateCount>;

constexpr void SetRange(StateTable& table, ParserState state, int lo, int hi, Action action,
                        ParserState next) {
  for (int b = lo; b <= hi; ++b) table[state][b] = {action, next};
}

constexpr StateTable BuildStateTable() {
  StateTable table{};
  SetRange(table, kGround, 0x00, 0x1F, Action::Execute, kGround);
  SetRange(table, kGround, 0x1B, 0x1B, Action::EnterEscape, kEscape);
  SetRange(table, kGround, 0x20, 0xFF, Action::Print, kGround);

  SetRange(table, kEscape, 0x00, 0xFF, Action::AbandonEscape, kGround);
  SetRange(table, kEscape, '[', '[', Action::EnterCsi, kCsi);

  SetRange(table, kCsi, 0x00, 0xFF, Action::AbandonCsi, kGround);
  SetRange(table, kCsi, 0x20, 0x2F, Action::Ignore, kCsi);
  SetRange(table, kCsi, '0', '9', Action::Digit, kCsi);
  SetRange(table, kCsi, ';', ';', Action::Separator, kCsi);
  SetRange(table, kCsi, 0x3C, 0x3F, Action::Private, kCsi);
  SetRange(table, kCsi, 0x40, 0x7E, Action::Dispatch, kGround);
  return table;
}

constexpr StateTable kStateTable = BuildStateTable();

// Keeps a long digit run from overflowing; no screen distance is this large.
constexpr int kMaxParamValue = 9999;
constexpr int kTabWidth = 8;

void BlankCells(LocalScreen& s, int from, int to) {
  std::fill(s.cells.begin() + from, s.cells.begin() + to, ScreenCell{' ', s.attr});
}

void ScrollScreenUp(LocalScreen& s) {
  std::copy(s.cells.begin() + kScreenCols, s.cells.end(), s.cells.begin());
  BlankCells(s, (kScreenRows - 1) * kScreenCols, kScreenRows * kScreenCols);
}

void LineFeed(LocalScreen& s) {
  if (s.cursorRow < kScreenRows) {
    ++s.cursorRow;
  } else {
    ScrollScreenUp(s);
  }
}

void PutGlyph(LocalScreen& s, uint8_t ch) {
  s.cells[CellIndex(s.cursorCol, s.cursorRow)] = ScreenCell{ch, s.attr};
  // ANSI.SYS wraps at once after the last column.
  if (++s.cursorCol > kScreenCols) {
    s.cursorCol = 1;
    LineFeed(s);
  }
}

void ClearAndHome(LocalScreen& s) {
  BlankCells(s, 0, kScreenCols * kScreenRows);
  s.cursorCol = 1;
  s.cursorRow = 1;
}

void ExecuteControl(LocalScreen& s, uint8_t ch) {
  switch (ch) {
    case '\r':
      s.cursorCol = 1;
      break;
    case '\n':
      LineFeed(s);
      break;
    case '\b':
      if (s.cursorCol > 1) --s.cursorCol;
      break;
    case '\a':  // the bell sounds; no cell changes
      break;
    case '\t':
      s.cursorCol = std::min(kScreenCols, ((s.cursorCol - 1) / kTabWidth + 1) * kTabWidth + 1);
      break;
    case '\f':  // a console clears on a form feed, as the door's plain-text clear expects
      ClearAndHome(s);
      break;
    default:
      PutGlyph(s, ch);
      break;
  }
}

// Parameter i, with 0 or a missing value standing for the default.
int Param(const AnsiParser& p, int i, int defaultValue) {
  int v = i < p.paramCount ? p.params[i] : 0;
  return v == 0 ? defaultValue : v;
}

int RawParam(const AnsiParser& p, int i) { return i < p.paramCount ? p.params[i] : 0; }

void CursorUp(LocalScreen& s) { s.cursorRow = std::max(1, s.cursorRow - Param(s.parser, 0, 1)); }
void CursorDown(LocalScreen& s) {
  s.cursorRow = std::min(kScreenRows, s.cursorRow + Param(s.parser, 0, 1));
}
void CursorRight(LocalScreen& s) {
  s.cursorCol = std::min(kScreenCols, s.cursorCol + Param(s.parser, 0, 1));
}
void CursorLeft(LocalScreen& s) { s.cursorCol = std::max(1, s.cursorCol - Param(s.parser, 0, 1)); }

void CursorPosition(LocalScreen& s) {
  s.cursorRow = std::clamp(Param(s.parser, 0, 1), 1, kScreenRows);
  s.cursorCol = std::clamp(Param(s.parser, 1, 1), 1, kScreenCols);
}

void EraseDisplay(LocalScreen& s) {
  int here = CellIndex(s.cursorCol, s.cursorRow);
  switch (RawParam(s.parser, 0)) {
    case 0:
      BlankCells(s, here, kScreenCols * kScreenRows);
      break;
    case 1:
      BlankCells(s, 0, here + 1);
      break;
    case 2:  // 2J also homes the cursor
      ClearAndHome(s);
      break;
    default:
      break;
  }
}

void EraseLine(LocalScreen& s) {
  int rowStart = CellIndex(1, s.cursorRow);
  int here = CellIndex(s.cursorCol, s.cursorRow);
  switch (RawParam(s.parser, 0)) {
    case 0:
      BlankCells(s, here, rowStart + kScreenCols);
      break;
    case 1:
      BlankCells(s, rowStart, here + 1);
      break;
    case 2:
      BlankCells(s, rowStart, rowStart + kScreenCols);
      break;
    default:
      break;
  }
}

void ApplySgr(uint8_t& attr, int code) {
  if (code == 0) {
    attr = kGreyOnBlack;
  } else if (code == 1) {
    attr |= kBrightBit;  // bold is the bright foreground
  } else if (code == 5) {
    attr |= kBlinkBit;
  } else if (code == 7) {
    attr = static_cast<uint8_t>((attr & (kBlinkBit | kBrightBit)) | ((attr & 0x07) << 4) |
                                ((attr >> 4) & 0x07));
  } else if (code == 8) {  // concealed: the foreground takes the background's colour
    attr = static_cast<uint8_t>((attr & 0xF0) | ((attr >> 4) & 0x07));
  } else if (code >= 30 && code <= 37) {
    attr = static_cast<uint8_t>((attr & 0xF8) | PcColourOfAnsi(code - 30));
  } else if (code >= 40 && code <= 47) {
    attr = static_cast<uint8_t>((attr & 0x8F) | (PcColourOfAnsi(code - 40) << 4));
  }
}

void SelectGraphicRendition(LocalScreen& s) {
  if (s.parser.paramCount == 0) {
    ApplySgr(s.attr, 0);
    return;
  }
  for (int i = 0; i < s.parser.paramCount; ++i) ApplySgr(s.attr, s.parser.params[i]);
}

void SaveCursor(LocalScreen& s) {
  s.savedCol = s.cursorCol;
  s.savedRow = s.cursorRow;
}

void RestoreCursor(LocalScreen& s) {
  s.cursorCol = s.savedCol;
  s.cursorRow = s.savedRow;
}

using CsiHandler = void (*)(LocalScreen&);
using CsiTable = std::array<CsiHandler, 128>;

constexpr CsiTable BuildCsiTable() {
  CsiTable table{};
  table['A'] = CursorUp;
  table['B'] = CursorDown;
  table['C'] = CursorRight;
  table['D'] = CursorLeft;
  table['H'] = CursorPosition;
  table['f'] = CursorPosition;
  table['J'] = EraseDisplay;
  table['K'] = EraseLine;
  table['m'] = SelectGraphicRendition;
  table['s'] = SaveCursor;
  table['u'] = RestoreCursor;
  return table;
}

constexpr CsiTable kCsiTable = BuildCsiTable();

void DispatchCsi(LocalScreen& s, uint8_t final) {
  // Private sequences (mode changes such as ESC[?7h) change nothing in the cells.
  if (s.parser.private_) return;
  if (CsiHandler handler = kCsiTable[final]) handler(s);
}

void ClearParams(AnsiParser& p) {
  p.params.fill(0);
  p.paramCount = 0;
  p.private_ = false;
}

void AddDigit(AnsiParser& p, uint8_t digit) {
  if (p.paramCount == 0) p.paramCount = 1;
  int& v = p.params[p.paramCount - 1];
  v = std::min(kMaxParamValue, v * 10 + (digit - '0'));
}

void NextParam(AnsiParser& p) {
  if (p.paramCount == 0) p.paramCount = 1;
  // Parameters beyond the record's room are dropped.
  if (p.paramCount < static_cast<int>(p.params.size())) ++p.paramCount;
}

void GroundByte(LocalScreen& s, uint8_t b);

void Step(LocalScreen& s, uint8_t b) {
  const Transition t = kStateTable[s.parser.state][b];
  s.parser.state = t.next;
  switch (t.action) {
    case Action::Print:
      PutGlyph(s, b);
      break;
    case Action::Execute:
      ExecuteControl(s, b);
      break;
    case Action::EnterEscape:
    case Action::Ignore:
      break;
    case Action::EnterCsi:
      ClearParams(s.parser);
      break;
    case Action::Digit:
      AddDigit(s.parser, b);
      break;
    case Action::Separator:
      NextParam(s.parser);
      break;
    case Action::Private:
      s.parser.private_ = true;
      break;
    case Action::Dispatch:
      DispatchCsi(s, b);
      break;
    case Action::AbandonEscape:
      PutGlyph(s, 0x1B);
      GroundByte(s, b);
      break;
    case Action::AbandonCsi:
      GroundByte(s, b);
      break;
  }
}

void GroundByte(LocalScreen& s, uint8_t b) {
  s.parser.state = kGround;
  Step(s, b);
}

// The bytes that end a run of glyphs in the ground state: every one the table does not print.
constexpr ByteClasses<bool> BuildRunEnds() {
  ByteClasses<bool>::Table ends{};
  for (int b = 0; b < 256; ++b) ends[b] = kStateTable[kGround][b].action != Action::Print;
  return ByteClasses<bool>(ends);
}

constexpr ByteClasses<bool> kRunEnds = BuildRunEnds();

// Where a walk over glyphs and line ends has got to: the cursor, and how often the screen
// scrolled on the way.
struct LineWalk {
  int col;
  int row;
  int scrolls = 0;
};

// Where a walk picks up again: the byte it goes on from, and the walk there.
struct WalkPoint {
  std::size_t at = 0;
  LineWalk walk{1, 1};
};

// Walks the stretch at the start of `bytes` that holds only glyphs, CR and LF, moving the
// cursor as ANSI.SYS moves it (wrapping at once after the last column, scrolling on the last
// row); onPiece(walk, piece) gets each row's piece of glyphs where it is written, and
// onScroll(point) the point just after each scroll. Returns the stretch's length.
template <typename OnPiece, typename OnScroll>
std::size_t WalkLines(std::string_view bytes, LineWalk& w, OnPiece&& onPiece, OnScroll&& onScroll) {
  const auto advance = [&w, &onScroll](std::size_t next) {
    if (w.row < kScreenRows) {
      ++w.row;
    } else {
      ++w.scrolls;
      onScroll(WalkPoint{next, w});
    }
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t run = FindMarked(kRunEnds, bytes.substr(at));
    for (std::string_view text = bytes.substr(at, run); !text.empty();) {
      const std::size_t piece = std::min<std::size_t>(text.size(), kScreenCols - w.col + 1);
      onPiece(w, text.substr(0, piece));
      text.remove_prefix(piece);
      w.col += static_cast<int>(piece);
      if (w.col > kScreenCols) {
        w.col = 1;
        advance(at + run - text.size());
      }
    }
    at += run;
    if (at == bytes.size()) break;
    if (bytes[at] == '\r') {
      w.col = 1;
      // The LF of a CR LF is taken with it, not found by a scan of its own.
      if (at + 1 < bytes.size() && bytes[at + 1] == '\n') advance(++at + 1);
    } else if (bytes[at] == '\n') {
      advance(at + 1);
    } else {
      break;
    }
    ++at;
  }
  return at;
}

// The stretch of glyphs and line ends at the start of `bytes`, with all its scrolls made at
// once: a first walk counts them, the screen moves up that far in one step, and a second walk,
// from the first row that stays on the screen, writes each piece straight to the row it ends
// on. Returns the stretch's length.
std::size_t WriteLines(LocalScreen& s, std::string_view bytes) {
  LineWalk counted{s.cursorCol, s.cursorRow};
  // The points after the last screenful of scrolls: the one a screen's rows before the end is
  // where what stays on the screen begins.
  std::array<WalkPoint, kScreenRows> lastScrolls{};
  const std::size_t length = WalkLines(
      bytes, counted, [](const LineWalk&, std::string_view) {},
      [&lastScrolls](const WalkPoint& p) { lastScrolls[p.walk.scrolls % kScreenRows] = p; });
  if (length == 0) return 0;
  const int scrolls = counted.scrolls;
  WalkPoint from{0, LineWalk{s.cursorCol, s.cursorRow}};
  if (scrolls >= kScreenRows) {
    from = lastScrolls[(scrolls - kScreenRows + 1) % kScreenRows];
    BlankCells(s, 0, kScreenRows * kScreenCols);
  } else if (scrolls > 0) {
    std::copy(s.cells.begin() + scrolls * kScreenCols, s.cells.end(), s.cells.begin());
    BlankCells(s, (kScreenRows - scrolls) * kScreenCols, kScreenRows * kScreenCols);
  }
  const uint8_t attr = s.attr;  // held apart: a cell store may alias it and force reloads
  WalkLines(
      bytes.substr(from.at, length - from.at), from.walk,
      [&s, attr, scrolls](const LineWalk& at, std::string_view piece) {
        const int row = at.row - (scrolls - at.scrolls);
        if (row < 1) return;
        ScreenCell* cell = &s.cells[CellIndex(at.col, row)];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < piece.size(); ++i) {
          cell[i] = ScreenCell{static_cast<uint8_t>(piece[i]), attr};
        }
      },
      [](const WalkPoint&) {});
  s.cursorCol = from.walk.col;
  s.cursorRow = from.walk.row;
  return length;
}

// Steps through the bytes of an open sequence; returns what follows once the parser is back in
// the ground state.
std::string_view StepUntilGround(LocalScreen& s, std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && s.parser.state != kGround) Step(s, static_cast<uint8_t>(bytes[at++]));
  return bytes.substr(at);
}

}  // namespace

// A position off the screen is taken to its nearest cell, so no caller can write outside it.
ScreenCell& CellAt(LocalScreen& screen, int col, int row) {
  return screen.cells[CellIndex(std::clamp(col, 1, kScreenCols), std::clamp(row, 1, kScreenRows))];
}

const ScreenCell& CellAt(const LocalScreen& screen, int col, int row) {
  return screen.cells[CellIndex(std::clamp(col, 1, kScreenCols), std::clamp(row, 1, kScreenRows))];
}

bool SequenceOpen(const LocalScreen& screen) { return screen.parser.state != kGround; }

void ConsoleWrite(LocalScreen& screen, std::string_view bytes) {
  // A sequence left open by the last write is finished byte by byte first.
  bytes = StepUntilGround(screen, bytes);
  while (!bytes.empty()) {
    bytes.remove_prefix(WriteLines(screen, bytes));
    if (bytes.empty()) return;
    Step(screen, static_cast<uint8_t>(bytes.front()));
    bytes = StepUntilGround(screen, bytes.substr(1));
  }
}
