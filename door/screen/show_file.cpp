#include "door/screen/show_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "door/comm/fossil.h"
#include "door/comm/input.h"
#include "door/comm/output.h"
#include "door/screen/plain_lines.h"
#include "door/screen/screen_codes.h"
#include "door/screen/screen_lines.h"
#include "door/screen/status_line.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "door/session/dorinfo.h"
#include "door/session/kit_parts.h"
#include "door/session/session_poll.h"
#include "platform/run/clock.h"
#include "platform/files/dos_file.h"
#include "platform/console/local_console.h"
#include "util/code_scanner.h"
#include "util/limited_text.h"
#include "util/showable_text.h"
#include "util/text_helpers.h"
#include "util/control_codes.h"

namespace {

constexpr std::size_t kOutputTextMax = 80;
constexpr int kCtrlWPauseMs = 1000;
constexpr std::string_view kNotAvailable = "N/A";
constexpr std::string_view kLineEnd = "\r\n";
// A block holds a whole stretch of plain lines.
constexpr std::size_t kReadBlockSize = kStretchLength;
// What codes show is gathered up to this much before it goes on: a write's worth for the
// caller's line, which sends a block its coding leaves as it is from here, not copied.
constexpr std::size_t kGatheredLength = 128 * 1024;

constexpr auto kLineEnds = MarkTable(std::string_view("\r\x1a"));

// The bytes that may move the local cursor off its row by themselves: the controls and ESC.
constexpr auto kControls = [] {
  ByteClasses<bool>::Table table{};
  for (int b = 0; b < 0x20; ++b) table[b] = true;
  return ByteClasses<bool>(table);
}();

// With the status line shown the cursor goes back above it after every byte that took it below.
// Glyphs go in pieces that end on the cursor's row, so the cursor can only leave the text rows
// on a piece's last byte; controls, sequences and a cursor already below go byte by byte.
void SnoopAboveStatusLine(std::string_view text) {
  LocalConsole& console = Parts().Console;
  while (!text.empty()) {
    std::size_t piece = 1;
    if (!SequenceOpen(ConsoleScreen(console)) && LocalWhereY(console) <= kLastTextRow) {
      const auto rowLeft = static_cast<std::size_t>(kScreenCols - LocalWhereX(console) + 1);
      piece = std::clamp<std::size_t>(FindMarked(kControls, text), 1, rowLeft);
    }
    LocalWrite(console, text.substr(0, piece));
    text.remove_prefix(piece);
    if (LocalWhereY(console) > kLastTextRow) {
      GuardStatusLine();
      LocalGotoXY(console, LocalWhereX(console), kLastTextRow);
    }
  }
}

// Text to the local screen, when the sysop watches: above the status line, or as it is.
void ShowLocally(std::string_view text) {
  if (!Session.Snoop || text.empty()) return;
  if (Session.StatusLine) {
    SnoopAboveStatusLine(text);
  } else {
    LocalWrite(Parts().Console, text);
  }
}

// Text to the caller and to the local screen.
void SendShownText(std::string_view text) {
  SendBlock(text);
  ShowLocally(text);
}

// A code's text (cut to the 80 characters a code shows) kept with room after it: 16 bytes can
// be read from any place in it, so it is put by moves of 16 whatever its length. Every text a
// code gives is one of these (or empty).
class CodeTextBytes {
 public:
  static constexpr std::size_t kStep = 16;

  constexpr CodeTextBytes() = default;
  constexpr explicit CodeTextBytes(std::string_view text) { Set(text); }
  constexpr void Set(std::string_view text) {
    size_ = static_cast<uint8_t>(std::min(text.size(), kOutputTextMax));
    std::copy_n(text.begin(), size_, bytes_.begin());
  }
  constexpr std::string_view View() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, (kOutputTextMax + kStep - 1) / kStep * kStep> bytes_{};
  uint8_t size_ = 0;
};

constexpr CodeTextBytes kNotAvailableText(kNotAvailable);
constexpr CodeTextBytes kYesText("YES");
constexpr CodeTextBytes kNoText("NO");
constexpr CodeTextBytes kZeroText("0");
constexpr CodeTextBytes kHiddenText("Hidden");
constexpr CodeTextBytes kEscText("\x1b");
constexpr CodeTextBytes kLineEndText(kLineEnd);

std::string_view YesNoAnsi() { return (Session.AnsiGraphics == 1 ? kYesText : kNoText).View(); }

// The time and date texts, read once for each block gathered: a block goes on within moments
// of its first byte, and every wait sends the block first, so a code shows the second of its
// block as it would show the second it came in.
struct ClockTexts {
  bool read = false;
  CodeTextBytes time;
  CodeTextBytes date;
};

unsigned char Letter(char c) { return static_cast<unsigned char>(c); }

// What each Ctrl-F and Ctrl-K letter shows, looked up by the letter rather than branched to.
// The caller's texts are made at the first code (nothing changes them while a screen is shown;
// the drop file's texts are the caller's own: their control bytes are shown, never sent), the
// time left again when its minutes change, the clock's once a block. A letter whose code reads
// on (a colour, a language number) or whose text is not made yet has none (a null view).
struct LetterTexts {
  bool made = false;
  CodeTextBytes userName;         // Ctrl-F A
  CodeTextBytes location;         // Ctrl-F B
  CodeTextBytes firstName;        // Ctrl-F W
  CodeTextBytes storedFirstName;  // Ctrl-K W
  CodeTextBytes baud;             // Ctrl-K R
  int16_t timeLeftOf = 0;
  CodeTextBytes timeLeft;         // Ctrl-K O
  ClockTexts clock;               // Ctrl-K I and J
  CodeTextBytes number;           // the digits of a Ctrl-K ] that names no text
  // Ctrl-F's letters, then Ctrl-K's: a code's text is one lookup, whichever code it is.
  std::array<std::string_view, 512> byCode{};
  std::string_view& CtrlF(char letter) { return byCode[Letter(letter)]; }
  std::string_view& CtrlK(char letter) { return byCode[256 + Letter(letter)]; }
};

void MakeTimeLeft(LetterTexts& texts) {
  texts.timeLeftOf = Session.TimeLeft;
  texts.timeLeft.Set(NumberText(Session.TimeLeft));
  texts.CtrlK('O') = texts.timeLeft.View();
}

void MakeLetterTexts(LetterTexts& texts) {
  texts.userName.Set(ShowableText(ProperCase(Session.UserName)));
  texts.location.Set(ShowableText(ProperCase(Session.Location)));
  texts.firstName.Set(ShowableText(ProperCase(Session.FirstName)));
  texts.storedFirstName.Set(ShowableText(Session.FirstName.str()));
  const std::string_view baud = Session.BaudText;
  const std::size_t blank = baud.find(' ');
  texts.baud.Set(blank == std::string_view::npos ? "" : ShowableText(baud.substr(0, blank)));
  texts.byCode.fill(kNotAvailableText.View());
  texts.CtrlF('A') = texts.userName.View();
  texts.CtrlF('B') = texts.location.View();
  texts.CtrlF('C') = kHiddenText.View();
  texts.CtrlF('W') = texts.firstName.View();
  texts.CtrlF('X') = YesNoAnsi();
  texts.CtrlK('L') = texts.CtrlK('N') = texts.CtrlK('P') = kZeroText.View();
  texts.CtrlK('R') = texts.baud.View();
  texts.CtrlK('W') = texts.storedFirstName.View();
  texts.CtrlK('X') = YesNoAnsi();
  texts.CtrlK('I') = texts.CtrlK('J') = texts.CtrlK('[') = texts.CtrlK(']') = {};
  MakeTimeLeft(texts);
  texts.made = true;
}

// Asked at every code: the texts as they are now, made where they are not.
[[gnu::always_inline]] inline const LetterTexts& MadeLetterTexts(LetterTexts& texts) {
  if (!texts.made) [[unlikely]] {
    MakeLetterTexts(texts);
  } else if (Session.TimeLeft != texts.timeLeftOf) [[unlikely]] {
    MakeTimeLeft(texts);
  }
  return texts;
}

std::string_view ClockText(LetterTexts& texts, char letter) {
  ClockTexts& clock = texts.clock;
  if (!clock.read) {
    clock.time.Set(TimeText());
    clock.date.Set(DateText());
    clock.read = true;
    texts.CtrlK('I') = clock.time.View();
    texts.CtrlK('J') = clock.date.View();
  }
  return (letter == 'I' ? clock.time : clock.date).View();
}

void ForgetClock(LetterTexts& texts) {
  texts.clock.read = false;
  texts.CtrlK('I') = texts.CtrlK('J') = {};
}

// A copy of `size` bytes, fixed-size moves: a variable memcpy of a few bytes is a library call
// or a string instruction, each slower than the copy itself.
template <std::size_t kWidth>
[[gnu::always_inline]] inline void MoveBytes(char* to, const char* from) {
  char bytes[kWidth];
  std::memcpy(bytes, from, kWidth);
  std::memcpy(to, bytes, kWidth);
}

[[gnu::always_inline]] inline void CopyShort(char* to, const char* from, std::size_t size) {
  constexpr std::size_t kLongCopy = 96;
  if (size >= 16) {
    if (size > kLongCopy) [[unlikely]] {
      std::memcpy(to, from, size);
      return;
    }
    // Steps of 16, the last one ending on the last byte (overlapping the one before).
    for (std::size_t at = 0; at + 16 < size; at += 16) MoveBytes<16>(to + at, from + at);
    MoveBytes<16>(to + size - 16, from + size - 16);
  } else if (size >= 8) {
    MoveBytes<8>(to, from);
    MoveBytes<8>(to + size - 8, from + size - 8);
  } else if (size >= 4) {
    MoveBytes<4>(to, from);
    MoveBytes<4>(to + size - 4, from + size - 4);
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

// The bytes gathered for the caller's line and the local screen. Codes put a few bytes each, so
// a put is one copy into room kept ahead, not a call into std::string.
class GatheredBytes {
 public:
  [[gnu::always_inline]] void Put(std::string_view text) {
    if (text.size() > capacity_ - size_) [[unlikely]] Grow(text.size());
    // A code that shows nothing may give a view of no bytes at all: nothing is read from it.
    CopyShort(bytes_.get() + size_, text.data(), text.size());
    size_ += text.size();
  }
  // `size` bytes of `from`, which can be read 16 bytes on: one move of 16, whatever the size.
  [[gnu::always_inline]] void PutPadded(const char* from, std::size_t size) {
    if (kPad > capacity_ - size_) [[unlikely]] Grow(kPad);
    MoveBytes<kPad>(bytes_.get() + size_, from);
    size_ += size;
  }
  // The bytes of `text` from `from` to `to`: most runs between codes are short and have 16
  // bytes of the line after their start.
  [[gnu::always_inline]] void PutRun(std::string_view text, std::size_t from, std::size_t to) {
    if (to - from <= kPad && from + kPad <= text.size()) {
      PutPadded(text.data() + from, to - from);
    } else {
      Put(text.substr(from, to - from));
    }
  }
  // A view of a CodeTextBytes.
  [[gnu::always_inline]] void PutText(std::string_view text) {
    constexpr std::size_t kStep = CodeTextBytes::kStep;
    if (kOutputTextMax + kStep > capacity_ - size_) [[unlikely]] Grow(kOutputTextMax + kStep);
    for (std::size_t at = 0; at < text.size(); at += kStep) MoveBytes<kStep>(bytes_.get() + size_ + at, text.data() + at);
    size_ += text.size();
  }
  static constexpr std::size_t kPad = 16;
  std::string_view View() const { return {bytes_.get(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }

 private:
  void Grow(std::size_t more) {
    const std::size_t capacity = std::max({kFirstCapacity, 2 * capacity_, size_ + more});
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);  // pages touched only as the block fills
    if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  }

  // A gathered block and the longest line's output (a code of two bytes shows up to 80).
  static constexpr std::size_t kFirstCapacity = kGatheredLength + (kMaxTextLength + 1) * kOutputTextMax / 2;
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// What a screen shows, gathered: the caller's line and the local screen get it in large blocks.
// It goes on before anything that must find it gone (a wait, a poll that acts, a colour written
// where the block would not be), when it is large, and at the end; before a clear's local colour
// only the local screen takes it.
struct ShownOutput {
  GatheredBytes block;
  std::size_t shownLocally = 0;  // how much of the block the local screen has had already
  LetterTexts letters;
};

void Flush(ShownOutput& shown) {
  if (!shown.block.empty()) {
    SendBlock(shown.block.View());
    ShowLocally(shown.block.View().substr(shown.shownLocally));
    shown.block.clear();
  }
  shown.shownLocally = 0;
  // Sending may wait for the line: the next block reads the clock afresh.
  ForgetClock(shown.letters);
}

void FlushWhenLarge(ShownOutput& shown) {
  if (shown.block.size() >= kGatheredLength) Flush(shown);
}

// Text that goes on as it is: joined to what waits, or on its own when nothing does or when it
// would make the block large (then after the block, not copied into it).
void ShowText(ShownOutput& shown, std::string_view text) {
  if (shown.block.empty() || shown.block.size() + text.size() >= kGatheredLength) {
    Flush(shown);
    SendShownText(text);
  } else {
    shown.block.Put(text);
  }
}

// SetColour with the current colour. Its sequence joins the block where the block's local write
// is SetColour's own: the sysop watching and no status line to keep the cursor off.
void ShowCurrentColour(ShownOutput& shown) {
  if (Session.AnsiGraphics != 1) return;
  if (Session.Snoop && !Session.StatusLine) {
    const colour_sequences::ColourBytes& colour = ColourBytesOf(Session.CurBack, Session.CurFore, Session.CurBlink);
    static_assert(sizeof colour.bytes >= GatheredBytes::kPad);
    shown.block.PutPadded(colour.bytes.data(), colour.size);
    return;
  }
  Flush(shown);
  SetColour(Session.CurBack, Session.CurFore, Session.CurBlink);
}

// ClearScreen. The ANSI clear of a screen the sysop watches without the status line joins the
// block, and the polls ClearScreen makes around its two sequences are taken once, before them.
// When that poll acts on nothing, the caller's line need not have what waits yet: only the
// local screen takes it, before its colour changes.
void ShowClear(ShownOutput& shown) {
  if (Session.AnsiGraphics == 0 || Session.StatusLine || !Session.Snoop) {
    Flush(shown);
    ClearScreen();
    return;
  }
  if (PollSessionQuietly()) {
    ShowLocally(shown.block.View().substr(shown.shownLocally));
    shown.shownLocally = shown.block.size();
    LocalSetTextAttr(Parts().Console, kGreyOnBlack);
  } else {
    Flush(shown);
    LocalSetTextAttr(Parts().Console, kGreyOnBlack);
    PollSession();
  }
  constexpr uint8_t kClearBack = 0;
  constexpr uint8_t kClearFore = 15;
  constexpr uint8_t kClearBlink = 0;
  if (Session.CurBack != kClearBack || Session.CurFore != kClearFore ||
      Session.CurBlink != kClearBlink) {
    Session.CurBack = kClearBack;
    Session.CurFore = kClearFore;
    Session.CurBlink = kClearBlink;
    ShowCurrentColour(shown);
  }
  shown.block.Put(kAnsiClear);
}

constexpr CodeTextBytes kMessageFromText("***MESSAGE*** from");
constexpr CodeTextBytes kOnNodeText("on node");
constexpr CodeTextBytes kPressReturnText("Press (RETURN) to continue:");

std::string_view LanguageText(std::string_view number) {
  if (number == "497") return kMessageFromText.View();
  if (number == "496") return kOnNodeText.View();
  if (number == "258") return kPressReturnText.View();
  return {};
}

constexpr uint8_t kNoDigit = 0xFF;
constexpr uint8_t kBlinkingBackground = 8;

// Only upper-case digits count.
constexpr auto kHexDigits = [] {
  std::array<uint8_t, 256> digits{};
  digits.fill(kNoDigit);
  for (int d = 0; d < 10; ++d) digits['0' + d] = static_cast<uint8_t>(d);
  for (int d = 0; d < 6; ++d) digits['A' + d] = static_cast<uint8_t>(10 + d);
  return digits;
}();

uint8_t HexDigit(char c) { return kHexDigits[static_cast<unsigned char>(c)]; }

// The current colour from a colour code: two hexadecimal digits, background then foreground.
void TakeColourCode(std::string_view code) {
  uint8_t back = code.size() > 0 ? HexDigit(code[0]) : kNoDigit;
  uint8_t fore = code.size() > 1 ? HexDigit(code[1]) : kNoDigit;
  // A character that is no colour digit keeps that half of the current colour.
  if (back != kNoDigit) {
    Session.CurBlink = back >= kBlinkingBackground ? 1 : 0;
    Session.CurBack = back >= kBlinkingBackground ? back - kBlinkingBackground : back;
  }
  if (fore != kNoDigit) Session.CurFore = fore;
}

// The Ctrl-K code whose letter is at pos and has no text of its own yet; moves pos to the
// code's last character.
std::string_view CtrlKText(ShownOutput& shown, std::string_view line, std::size_t& pos) {
  switch (line[pos]) {
    case 'I':
    case 'J':
      return ClockText(shown.letters, line[pos]);
    case '[': {
      // A code cut short by the line end keeps the current colour.
      std::string_view code = line.substr(pos + 1, 2);
      if (code.size() == 2) {
        TakeColourCode(code);
        ShowCurrentColour(shown);
      }
      pos += code.size();
      return {};
    }
    case ']': {
      // An unknown or cut-short number shows its digits once and skips them.
      std::string_view number = line.substr(pos + 1, 3);
      std::string_view text = LanguageText(number);
      pos += number.size();
      if (!text.empty()) return text;
      shown.letters.number.Set(number);
      return shown.letters.number.View();
    }
    default:
      return kNotAvailableText.View();  // not reached: every other letter has its text
  }
}

// Advances to the letter of a Ctrl-F or Ctrl-K; false when the line ends first.
bool AdvanceToLetter(std::string_view line, std::size_t& pos) {
  if (pos + 1 >= line.size()) return false;
  ++pos;
  return true;
}

void WaitForEnter(ShownOutput& shown) {
  Flush(shown);
  while (GetKey() != kCr) {
  }
}

void WaitOnce(ShownOutput& shown) {
  Flush(shown);
  LetOutputLeave();
  PauseMs(kCtrlWPauseMs);
}

// The ANSI clear, in any case, at pos clears the screen and moves pos to its last character.
bool ClearedByEscape(ShownOutput& shown, std::string_view line, std::size_t& pos) {
  if (!IsAnsiClear(line.substr(pos))) return false;
  ShowClear(shown);
  pos += kAnsiClear.size() - 1;
  return true;
}

// The byte a code ended on may be ESC or Ctrl-W, and then still acts as one: the screen clear
// or the wait takes the code's text away.
std::string_view AfterLetter(ShownOutput& shown, std::string_view line, std::size_t& pos,
                             std::string_view text) {
  const ScreenCode last = ByteClass(kScreenCodes, line[pos]);
  if (last == ScreenCode::Escape && ClearedByEscape(shown, line, pos)) return {};
  if (last == ScreenCode::Wait) {
    WaitOnce(shown);
    return {};
  }
  return text;
}

// A Ctrl-F or Ctrl-K code: its letter's text from the table. A Ctrl-K as a Ctrl-F's letter
// starts a Ctrl-K code of its own.
std::string_view LetterCodeText(ShownOutput& shown, bool ctrlK, std::string_view line, std::size_t& pos) {
  if (!AdvanceToLetter(line, pos)) return kNotAvailableText.View();
  if (line[pos] == kCtrlK && !ctrlK) [[unlikely]] {
    if (!AdvanceToLetter(line, pos)) return kNotAvailableText.View();
    ctrlK = true;
  }
  const LetterTexts& texts = MadeLetterTexts(shown.letters);
  std::string_view text = texts.byCode[(ctrlK ? 256 : 0) + Letter(line[pos])];
  if (text.data() == nullptr) text = CtrlKText(shown, line, pos);
  if (ByteClass(kScreenCodes, line[pos]) == ScreenCode::Plain) return text;
  return AfterLetter(shown, line, pos, text);
}

// Acts on the code at pos and gives the text it shows; pos ends on the code's last character.
std::string_view CodeText(ShownOutput& shown, ScreenCode code, std::string_view line,
                          std::size_t& pos) {
  // Nearly every code has a letter: it is told apart from the rest before any branch on which.
  if (code == ScreenCode::CtrlF || code == ScreenCode::CtrlK) {
    return LetterCodeText(shown, code == ScreenCode::CtrlK, line, pos);
  }
  switch (code) {
    case ScreenCode::WaitForEnter:
      WaitForEnter(shown);
      return {};
    case ScreenCode::Clear:
      ShowClear(shown);
      return {};
    case ScreenCode::Wait:  // 1000 ms, twice
      WaitOnce(shown);
      WaitOnce(shown);
      return {};
    case ScreenCode::Escape:
      return ClearedByEscape(shown, line, pos) ? std::string_view() : kEscText.View();
    case ScreenCode::CtrlF:
    case ScreenCode::CtrlK:
    case ScreenCode::Nothing:
    case ScreenCode::Plain:
      break;
  }
  return {};
}

// One line of the file: plain runs as they are, each code as its text cut to 80 characters, the
// line end joined to what the last character shows and cut with it.
void ShowLine(ShownOutput& shown, std::string_view line) {
  std::size_t next = 0;  // the first byte no code has taken and no run has shown
  ForEachMarked(kScreenCodes, line, [&shown, line, &next](std::size_t at) {
    if (at < next) return true;  // a byte the code before took as its letter or digits
    shown.block.PutRun(line, next, at);
    std::size_t pos = at;
    const std::string_view text = CodeText(shown, ByteClass(kScreenCodes, line[at]), line, pos);
    shown.block.PutText(text);
    if (pos + 1 == line.size()) shown.block.PutText(kLineEndText.View().substr(0, kOutputTextMax - text.size()));
    next = pos + 1;
    return true;
  });
  // A line that ends in a code has its line end already.
  if (next < line.size() || line.empty()) {
    shown.block.Put(line.substr(next));
    shown.block.Put(kLineEnd);
  }
}

// The length of the first line of `block` with its line end (CR, CR LF or Ctrl-Z), or the
// whole block when the line goes on in the next one.
std::size_t LineWithEnd(std::string_view block) {
  const std::size_t end = FindMarked(kLineEnds, block);
  if (end == block.size()) return end;
  const bool crLf = block[end] == kCr && end + 1 < block.size() && block[end + 1] == kLf;
  return end + (crLf ? 2 : 1);
}

// A block of the text: stretches of plain lines go on whole, every other line through ShowLine.
void ShowBlock(ScreenLines& lines, ShownOutput& shown, std::string_view block) {
  const auto showLine = [&shown](std::string_view line) { ShowLine(shown, line); };
  while (!block.empty() && !lines.ended) {
    if (lines.carry.empty() && !lines.afterCr) {
      if (const std::size_t plain = PlainLines(block); plain > 0) {
        ShowText(shown, block.substr(0, plain));
        block.remove_prefix(plain);
        continue;
      }
      // A line whose CR and the byte after it are in this block is shown from the block.
      if (const std::size_t end = FindMarked(kLineEnds, block); end + 1 < block.size() && block[end] == kCr) {
        // A clear that starts a line no longer than a line may be: the rest of the line shows as
        // it would after the clear, so it is read as the start of the next.
        if (end <= kMaxTextLength && IsAnsiClear(block)) {
          ShowClear(shown);
          block.remove_prefix(kAnsiClear.size());
          continue;
        }
        ShowLine(shown, block.substr(0, std::min(end, kMaxTextLength)));
        block.remove_prefix(end + (block[end + 1] == kLf ? 2 : 1));
        FlushWhenLarge(shown);
        continue;
      }
    }
    const std::size_t line = LineWithEnd(block);
    FeedScreenText(lines, block.substr(0, line), showLine);
    block.remove_prefix(line);
    FlushWhenLarge(shown);
  }
}

// The text's last line, and what waits of the output.
void FinishShown(ScreenLines& lines, ShownOutput& shown) {
  FinishScreenText(lines, [&shown](std::string_view line) { ShowLine(shown, line); });
  Flush(shown);
}

}  // namespace

void SetColourCode(std::string_view code) {
  TakeColourCode(code);
  SetColour(Session.CurBack, Session.CurFore, Session.CurBlink);
}

void ShowScreenText(std::string_view text) {
  if (Session.StatusLine) ShowStatusLine();
  ScreenLines lines;
  ShownOutput shown;
  ShowBlock(lines, shown, text);
  FinishShown(lines, shown);
  if (Session.StatusLine) ShowStatusLine();
}

void ShowFile(std::string_view fileName) {
  if (Session.StatusLine) ShowStatusLine();
  std::string upperName = UpperText(fileName);
  TextFile file;
  if (OpenTextFile(file, upperName) != kDosOk) {
    SendText(0, 1, 0, "ShowFile Error: missing file: ");
    SendLine(0, 5, 0, upperName);
    return;
  }
  ScreenLines lines;
  ShownOutput shown;
  std::string block(kReadBlockSize, '\0');
  while (!lines.ended) {
    const std::size_t got = ReadTextBlock(file, block);
    if (got == 0) break;
    ShowBlock(lines, shown, std::string_view(block.data(), got));
  }
  FinishShown(lines, shown);
  CloseTextFile(file);
  if (Session.StatusLine) ShowStatusLine();
}
