/*
 * Shows a text file to the caller and, with Snoop on, on the local console, replacing control
 * codes on the way. ShowFile reads the file line by line, ShowLine walks a line and builds a text
 * for each position, and SendShownText passes that text on one byte at a time. The names, times
 * and settings put in for codes come from the shared Session, so the same file reads differently
 * for each caller. The Ctrl-K helpers move ShowLine's position by reference and leave it on the
 * last character they used, because the loop itself steps on.
 */
#include "support/show_file_reference.h"

#include <string>

#include "door/comm/fossil.h"
#include "door/comm/input.h"
#include "door/comm/output.h"
#include "door/screen/show_file.h"
#include "door/screen/status_line.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "door/session/dorinfo.h"
#include "door/session/kit_parts.h"
#include "platform/console/local_console.h"
#include "platform/files/dos_file.h"
#include "platform/run/clock.h"
#include "util/control_codes.h"
#include "util/limited_text.h"
#include "util/showable_text.h"
#include "util/text_helpers.h"

namespace reference {
namespace {

constexpr char kCtrlA = 1;
constexpr char kCtrlB = 2;
constexpr char kCtrlE = 5;
constexpr char kCtrlF = 6;
constexpr char kCtrlL = 12;
constexpr char kCtrlW = 23;
constexpr std::size_t kOutputTextMax = 80;
constexpr int kCtrlWPauseMs = 1000;
constexpr int kLastTextRow = 23;  // rows 24 and 25 hold the status line
constexpr std::string_view kNotAvailable = "N/A";
constexpr std::string_view kLineEnd = "\r\n";

// One character to the caller and, when the sysop watches, to the local screen above the status
// line.
void SendShownByte(char c) {
  if (!Session.LocalMode) SendByte(static_cast<uint8_t>(c));
  if (!Session.Snoop) return;
  LocalConsole& console = Parts().Console;
  LocalWrite(console, std::string_view(&c, 1));
  // Checked after each byte, because a line end or a full row can carry the cursor into row 24. It
  // goes back to row 23 in the column it had reached.
  if (Session.StatusLine && LocalWhereY(console) > kLastTextRow) {
    GuardStatusLine();
    LocalGotoXY(console, LocalWhereX(console), kLastTextRow);
  }
}

void SendShownText(std::string_view text) {
  for (char c : text) SendShownByte(c);
}

std::string YesNoAnsi() { return Session.AnsiGraphics == 1 ? "YES" : "NO"; }

std::string CtrlFText(char letter) {
  switch (letter) {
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

// An empty result means the number is unknown; the caller then shows the digits themselves.
std::string_view LanguageText(std::string_view number) {
  if (number == "497") return "***MESSAGE*** from";
  if (number == "496") return "on node";
  if (number == "258") return "Press (RETURN) to continue:";
  return {};
}

// The Ctrl-K code whose letter is at pos; moves pos to the code's last character.
std::string CtrlKText(const std::string& line, std::size_t& pos) {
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
      // Only the part before the first blank is shown: "2400 BAUD" would give "2400", and a text
      // without a blank gives nothing.
      std::string_view baud = Session.BaudText;
      std::size_t blank = baud.find(' ');
      return blank == std::string_view::npos ? "" : std::string(baud.substr(0, blank));
    }
    case 'W':
      return Session.FirstName.str();
    case 'X':
      return YesNoAnsi();
    case '[': {
      // A code cut short by the line end keeps the current colour.
      std::string code = line.substr(pos + 1, 2);
      if (code.size() == 2) SetColourCode(code);
      // Moves by what was really there, 0 to 2 characters, so pos stays inside the line.
      pos += code.size();
      return "";
    }
    case ']': {
      // An unknown or cut-short number shows its digits once and skips them.
      std::string number = line.substr(pos + 1, 3);
      std::string_view text = LanguageText(number);
      pos += number.size();
      return text.empty() ? number : std::string(text);
    }
    default:
      return std::string(kNotAvailable);
  }
}

// Advances to the letter of a Ctrl-F or Ctrl-K; false when the line ends first.
bool AdvanceToLetter(const std::string& line, std::size_t& pos) {
  // On false pos still points at the code itself, and the caller keeps its "N/A".
  if (pos + 1 >= line.size()) return false;
  ++pos;
  return true;
}

void WaitForEnter() {
  while (GetKey() != kCr) {
  }
}

// The tests run in sequence without else, and their order matters. Those on c see the character
// the step began with, while those on line[pos] see where the codes before them have moved to:
// Ctrl-F followed by Ctrl-K first takes the Ctrl-K as its letter, then handles it as a code.
void ShowLine(const std::string& line) {
  for (std::size_t pos = 0; pos < line.size(); ++pos) {
    std::string text(1, line[pos]);
    char c = line[pos];
    if (c == kCtrlA) {
      WaitForEnter();
      text.clear();
    }
    if (c >= kCtrlB && c <= kCtrlE) text.clear();
    if (c == kCtrlL) {
      ClearScreen();
      text.clear();
    }
    if (c == kCtrlW) {
      PauseMs(kCtrlWPauseMs);
      text.clear();
    }
    if (line[pos] == kCtrlF) {
      text = kNotAvailable;
      if (AdvanceToLetter(line, pos)) text = CtrlFText(line[pos]);
    }
    if (line[pos] == kCtrlK) {
      text = kNotAvailable;
      if (AdvanceToLetter(line, pos)) text = CtrlKText(line, pos);
    }
    // The comparison is made in upper case, so "[2j" clears too. Adding 3 leaves pos on the final
    // letter.
    if (line[pos] == kEsc && UpperText(line.substr(pos + 1, 3)) == "[2J") {
      ClearScreen();
      text.clear();
      pos += 3;
    }
    if (line[pos] == kCtrlW) {
      PauseMs(kCtrlWPauseMs);
      text.clear();
    }
    // Tested after the codes have moved pos, so a line that ends in a code still gets its line
    // end.
    if (pos + 1 == line.size()) text += kLineEnd;
    SendShownText(CutText(text, kOutputTextMax));
  }
}

}  // namespace

void ShowFile(std::string_view fileName) {
  if (Session.StatusLine) ShowStatusLine();
  std::string upperName = UpperText(fileName);
  TextFile file;
  if (OpenTextFile(file, upperName, LineRule::ScreenLineEnd) != kDosOk) {
    SendText(0, 1, 0, "ShowFile Error: missing file: ");
    SendLine(0, 5, 0, upperName);
    return;
  }
  std::string line;
  while (ReadTextLine(file, line)) {
    // ShowLine adds the line end at the last character, which an empty line does not have.
    if (line.empty()) {
      SendShownText(kLineEnd);
    } else {
      ShowLine(line);
    }
  }
  CloseTextFile(file);
  if (Session.StatusLine) ShowStatusLine();
}

}  // namespace reference
