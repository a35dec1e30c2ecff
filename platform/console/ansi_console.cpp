// The ANSI.SYS interpreter of the local console: a byte table per parser state and a table from
// CSI final byte to handler; all parser state lives in the screen's AnsiParser. Glyphs go into
// the cells a run at a time, a sequence's parameters are read in one loop, and while a write
// runs the rows form a ring, so that a scroll blanks one row and moves none. A long stretch of
// plain text writes only the rows that stay on the screen, and a large write is written only
// from its last clear or its last screenful of line ends on.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/console/local_screen.h"
#include "util/cpu_features.h"
#include "util/pc_colours.h"
#include "util/code_scanner.h"

#if defined(TVOTE_X86_VECTORS)
#include <immintrin.h>
#endif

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

// The bytes that end a run of glyphs in the ground state: every one the table does not print.
constexpr ByteClasses<bool> BuildRunEnds() {
  ByteClasses<bool>::Table ends{};
  for (int b = 0; b < 256; ++b) ends[b] = kStateTable[kGround][b].action != Action::Print;
  return ByteClasses<bool>(ends);
}

constexpr ByteClasses<bool> kRunEnds = BuildRunEnds();

constexpr bool RunEndsAreTheControls() {
  for (int b = 0; b < 256; ++b) {
    if (kRunEnds[static_cast<unsigned char>(b)] != (b < 0x20)) return false;
  }
  return true;
}
// A 16-byte test for controls then finds exactly the run's end, with no table look-up.
static_assert(RunEndsAreTheControls());

// Keeps a long digit run from overflowing; no screen distance is this large.
constexpr int kMaxParamValue = 9999;
constexpr int kTabWidth = 8;
constexpr int kScreenCells = kScreenCols * kScreenRows;

// Glyph runs are stored 16 at a time as cell pairs (glyph, attribute).
static_assert(sizeof(ScreenCell) == 2 && offsetof(ScreenCell, ch) == 0 && offsetof(ScreenCell, attr) == 1);

// The screen as one write sees it: row 1 is the cells' row `top` and the rows after it go on
// round the end, so a scroll only blanks the row that leaves the top. The write puts the rows
// back in order when it ends.
struct RingScreen {
  LocalScreen& s;
  int top = 0;
};

// Where the cell at (col, row) of the screen lies in the cells.
int RingIndex(const RingScreen& r, int col, int row) {
  int stored = r.top + row - 1;
  if (stored >= kScreenRows) stored -= kScreenRows;
  return stored * kScreenCols + col - 1;
}

void FillBlank(LocalScreen& s, int from, int to) {
  ScreenCell* const cells = s.cells.data();
  int i = from;
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi16(static_cast<short>(' ' | s.attr << 8));
  for (; i + 8 <= to; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), blanks);
#endif
  for (const ScreenCell blank{' ', s.attr}; i < to; ++i) cells[i] = blank;
}

// Blanks the screen's cells [from, to), counted from row 1, column 1.
void BlankSpan(RingScreen& r, int from, int to) {
  const int shift = r.top * kScreenCols;
  from += shift;
  to += shift;
  if (from < kScreenCells) FillBlank(r.s, from, std::min(to, kScreenCells));
  if (to > kScreenCells) FillBlank(r.s, std::max(from, kScreenCells) - kScreenCells, to - kScreenCells);
}

void ScrollScreenUp(RingScreen& r) {
  FillBlank(r.s, r.top * kScreenCols, (r.top + 1) * kScreenCols);
  r.top = r.top + 1 == kScreenRows ? 0 : r.top + 1;
}

void LineFeed(RingScreen& r) {
  if (r.s.cursorRow < kScreenRows) {
    ++r.s.cursorRow;
  } else {
    ScrollScreenUp(r);
  }
}

// Puts the rows back in order, row 1 first; the smaller side is held apart meanwhile.
void UnrollRing(RingScreen& r) {
  if (r.top == 0) return;
  void* const cells = r.s.cells.data();
  auto* const bytes = static_cast<unsigned char*>(cells);
  const std::size_t split = static_cast<std::size_t>(r.top) * kScreenCols * sizeof(ScreenCell);
  constexpr std::size_t total = std::size_t{kScreenCells} * sizeof(ScreenCell);
  unsigned char held[total];
  if (split <= total / 2) {
    std::memcpy(held, bytes, split);
    std::memmove(bytes, bytes + split, total - split);
    std::memcpy(bytes + total - split, held, split);
  } else {
    std::memcpy(held, bytes + split, total - split);
    std::memmove(bytes + total - split, bytes, split);
    std::memcpy(bytes, held, total - split);
  }
  r.top = 0;
}

#if defined(__SSE2__)
// `count` glyphs (from 1 to 16) with the attribute, each width as two pieces that may overlap,
// so a short run of ANSI art takes a few stores rather than a loop.
[[gnu::always_inline]] inline void CopyShortGlyphs(ScreenCell* cells, const char* glyphs, std::size_t count,
                                                   uint8_t attr, __m128i attrs) {
  const auto cells8 = [&](std::size_t at) {
    const __m128i chars = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(glyphs + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + at), _mm_unpacklo_epi8(chars, attrs));
  };
  const auto cells4 = [&](std::size_t at) {
    uint32_t four;
    std::memcpy(&four, glyphs + at, sizeof four);
    const __m128i pairs = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), attrs);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cells + at), pairs);
  };
  const auto cell = [&](std::size_t at) {
    cells[at] = ScreenCell{static_cast<uint8_t>(glyphs[at]), attr};
  };
  if (count >= 8) {
    cells8(0);
    cells8(count - 8);
  } else if (count >= 4) {
    cells4(0);
    cells4(count - 4);
  } else if (count > 0) {
    cell(0);
    if (count > 1) cell(1);
    if (count > 2) cell(2);
  }
}
#endif

[[gnu::always_inline]] inline void CopyGlyphs(ScreenCell* cells, const char* glyphs, std::size_t count,
                                              uint8_t attr) {
#if defined(__SSE2__)
  const __m128i attrs = _mm_set1_epi8(static_cast<char>(attr));
  if (count <= 16) {
    CopyShortGlyphs(cells, glyphs, count, attr, attrs);
    return;
  }
  const auto cells16 = [&](std::size_t at) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + at), _mm_unpacklo_epi8(chars, attrs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + at + 8), _mm_unpackhi_epi8(chars, attrs));
  };
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) cells16(i);
  // The last step overlaps the one before it rather than leaving a tail cell by cell.
  if (i < count) cells16(count - 16);
#else
  for (std::size_t i = 0; i < count; ++i) cells[i] = ScreenCell{static_cast<uint8_t>(glyphs[i]), attr};
#endif
}

// Glyphs from the cursor on that reach the last column, a row's piece at a time; ANSI.SYS
// wraps at once after the last column and scrolls on the last row.
[[gnu::noinline]] void PutWrappingGlyphs(RingScreen& r, std::string_view glyphs) {
  LocalScreen& s = r.s;
  const uint8_t attr = s.attr;  // held apart: a cell store may alias it and force reloads
  int col = s.cursorCol;
  int row = s.cursorRow;
  // Where the run ends on a screen without a bottom.
  const std::size_t end = static_cast<std::size_t>(CellIndex(col, row)) + glyphs.size();
  if (end >= (2 * kScreenRows - 1) * kScreenCols) {
    // Every row now on the screen scrolls off: it ends blank but for the run's last glyphs.
    const std::size_t kept = (kScreenRows - 1) * kScreenCols + end % kScreenCols;
    glyphs.remove_prefix(glyphs.size() - kept);
    FillBlank(s, 0, kScreenCells);
    r.top = 0;
    col = 1;
    row = 1;
  }
  while (!glyphs.empty()) {
    const std::size_t piece = std::min<std::size_t>(glyphs.size(), kScreenCols - col + 1);
    CopyGlyphs(&s.cells[RingIndex(r, col, row)], glyphs.data(), piece, attr);
    glyphs.remove_prefix(piece);
    col += static_cast<int>(piece);
    if (col > kScreenCols) {
      col = 1;
      if (row < kScreenRows) {
        ++row;
      } else {
        ScrollScreenUp(r);
      }
    }
  }
  s.cursorCol = col;
  s.cursorRow = row;
}

// Glyphs from the cursor on; most runs end on the cursor's row, before its last column.
[[gnu::always_inline]] inline void PutGlyphs(RingScreen& r, std::string_view glyphs) {
  LocalScreen& s = r.s;
  const int col = s.cursorCol;
  if (glyphs.size() >= static_cast<std::size_t>(kScreenCols - col + 1)) {
    PutWrappingGlyphs(r, glyphs);
    return;
  }
  CopyGlyphs(&s.cells[RingIndex(r, col, s.cursorRow)], glyphs.data(), glyphs.size(), s.attr);
  s.cursorCol = col + static_cast<int>(glyphs.size());
}

void PutGlyph(RingScreen& r, char ch) { PutGlyphs(r, std::string_view(&ch, 1)); }

void ClearAndHome(RingScreen& r) {
  FillBlank(r.s, 0, kScreenCells);
  r.top = 0;
  r.s.cursorCol = 1;
  r.s.cursorRow = 1;
}

void ExecuteControl(RingScreen& r, char ch) {
  LocalScreen& s = r.s;
  switch (ch) {
    case '\r':
      s.cursorCol = 1;
      break;
    case '\n':
      LineFeed(r);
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
      ClearAndHome(r);
      break;
    default:
      PutGlyph(r, ch);
      break;
  }
}

// Parameter i, with 0 or a missing value standing for the default.
int Param(const AnsiParser& p, int i, int defaultValue) {
  int v = i < p.paramCount ? p.params[i] : 0;
  return v == 0 ? defaultValue : v;
}

int RawParam(const AnsiParser& p, int i) { return i < p.paramCount ? p.params[i] : 0; }

void CursorUp(RingScreen& r) {
  r.s.cursorRow = std::max(1, r.s.cursorRow - Param(r.s.parser, 0, 1));
}
void CursorDown(RingScreen& r) {
  r.s.cursorRow = std::min(kScreenRows, r.s.cursorRow + Param(r.s.parser, 0, 1));
}
void CursorRight(RingScreen& r) {
  r.s.cursorCol = std::min(kScreenCols, r.s.cursorCol + Param(r.s.parser, 0, 1));
}
void CursorLeft(RingScreen& r) {
  r.s.cursorCol = std::max(1, r.s.cursorCol - Param(r.s.parser, 0, 1));
}

void CursorPosition(RingScreen& r) {
  r.s.cursorRow = std::clamp(Param(r.s.parser, 0, 1), 1, kScreenRows);
  r.s.cursorCol = std::clamp(Param(r.s.parser, 1, 1), 1, kScreenCols);
}

void EraseDisplay(RingScreen& r) {
  const int here = CellIndex(r.s.cursorCol, r.s.cursorRow);
  switch (RawParam(r.s.parser, 0)) {
    case 0:
      BlankSpan(r, here, kScreenCells);
      break;
    case 1:
      BlankSpan(r, 0, here + 1);
      break;
    case 2:  // 2J also homes the cursor
      ClearAndHome(r);
      break;
    default:
      break;
  }
}

void EraseLine(RingScreen& r) {
  const int rowStart = CellIndex(1, r.s.cursorRow);
  const int here = CellIndex(r.s.cursorCol, r.s.cursorRow);
  switch (RawParam(r.s.parser, 0)) {
    case 0:
      BlankSpan(r, here, rowStart + kScreenCols);
      break;
    case 1:
      BlankSpan(r, rowStart, here + 1);
      break;
    case 2:
      BlankSpan(r, rowStart, rowStart + kScreenCols);
      break;
    default:
      break;
  }
}

// What an SGR code does to the attribute: the bits it keeps and the bits it sets; every code
// from 48 on is the last entry, which changes nothing, and reverse (7) and concealed (8) keep
// all and are worked out from the attribute itself.
struct SgrChange {
  uint8_t keep = 0xFF;
  uint8_t set = 0;
};

constexpr int kSgrCodes = 49;

constexpr std::array<SgrChange, kSgrCodes> BuildSgrTable() {
  std::array<SgrChange, kSgrCodes> table{};
  table[0] = {0, kGreyOnBlack};
  table[1] = {0xFF, kBrightBit};  // bold is the bright foreground
  table[5] = {0xFF, kBlinkBit};
  for (int c = 0; c < 8; ++c) {
    table[30 + c] = {0xF8, PcColourOfAnsi(c)};
    table[40 + c] = {0x8F, static_cast<uint8_t>(PcColourOfAnsi(c) << 4)};
  }
  return table;
}

constexpr std::array<SgrChange, kSgrCodes> kSgrTable = BuildSgrTable();

[[gnu::noinline]] void ReverseOrConceal(uint8_t& attr, int code) {
  if (code == 7) {
    attr = static_cast<uint8_t>((attr & (kBlinkBit | kBrightBit)) | ((attr & 0x07) << 4) |
                                ((attr >> 4) & 0x07));
  } else {  // concealed: the foreground takes the background's colour
    attr = static_cast<uint8_t>((attr & 0xF0) | ((attr >> 4) & 0x07));
  }
}

[[gnu::always_inline]] inline void ApplySgr(uint8_t& attr, int code) {
  const SgrChange change = kSgrTable[std::min(code, kSgrCodes - 1)];
  attr = static_cast<uint8_t>((attr & change.keep) | change.set);
  if (static_cast<unsigned>(code) - 7 < 2) ReverseOrConceal(attr, code);
}

// An SGR sequence's codes in turn; none at all is a reset.
void ApplySgrParams(uint8_t& attr, const AnsiParser& p) {
  if (p.paramCount == 0) ApplySgr(attr, 0);
  for (int i = 0; i < p.paramCount; ++i) ApplySgr(attr, p.params[i]);
}

// The SGR sequence leaves an attribute that owes nothing to the one before it.
bool SgrResets(const AnsiParser& p) {
  const auto codes = std::span(p.params).first(static_cast<std::size_t>(p.paramCount));
  return p.paramCount == 0 || std::ranges::find(codes, 0) != codes.end();
}

void SelectGraphicRendition(RingScreen& r) {
  uint8_t attr = r.s.attr;
  ApplySgrParams(attr, r.s.parser);
  r.s.attr = attr;
}

void SaveCursor(RingScreen& r) {
  r.s.savedCol = r.s.cursorCol;
  r.s.savedRow = r.s.cursorRow;
}

void RestoreCursor(RingScreen& r) {
  r.s.cursorCol = r.s.savedCol;
  r.s.cursorRow = r.s.savedRow;
}

using CsiHandler = void (*)(RingScreen&);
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

void DispatchCsi(RingScreen& r, uint8_t final) {
  // Private sequences (mode changes such as ESC[?7h) change nothing in the cells.
  if (r.s.parser.private_) return;
  if (CsiHandler handler = kCsiTable[final]) handler(r);
}

void ClearParams(AnsiParser& p) {
  p.params = {};
  p.paramCount = 0;
  p.private_ = false;
}

// Where the run of glyphs from `at` ends. ANSI art's runs are a few glyphs long: the next 16
// bytes are tested before the scan that passes over long runs.
std::size_t GlyphRunEnd(std::string_view bytes, std::size_t at) {
#if defined(__SSE2__)
  if (at + 16 <= bytes.size()) {
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
    const auto ends = static_cast<unsigned>(kRunEnds.Candidates(next));
    if (ends != 0) return at + static_cast<std::size_t>(std::countr_zero(ends));
  }
#endif
  return at + FindMarked(kRunEnds, bytes.substr(at));
}

// A CSI sequence of digits and separators only, whole in `bytes` from `at` (just after its
// ESC) on, read and carried out in one loop, as ANSI art's colours and moves are: each
// parameter is taken into an attribute as it ends, which an SGR then keeps. Returns where it
// ended, or npos for any other (the table-driven walk reads it from its '[' again).
std::size_t WholeSequence(RingScreen& r, std::string_view bytes, std::size_t at) {
  if (at == bytes.size() || bytes[at] != '[') return std::string_view::npos;
  AnsiParser& p = r.s.parser;
  ClearParams(p);
  constexpr int kLastSlot = static_cast<int>(std::tuple_size_v<decltype(AnsiParser::params)>) - 1;
  uint8_t attr = r.s.attr;
  int slot = 0;
  int value = 0;
  const std::size_t first = ++at;
  for (; at < bytes.size(); ++at) {
    const auto b = static_cast<uint8_t>(bytes[at]);
    if (const unsigned digit = b - '0'; digit < 10) {
      value = std::min(kMaxParamValue, value * 10 + static_cast<int>(digit));
    } else if (b == ';') {
      // Parameters beyond the record's room are dropped: the last one takes their digits.
      if (slot < kLastSlot) {
        p.params[slot++] = value;
        ApplySgr(attr, value);
        value = 0;
      }
    } else if (kStateTable[kCsi][b].action == Action::Dispatch) {
      p.params[slot] = value;
      // No parameter byte at all is no parameter; any is at least one.
      p.paramCount = at > first ? slot + 1 : 0;
      if (b == 'm') {
        ApplySgr(attr, value);
        r.s.attr = attr;
      } else {
        DispatchCsi(r, b);
      }
      return at + 1;
    } else {
      return std::string_view::npos;
    }
  }
  return std::string_view::npos;
}

// Looking ahead costs a few scans of the stretch; in short writes it never finds rows to pass.
constexpr std::size_t kLookAheadMin = kScreenCells;

// Calls `done` with each line feed, CR and form feed of [from, end), from the last back, until
// it returns true.
template <typename Done>
void ScanMarksBackward(std::string_view bytes, std::size_t from, std::size_t end, Done done) {
  std::size_t i = end;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i ff = _mm_set1_epi8('\f');
  for (; i >= from + 16; i -= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i - 16));
    auto marks = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, ff))));
    while (marks != 0) {
      const int last = std::bit_width(marks) - 1;
      if (done(i - 16 + last)) return;
      marks &= ~(1u << last);
    }
  }
#endif
  for (; i > from; --i) {
    const char b = bytes[i - 1];
    if ((b == '\n' || b == '\r' || b == '\f') && done(i - 1)) return;
  }
}

// The last `byte` in [from, to), or npos.
std::size_t LastByte(std::string_view bytes, char byte, std::size_t from, std::size_t to) {
  const void* const found = memrchr(bytes.data() + from, byte, to - from);
  return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data())
                          : std::string_view::npos;
}

// The `count`-th line feed of [from, end) counted from the end back, or npos when there are
// fewer: they are counted 64 bytes a step, and only the step that holds it is gone through.
std::size_t LineFeedBack(std::string_view bytes, std::size_t from, std::size_t end, int count) {
  std::size_t i = end;
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  for (; i >= from + 64; i -= 64) {
    const char* const at = bytes.data() + i - 64;
    __m128i feeds = _mm_setzero_si128();
    for (int part = 0; part < 4; ++part) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
      feeds = _mm_sub_epi8(feeds, _mm_cmpeq_epi8(v, lineFeed));
    }
    const __m128i sums = _mm_sad_epu8(feeds, _mm_setzero_si128());
    const int inStep = _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    if (inStep >= count) break;
    count -= inStep;
  }
#endif
  for (; i > from; --i) {
    if (bytes[i - 1] == '\n' && --count == 0) return i - 1;
  }
  return std::string_view::npos;
}

// Where, in [from, end) of a stretch with no ESC, the rows that stay on the screen can be
// written from a blank one: at a CR (column 1) with at least `rows` line feeds after it (the
// last before the `rows`-th line feed from the end), else at the last form feed; npos when
// there is no such place. Any such place leaves the same screen.
std::size_t RestartPoint(std::string_view bytes, std::size_t from, std::size_t end, int rows) {
  if (const std::size_t feed = LineFeedBack(bytes, from, end, rows); feed != std::string_view::npos) {
    if (const std::size_t ret = LastByte(bytes, '\r', from, feed); ret != std::string_view::npos) return ret;
  }
  return LastByte(bytes, '\f', from, end);
}

// In a stretch with no ESC the cursor never moves up and the attribute stays, so rows that
// scroll off before the stretch ends need not be written, and a clear right after it leaves
// nothing of it. After a CR with `rows` line feeds behind it (a screenful, and enough to take
// the cursor's row at `at` 25 rows past the screen's last), every row the screen holds there
// has scrolled off by the stretch's end: what stays is written from there on rows scrolled in
// blank in the one attribute, as on a cleared screen. Returns where the walk goes on.
std::size_t PassScrolledRows(RingScreen& r, std::string_view bytes, std::size_t at) {
  const auto* const esc = static_cast<const char*>(std::memchr(bytes.data() + at, '\x1b', bytes.size() - at));
  const std::size_t end = esc != nullptr ? static_cast<std::size_t>(esc - bytes.data()) : bytes.size();
  if (bytes.substr(end, 4) == "\x1b[2J") return end;
  const int rows = std::max(kScreenRows, 2 * kScreenRows - r.s.cursorRow);
  if (end - at < static_cast<std::size_t>(rows)) return at;
  const std::size_t restart = RestartPoint(bytes, at, end, rows);
  if (restart == std::string_view::npos) return at;
  // The form feed or CR there is read again, on the blank screen.
  ClearAndHome(r);
  return restart;
}

// Glyphs, controls and whole sequences from `at` on, until a sequence the table-driven walk
// reads; returns where the walk stopped (the end, or just after that sequence's ESC).
std::size_t GroundWalk(RingScreen& r, std::string_view bytes, std::size_t at) {
  // Once a stretch, at its first line end: ANSI art's stretches end there at an ESC.
  bool lookAhead = bytes.size() - at >= kLookAheadMin;
  while (at < bytes.size()) {
    const std::size_t end = GlyphRunEnd(bytes, at);
    if (end > at) PutGlyphs(r, bytes.substr(at, end - at));
    at = end;
    if (at == bytes.size()) break;
    const char ch = bytes[at++];
    static_assert(kStateTable[kGround]['\x1b'].action == Action::EnterEscape);
    if (ch == '\x1b') {
      const std::size_t after = WholeSequence(r, bytes, at);
      if (after == std::string_view::npos) {
        r.s.parser.state = kEscape;
        break;
      }
      at = after;
      lookAhead = bytes.size() - at >= kLookAheadMin;
      continue;
    }
    ExecuteControl(r, ch);
    // The LF of a CR LF is taken with it, not found by a scan of its own.
    if (ch == '\r' && at < bytes.size() && bytes[at] == '\n') {
      LineFeed(r);
      ++at;
    } else if (ch != '\n') {
      continue;
    }
    if (lookAhead) {
      lookAhead = false;
      at = PassScrolledRows(r, bytes, at);
    }
  }
  return at;
}

// The bytes of a CSI sequence from `at` on taken into the parameters of `p`, in one loop: the
// one being read stays in `value` until a separator or the sequence's end (with no parameter
// yet it is the first, still 0). Returns where the sequence ended (at its final byte or at the
// byte that abandoned it) or the end of `bytes` while it is still open.
[[gnu::always_inline]] inline std::size_t ReadCsi(AnsiParser& p, std::string_view bytes, std::size_t at,
                                                  int count, int value) {
  int slot = std::max(count, 1) - 1;
  for (; at < bytes.size(); ++at) {
    const auto b = static_cast<uint8_t>(bytes[at]);
    const Action action = kStateTable[kCsi][b].action;
    if (action == Action::Digit) {
      count = std::max(count, 1);
      value = std::min(kMaxParamValue, value * 10 + (b - '0'));
    } else if (action == Action::Separator) {
      count = std::max(count, 1);
      // Parameters beyond the record's room are dropped: the last one takes their digits.
      if (count < static_cast<int>(p.params.size())) {
        p.params[slot] = value;
        slot = count++;
        value = 0;
      }
    } else if (action == Action::Private) {
      p.private_ = true;
    } else if (action != Action::Ignore) {
      break;
    }
  }
  p.params[slot] = value;
  p.paramCount = count;
  return at;
}

// The bytes of a CSI sequence from `at` on, read and carried out. Returns where the walk
// stopped: the end, just after the final byte, or at a byte that abandoned the sequence and is
// to be read as text.
[[gnu::always_inline]] inline std::size_t CsiWalk(RingScreen& r, std::string_view bytes,
                                                  std::size_t at, int count, int value) {
  AnsiParser& p = r.s.parser;
  at = ReadCsi(p, bytes, at, count, value);
  if (at == bytes.size()) return at;
  p.state = kGround;
  const auto b = static_cast<uint8_t>(bytes[at]);
  if (kStateTable[kCsi][b].action != Action::Dispatch) return at;
  DispatchCsi(r, b);
  return at + 1;
}

// The bytes of an open sequence from `at` on; returns where the walk stopped.
std::size_t SequenceWalk(RingScreen& r, std::string_view bytes, std::size_t at) {
  AnsiParser& p = r.s.parser;
  if (p.state == kCsi) {
    const int count = p.paramCount;
    return CsiWalk(r, bytes, at, count, count > 0 ? p.params[count - 1] : 0);
  }
  const Transition t = kStateTable[kEscape][static_cast<uint8_t>(bytes[at])];
  p.state = t.next;
  if (t.action == Action::AbandonEscape) {
    PutGlyph(r, '\x1b');
    return at;
  }
  ClearParams(p);
  // A fresh sequence starts from the values just cleared, not read back from the record.
  return CsiWalk(r, bytes, at + 1, 0, 0);
}

// The write from `at` on, in whichever state the parser is; returns the end.
std::size_t Walk(RingScreen& r, std::string_view bytes, std::size_t at) {
  while (at < bytes.size()) {
    at = r.s.parser.state == kGround ? GroundWalk(r, bytes, at) : SequenceWalk(r, bytes, at);
  }
  return at;
}

// A sequence read whole from its ESC, as the walk reads it.
struct SequenceRead {
  std::size_t end;    // just after it, or at the byte that abandoned it
  bool csi;           // ESC [: the parameters record now holds its parameters
  uint8_t final = 0;  // the final byte of a CSI sequence carried out (not private); 0 for any other
};

// The sequence whose ESC is at `esc`, its parameters taken into `p` as the walk takes them.
SequenceRead ReadSequence(AnsiParser& p, std::string_view bytes, std::size_t esc) {
  if (esc + 1 >= bytes.size() || bytes[esc + 1] != '[') return {esc + 1, false};
  ClearParams(p);
  const std::size_t end = ReadCsi(p, bytes, esc + 2, 0, 0);
  if (end == bytes.size()) return {end, true};
  const auto b = static_cast<uint8_t>(bytes[end]);
  if (kStateTable[kCsi][b].action != Action::Dispatch || p.private_) return {end, true};
  return {end + 1, true, b};
}

// Every ESC starts a sequence of its own whatever the parser's state (an open one is abandoned
// and the ESC read again), and CR, LF and FF are the same control in every state, so the bytes
// after a place can be told apart from the end back. Whatever the cursor's row, 24 line feeds
// (or moves down) take it to the last row, and from a CR there 25 more scroll off every row the
// screen held at the CR, provided nothing on the way moves the cursor up or to a place of its
// own, or saves it: the screen left owes nothing to the cells there, and the cursor is at the
// last row's start.
constexpr int kRowsToTheLastRow = kScreenRows - 1;
constexpr int kRowsPassingTheScreen = kScreenRows;

// The sequences that leave that so: moves down or along the row, changes to the row's cells
// or the attribute, and finals the console does nothing for.
constexpr bool KeepsToTheRows(uint8_t final) {
  return final == 0 || kCsiTable[final] == nullptr || final == 'B' || final == 'C' || final == 'D' ||
         final == 'K' || final == 'm';
}

constexpr std::size_t CountLeavingTheRows() {
  std::size_t count = 0;
  for (int final = 0x40; final <= 0x7E; ++final) count += KeepsToTheRows(static_cast<uint8_t>(final)) ? 0 : 1;
  return count;
}

// The final bytes of the sequences that do not keep to the rows.
constexpr auto BuildLeavingTheRows() {
  std::array<char, CountLeavingTheRows()> finals{};
  std::size_t at = 0;
  for (int final = 0x40; final <= 0x7E; ++final) {
    if (!KeepsToTheRows(static_cast<uint8_t>(final))) finals[at++] = static_cast<char>(final);
  }
  return finals;
}

constexpr auto kLeavingTheRows = BuildLeavingTheRows();

#if defined(TVOTE_X86_VECTORS)
// A bit for each of the final bytes `finals` among 32 bytes at `at` that follows a parameter,
// separator, private or intermediate byte (0x20-0x3F) or a '['.
template <std::size_t N>
[[gnu::target("avx2")]] inline uint32_t FinalsAfterOpenings(const char* at, const std::array<char, N>& finals) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
  __m256i isFinals = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(finals[0]));
  for (std::size_t f = 1; f < N; ++f) isFinals = _mm256_or_si256(isFinals, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(finals[f])));
  const __m256i inSequence = _mm256_cmpeq_epi8(_mm256_and_si256(before, _mm256_set1_epi8(static_cast<char>(0xE0))),
                                               _mm256_set1_epi8(0x20));
  const __m256i opened = _mm256_or_si256(inSequence, _mm256_cmpeq_epi8(before, _mm256_set1_epi8('[')));
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(isFinals, opened)));
}

// Where a backward search from `i` goes on: the 64 bytes before it passed over at a step while
// none is such a final byte and `i` is at least `low`.
template <std::size_t N>
[[gnu::target("avx2")]] std::size_t PassOverAvx2(const char* data, std::size_t low, std::size_t i,
                                                 const std::array<char, N>& finals) {
  while (i >= low && (FinalsAfterOpenings(data + i - 32, finals) | FinalsAfterOpenings(data + i - 64, finals)) == 0) {
    i -= 64;
  }
  return i;
}
#endif

// The ESC of the last sequence in [from, to) carried out with one of the final bytes `finals`
// whose parameters `accept` takes, or npos: only the final bytes after a parameter byte or the
// '[' itself are looked at, the rest passed over 16 at a time.
template <std::size_t N, typename Accept>
std::size_t LastSequence(std::string_view bytes, std::size_t from, std::size_t to, const std::array<char, N>& finals,
                         Accept accept) {
  AnsiParser p;
  std::size_t esc = std::string_view::npos;
  const auto carriedOut = [&](std::size_t i) {
    std::size_t open = i;
    while (open > from && kStateTable[kCsi][static_cast<uint8_t>(bytes[open - 1])].next == kCsi) --open;
    if (open < from + 2 || bytes[open - 1] != '[' || bytes[open - 2] != '\x1b') return false;
    if (ReadSequence(p, bytes, open - 2).final != static_cast<uint8_t>(bytes[i]) || !accept(p)) return false;
    esc = open - 2;
    return true;
  };
  const auto isFinal = [&](char b) { return std::ranges::find(finals, b) != finals.end(); };
  std::size_t i = to;
#if defined(__SSE2__)
  const __m128i open = _mm_set1_epi8('[');
  const __m128i topBits = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i lowest = _mm_set1_epi8(0x20);
  const auto load = [&](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at)); };
  // The final bytes in [at, at + 16) after a parameter, separator, private or intermediate
  // byte (0x20-0x3F) or the '[' itself.
  const auto candidates = [&](std::size_t at) {
    const __m128i v = load(at);
    __m128i isFinals = _mm_cmpeq_epi8(v, _mm_set1_epi8(finals[0]));
    for (std::size_t f = 1; f < N; ++f) isFinals = _mm_or_si128(isFinals, _mm_cmpeq_epi8(v, _mm_set1_epi8(finals[f])));
    const __m128i before = load(at - 1);
    const __m128i inSequence = _mm_cmpeq_epi8(_mm_and_si128(before, topBits), lowest);
    return _mm_and_si128(isFinals, _mm_or_si128(inSequence, _mm_cmpeq_epi8(before, open)));
  };
  for (; i >= from + 17; i -= 16) {
    // Text holds the final bytes as letters often, after a parameter byte seldom: 64 bytes a
    // step are passed over.
#if defined(TVOTE_X86_VECTORS)
    if (HaveAvx2()) i = PassOverAvx2(bytes.data(), from + 81, i, finals);
#endif
    while (i >= from + 81 && _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(candidates(i - 16), candidates(i - 32)),
                                                            _mm_or_si128(candidates(i - 48), candidates(i - 64)))) == 0) {
      i -= 64;
    }
    auto marks = static_cast<unsigned>(_mm_movemask_epi8(candidates(i - 16)));
    while (marks != 0) {
      const int last = std::bit_width(marks) - 1;
      if (carriedOut(i - 16 + last)) return esc;
      marks &= ~(1u << last);
    }
  }
#endif
  for (; i > from; --i) {
    if (isFinal(bytes[i - 1]) && carriedOut(i - 1)) return esc;
  }
  return std::string_view::npos;
}

bool ClearsTheScreen(const AnsiParser& p) { return RawParam(p, 0) == 2; }

// The last clear (ESC[2J or form feed) in [from, to), or npos.
std::size_t LastClear(std::string_view bytes, std::size_t from, std::size_t to) {
  const std::size_t feed = LastByte(bytes, '\f', from, to);
  const std::size_t clear = LastSequence(bytes, feed != std::string_view::npos ? feed : from, to, std::array{'J'},
                                         ClearsTheScreen);
  return clear != std::string_view::npos ? clear : feed;
}

// Where the walk can go on with the cells and the cursor's row left as they are (a clear), or
// with only the cursor put at the last row first.
struct Restart {
  std::size_t at = std::string_view::npos;
  bool atLastRow = false;
};

// The latest place from which the screen the write leaves owes nothing to the cells there,
// only to the attribute: the last clear (ESC[2J, form feed), or a CR with a screenful of line
// feeds after it and enough before it to bring the cursor to the last row, and only sequences
// keeping to the rows among them. The line ends are counted from the end back, then the
// sequences after the place found are searched for one that does not keep to the rows.
Restart LatestRestart(std::string_view bytes, std::size_t from) {
  constexpr std::size_t kNone = std::string_view::npos;
  int lineFeeds = 0;
  std::size_t lineStart = kNone;  // the last CR with a screenful of line feeds after it
  int feedsAfterStart = 0;
  Restart restart;
  std::size_t searchFrom = from;
  ScanMarksBackward(bytes, from, bytes.size(), [&](std::size_t i) {
    if (bytes[i] == '\f') {
      restart = {i, false};
    } else if (bytes[i] == '\n') {
      ++lineFeeds;
    } else if (lineStart == kNone && lineFeeds >= kRowsPassingTheScreen) {
      lineStart = i;
      feedsAfterStart = lineFeeds;
    }
    // With the line feeds of both sides after it, the row at the CR no longer counts.
    if (lineStart != kNone && (lineFeeds - feedsAfterStart >= kRowsToTheLastRow ||
                               feedsAfterStart >= kRowsPassingTheScreen + kRowsToTheLastRow)) {
      restart = {lineStart, true};
    }
    if (restart.at == kNone) return false;
    // No sequence runs over a line feed or a form feed.
    searchFrom = i;
    return true;
  });
  const std::size_t leaving = LastSequence(bytes, searchFrom, bytes.size(), kLeavingTheRows, [](const AnsiParser&) { return true; });
  if (leaving == kNone) return restart;
  AnsiParser p;
  if (ReadSequence(p, bytes, leaving).final == 'J' && ClearsTheScreen(p)) return {leaving, false};
  // Before a sequence that does not keep to the rows only a clear will do.
  return {LastClear(bytes, from, leaving), false};
}

// How many sequences back from a restart are read one by one before a search of its own.
constexpr std::size_t kSequencesReadBack = 64;
// Sequences this far apart on the average are read in turn however many they are.
constexpr std::size_t kSparseSequenceGap = 64;

// Just after the last ESC[s (save the cursor) in [from, to), or npos: the last sequences are
// read in turn, and where they are many the rest is searched for the final byte.
std::size_t LastSave(std::string_view bytes, std::size_t from, std::size_t to) {
  AnsiParser p;
  std::size_t esc = to;
  // Sequences far apart (clears between text) are found by their ESC, each in turn.
  for (std::size_t n = 0; n < kSequencesReadBack + (to - esc) / kSparseSequenceGap; ++n) {
    esc = LastByte(bytes, '\x1b', from, esc);
    if (esc == std::string_view::npos) return esc;
    if (const SequenceRead read = ReadSequence(p, bytes, esc); read.final == 's') return read.end;
  }
  const std::size_t save = LastSequence(bytes, from, esc, std::array{'s'}, [](const AnsiParser&) { return true; });
  return save != std::string_view::npos ? ReadSequence(p, bytes, save).end : save;
}

void TakeParams(AnsiParser& into, const AnsiParser& p) {
  into.params = p.params;
  into.paramCount = p.paramCount;
  into.private_ = p.private_;
}

// What the sequences whose ESC lies in [from, to), read from the ground state, leave in the
// attribute and the parameters record. The fold starts at the last SGR with a reset, which owes
// nothing to the attribute before it, when one is among the last sequences.
void FoldSequences(LocalScreen& s, std::string_view bytes, std::size_t from, std::size_t to) {
  AnsiParser p;
  std::size_t foldFrom = from;
  bool paramsTaken = false;
  bool sgrSeen = false;
  std::size_t esc = to;
  for (std::size_t n = 0; n < kSequencesReadBack + (to - esc) / kSparseSequenceGap; ++n) {
    esc = LastByte(bytes, '\x1b', from, esc);
    // Every sequence has been read: with no SGR among them the attribute stays.
    if (esc == std::string_view::npos) {
      if (!sgrSeen) return;
      break;
    }
    const SequenceRead read = ReadSequence(p, bytes, esc);
    if (read.csi && !paramsTaken) {
      TakeParams(s.parser, p);
      paramsTaken = true;
    }
    sgrSeen = sgrSeen || read.final == 'm';
    if (read.final == 'm' && SgrResets(p)) {
      foldFrom = esc;
      break;
    }
  }
  uint8_t attr = s.attr;
  for (std::size_t at = foldFrom; at < to;) {
    const void* const found = std::memchr(bytes.data() + at, '\x1b', to - at);
    if (found == nullptr) break;
    const SequenceRead read = ReadSequence(p, bytes, static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()));
    if (read.final == 'm') ApplySgrParams(attr, p);
    if (read.csi && !paramsTaken) TakeParams(s.parser, p);
    at = read.end;
  }
  s.attr = attr;
}

// In shorter writes the walk's own passes over plain stretches do about as well.
constexpr std::size_t kRestartSearchMin = 32 * 1024;

// Writes from the latest restart of the write on, if there is one: what comes before it is
// walked only up to its last cursor save and otherwise folded into the attribute and the
// parameters record. Returns where the walk goes on.
std::size_t PassToRestart(RingScreen& r, std::string_view bytes, std::size_t from, CursorSaves saves) {
  const Restart restart = LatestRestart(bytes, from);
  if (restart.at == std::string_view::npos) return from;
  // Every sequence before the restart ends there; with none, nothing before it stays.
  if (const std::size_t lastEsc = LastByte(bytes, '\x1b', from, restart.at); lastEsc != std::string_view::npos) {
    std::size_t skipFrom = from;
    const std::size_t save = saves == CursorSaves::Maybe ? LastSave(bytes, from, lastEsc + 1) : std::string_view::npos;
    if (save != std::string_view::npos) skipFrom = Walk(r, bytes.substr(0, save), from);
    FoldSequences(r.s, bytes, skipFrom, restart.at);
  }
  // The cells and the column left before it are as good as any: the clear or the line ends
  // read from there on leave none of them.
  if (restart.atLastRow) r.s.cursorRow = kScreenRows;
  return restart.at;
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

std::size_t PlainRestart(std::string_view bytes) {
  // From row 1, the line feeds to the last row and then a screenful more.
  return RestartPoint(bytes, 0, bytes.size(), kRowsToTheLastRow + kRowsPassingTheScreen);
}

namespace {

// The parser's states from `state` over the bytes from `at` on until it reaches the ground state
// or the bytes end; returns where it stopped. `saves` becomes Maybe if a cursor save is carried out.
std::size_t StatesUntilGround(int& state, std::string_view bytes, std::size_t at, CursorSaves& saves) {
  while (at < bytes.size() && state != kGround) {
    const auto b = static_cast<uint8_t>(bytes[at]);
    const Transition t = kStateTable[state][b];
    if (t.action == Action::Dispatch && kCsiTable[b] == SaveCursor) saves = CursorSaves::Maybe;
    // A byte that abandons a sequence is read again in the ground state.
    if (t.action != Action::AbandonEscape && t.action != Action::AbandonCsi) ++at;
    state = t.next;
  }
  return at;
}

}  // namespace

bool SequenceOpenAfter(int& state, std::string_view bytes) {
  // Every ESC starts a sequence whatever came before it: the state at the end is the one the
  // last ESC and the bytes after it leave.
  std::size_t at = 0;
  if (const void* const esc = memrchr(bytes.data(), '\x1b', bytes.size())) {
    at = static_cast<std::size_t>(static_cast<const char*>(esc) - bytes.data()) + 1;
    state = kEscape;
  }
  // Only an ESC leaves the ground state, and none comes after `at`.
  CursorSaves saves = CursorSaves::None;
  StatesUntilGround(state, bytes, at, saves);
  return state != kGround;
}

std::optional<SequencesRead> ReadFewSequences(std::string_view bytes, std::size_t firstEscape, int most) {
  SequencesRead read;
  for (std::size_t at = firstEscape, n = 0; at < bytes.size(); ++n) {
    if (n == static_cast<std::size_t>(most)) return std::nullopt;
    int state = kEscape;
    at = StatesUntilGround(state, bytes, at + 1, read.saves);
    read.state = state;
    const void* const next = std::memchr(bytes.data() + at, '\x1b', bytes.size() - at);
    if (state != kGround || next == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(next) - bytes.data());
  }
  return read;
}

void ConsoleWrite(LocalScreen& screen, std::string_view bytes, CursorSaves saves) {
  RingScreen ring{screen};
  std::size_t at = 0;
  while (at < bytes.size() && screen.parser.state != kGround) at = SequenceWalk(ring, bytes, at);
  // A write with no ESC at all has its rows passed over by the walk, which knows the cursor.
  if (bytes.size() - at >= kRestartSearchMin && std::memchr(bytes.data() + at, '\x1b', bytes.size() - at) != nullptr) {
    at = PassToRestart(ring, bytes, at, saves);
  }
  Walk(ring, bytes, at);
  UnrollRing(ring);
}
