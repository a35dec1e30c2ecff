#include "door/screen/show_file.h"

#include <algorithm>
#include <string>
#include <utility>

#include "door/comm/fossil.h"
#include "door/comm/input.h"
#include "door/comm/output.h"
#include "door/screen/screen_lines.h"
#include "door/screen/status_line.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "door/session/dorinfo.h"
#include "door/session/kit_parts.h"
#include "platform/run/clock.h"
#include "platform/files/dos_file.h"
#include "platform/console/local_console.h"
#include "util/code_scanner.h"
#include "util/limited_text.h"
#include "util/showable_text.h"
#include "util/text_helpers.h"
#include "util/control_codes.h"

namespace {

constexpr char kCtrlA = 1;
constexpr char kCtrlW = 23;
constexpr std::size_t kOutputTextMax = 80;
constexpr int kCtrlWPauseMs = 1000;
constexpr std::string_view kNotAvailable = "N/A";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kReadBlockSize = 64 * 1024;
// A stretch of plain lines ends with the first line that reaches this length: long enough that
// the local screen writes few of its rows (most scroll off), short enough that it keeps close
// behind the caller's line.
constexpr std::size_t kStretchLength = 16 * 1024;

enum class ScreenCode : uint8_t { Plain, WaitForEnter, Nothing, CtrlF, CtrlK, Clear, Wait, Escape };

// Ctrl-B to Ctrl-E show nothing; every byte not named here is sent as it is.
constexpr auto kScreenCodes = ClassTable<ScreenCode>({
    {kCtrlA, ScreenCode::WaitForEnter},
    {2, ScreenCode::Nothing},
    {3, ScreenCode::Nothing},
    {4, ScreenCode::Nothing},
    {5, ScreenCode::Nothing},
    {kCtrlF, ScreenCode::CtrlF},
    {kCtrlK, ScreenCode::CtrlK},
    {kFf, ScreenCode::Clear},
    {kCtrlW, ScreenCode::Wait},
    {kEsc, ScreenCode::Escape},
});

// The bytes a plain line does not hold: the screen codes, its line end and Ctrl-Z.
constexpr auto kPlainLineEnds = [] {
  ByteClasses<bool>::Table table{};
  for (int b = 0; b < 256; ++b) table[b] = ByteClass(kScreenCodes, static_cast<char>(b)) != ScreenCode::Plain;
  table[static_cast<unsigned char>(kCr)] = true;
  table[static_cast<unsigned char>(kCtrlZ)] = true;
  return ByteClasses<bool>(table);
}();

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

// Text to the caller and, when the sysop watches, to the local screen above the status line.
void SendShownText(std::string_view text) {
  SendBlock(text);
  if (!Session.Snoop) return;
  if (Session.StatusLine) {
    SnoopAboveStatusLine(text);
  } else {
    LocalWrite(Parts().Console, text);
  }
}

std::string YesNoAnsi() { return Session.AnsiGraphics == 1 ? "YES" : "NO"; }

std::string CtrlFText(char letter) {
  switch (letter) {
    // The drop file's texts are the caller's own: their control bytes are shown, never sent.
    case 'A':
      return ShowableText(ProperCase(Session.UserName));
    case 'B':
      return ShowableText(ProperCase(Session.Location));
    case 'C':
      return "Hidden";
    case 'W':
      return ShowableText(ProperCase(Session.FirstName));
    case 'X':
      return YesNoAnsi();
    default:
      return std::string(kNotAvailable);
  }
}

std::string_view LanguageText(std::string_view number) {
  if (number == "497") return "***MESSAGE*** from";
  if (number == "496") return "on node";
  if (number == "258") return "Press (RETURN) to continue:";
  return {};
}

// The Ctrl-K code whose letter is at pos; moves pos to the code's last character.
std::string CtrlKText(std::string_view line, std::size_t& pos) {
  switch (line[pos]) {
    case 'I':
      return TimeText();
    case 'J':
      return DateText();
    case 'L':
    case 'N':
    case 'P':
      return "0";
    case 'O':
      return NumberText(Session.TimeLeft);
    case 'R': {
      std::string_view baud = Session.BaudText;
      std::size_t blank = baud.find(' ');
      return blank == std::string_view::npos ? "" : ShowableText(baud.substr(0, blank));
    }
    case 'W':
      return ShowableText(Session.FirstName.str());
    case 'X':
      return YesNoAnsi();
    case '[': {
      // A code cut short by the line end keeps the current colour.
      std::string_view code = line.substr(pos + 1, 2);
      if (code.size() == 2) SetColourCode(code);
      pos += code.size();
      return "";
    }
    case ']': {
      // An unknown or cut-short number shows its digits once and skips them.
      std::string_view number = line.substr(pos + 1, 3);
      std::string_view text = LanguageText(number);
      pos += number.size();
      return std::string(text.empty() ? number : text);
    }
    default:
      return std::string(kNotAvailable);
  }
}

// Advances to the letter of a Ctrl-F or Ctrl-K; false when the line ends first.
bool AdvanceToLetter(std::string_view line, std::size_t& pos) {
  if (pos + 1 >= line.size()) return false;
  ++pos;
  return true;
}

void WaitForEnter() {
  while (GetKey() != kCr) {
  }
}

void WaitOnce() {
  LetOutputLeave();
  PauseMs(kCtrlWPauseMs);
}

// The ANSI clear, in any case, at the start of `from`.
bool IsAnsiClear(std::string_view from) {
  return UpperText(from.substr(0, kAnsiClear.size())) == kAnsiClear;
}

// The ANSI clear, in any case, at pos clears the screen and moves pos to its last character.
bool ClearedByEscape(std::string_view line, std::size_t& pos) {
  if (!IsAnsiClear(line.substr(pos))) return false;
  ClearScreen();
  pos += kAnsiClear.size() - 1;
  return true;
}

// The byte a code ended on may be ESC or Ctrl-W, and then still acts as one: the screen clear
// or the wait takes the code's text away.
std::string AfterLetter(std::string_view line, std::size_t& pos, std::string text) {
  const ScreenCode last = ByteClass(kScreenCodes, line[pos]);
  if (last == ScreenCode::Escape && ClearedByEscape(line, pos)) return {};
  if (last == ScreenCode::Wait) {
    WaitOnce();
    return {};
  }
  return text;
}

// Acts on the code at pos and gives the text it shows; pos ends on the code's last character.
std::string CodeText(ScreenCode code, std::string_view line, std::size_t& pos) {
  switch (code) {
    case ScreenCode::WaitForEnter:
      WaitForEnter();
      return {};
    case ScreenCode::Clear:
      ClearScreen();
      return {};
    case ScreenCode::Wait:  // 1000 ms, twice
      WaitOnce();
      WaitOnce();
      return {};
    case ScreenCode::Escape:
      return ClearedByEscape(line, pos) ? std::string() : std::string(1, kEsc);
    case ScreenCode::CtrlF:
      if (!AdvanceToLetter(line, pos)) return std::string(kNotAvailable);
      if (line[pos] != kCtrlK) return AfterLetter(line, pos, CtrlFText(line[pos]));
      [[fallthrough]];  // a Ctrl-K as the letter starts a Ctrl-K code of its own
    case ScreenCode::CtrlK: {
      if (!AdvanceToLetter(line, pos)) return std::string(kNotAvailable);
      std::string text = CtrlKText(line, pos);
      return AfterLetter(line, pos, std::move(text));
    }
    case ScreenCode::Nothing:
    case ScreenCode::Plain:
      break;
  }
  return {};
}

// One line of the file: plain runs go on whole, each code as its text; CR LF ends the line.
void ShowLine(std::string_view line) {
  if (line.empty()) {
    SendShownText(kLineEnd);
    return;
  }
  const char* const lineEnd = line.data() + line.size();
  ScanCodes(
      kScreenCodes, line,
      [lineEnd](std::string_view run) {
        if (run.data() + run.size() != lineEnd) {
          SendShownText(run);
          return;
        }
        // The line's last run and its line end go on as one block.
        std::string last(run);
        last += kLineEnd;
        SendShownText(last);
      },
      [line](ScreenCode code, std::string_view from) {
        std::size_t pos = line.size() - from.size();
        std::string text = CodeText(code, line, pos);
        if (pos + 1 == line.size()) text += kLineEnd;
        SendShownText(CutText(text, kOutputTextMax));
        return line.substr(pos + 1);
      });
}

// The longest start of `text` made of whole lines that show as they are: no screen code (an ESC
// that starts no clear is none), at most a line's 255 characters, each ended by CR LF. What such
// lines show is their own bytes, so they go on as one run.
std::size_t PlainLines(std::string_view text) {
  std::size_t done = 0;  // the end of the last whole plain line
  std::size_t at = 0;
  while (done < kStretchLength) {
    at += FindMarked(kPlainLineEnds, text.substr(at));
    if (at - done > kMaxTextLength || at == text.size()) break;
    if (text[at] == kEsc && !IsAnsiClear(text.substr(at))) {
      ++at;
      continue;
    }
    if (text[at] != kCr || at + 1 == text.size() || text[at + 1] != kLf) break;
    at += 2;
    done = at;
  }
  return done;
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
void ShowBlock(ScreenLines& lines, std::string_view block) {
  while (!block.empty() && !lines.ended) {
    if (lines.carry.empty() && !lines.afterCr) {
      if (const std::size_t plain = PlainLines(block); plain > 0) {
        SendShownText(block.substr(0, plain));
        block.remove_prefix(plain);
        continue;
      }
    }
    const std::size_t line = LineWithEnd(block);
    FeedScreenText(lines, block.substr(0, line), ShowLine);
    block.remove_prefix(line);
  }
}

constexpr uint8_t kNoDigit = 0xFF;
constexpr uint8_t kBlinkingBackground = 8;

uint8_t HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return kNoDigit;
}

}  // namespace

void SetColourCode(std::string_view code) {
  uint8_t back = code.size() > 0 ? HexDigit(code[0]) : kNoDigit;
  uint8_t fore = code.size() > 1 ? HexDigit(code[1]) : kNoDigit;
  // A character that is no colour digit keeps that half of the current colour.
  if (back != kNoDigit) {
    Session.CurBlink = back >= kBlinkingBackground ? 1 : 0;
    Session.CurBack = back >= kBlinkingBackground ? back - kBlinkingBackground : back;
  }
  if (fore != kNoDigit) Session.CurFore = fore;
  SetColour(Session.CurBack, Session.CurFore, Session.CurBlink);
}

void ShowScreenText(std::string_view text) {
  if (Session.StatusLine) ShowStatusLine();
  ScreenLines lines;
  ShowBlock(lines, text);
  FinishScreenText(lines, ShowLine);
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
  std::string block(kReadBlockSize, '\0');
  while (!lines.ended) {
    const std::size_t got = ReadTextBlock(file, block);
    if (got == 0) break;
    ShowBlock(lines, std::string_view(block.data(), got));
  }
  FinishScreenText(lines, ShowLine);
  CloseTextFile(file);
  if (Session.StatusLine) ShowStatusLine();
}
