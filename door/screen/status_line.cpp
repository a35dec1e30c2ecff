#include "door/screen/status_line.h"

#include <string>
#include <string_view>

#include "door/screen/screen_manager.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "door/session/dorinfo.h"
#include "util/code_scanner.h"
#include "util/limited_text.h"
#include "util/text_helpers.h"

namespace {

constexpr uint8_t kStatusAttr = 0x70;  // black on light grey
constexpr int kTextCol = 2;
constexpr std::size_t kRowTextMax = 78;
constexpr int kNameRoom = 50;  // the page-1 name and location share this many columns
constexpr std::size_t kClockChars = 5;  // HH:MM

std::string PadRight(std::string_view text, std::size_t n) {
  std::string out = CutText(text, n);
  out.resize(n, ' ');
  return out;
}

// Padded with blanks to at least n characters; a number is never cut.
std::string PadTo(std::string text, std::size_t n) {
  if (text.size() < n) text.resize(n, ' ');
  return text;
}

std::string CharStr(char c, int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), c) : ""; }

std::string_view FirstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

struct TildeTexts {
  std::string timeLeft;  // ~R
  std::string security;  // ~S
  std::string clock;     // ~C
  std::string ansi;      // ~A
  std::string baud;      // ~B
};

TildeTexts BuildTildeTexts() {
  TildeTexts t;
  t.timeLeft = PadTo(NumberText(Session.TimeLeft) + " Min", 8);
  t.security = PadTo(NumberText(Session.Security), 5);
  t.clock = CutText(TimeText(), kClockChars);
  t.ansi = Session.AnsiGraphics == 1 ? "[ANSI]" : std::string(6, ' ');
  t.baud = PadRight(ProperCase(FirstWord(Session.BaudText)) + " Bps", 10);
  return t;
}

constexpr auto kTildeMarks = MarkTable("~");

// The text of the code letter after a tilde; nullptr for a letter that is no code.
const std::string* TildeText(const TildeTexts& t, std::string_view letter) {
  if (letter == "R") return &t.timeLeft;
  if (letter == "S") return &t.security;
  if (letter == "C") return &t.clock;
  if (letter == "A") return &t.ansi;
  if (letter == "B") return &t.baud;
  return nullptr;
}

// A replacement is read again with the rest of the row, so a tilde in it (a drop file's baud
// text) is a code or a '?' like any other; its first character stays what it is, a tilde there
// showing as '?'. After every replacement the row keeps its first 78 characters.
std::string ExpandTildes(std::string_view row, const TildeTexts& t) {
  std::string out;
  std::string again;  // a replacement and the rest of the row, read in the row's place
  ScanCodes(
      kTildeMarks, row, [&out](std::string_view run) { out += run; },
      [&](bool, std::string_view from) -> std::string_view {
        const std::string* text = TildeText(t, from.substr(1, 1));
        if (text == nullptr) {
          out += '?';
          return from.substr(1);
        }
        std::string next = CutText(*text + std::string(from.substr(2)), kRowTextMax - out.size());
        if (next.empty()) return {};
        out += next.front() == '~' ? '?' : next.front();
        again = next.substr(1);
        return again;
      });
  return out;
}

void BuildPageThree() {
  Session.StatusTop[3] = "Program started on: " + Session.StartDate.str() + " at " +
                         CutText(Session.StartTime, kClockChars) +
                         "   Current Time : ~C   ~R Left";
  Session.StatusBottom[3] =
      std::string("Flags:  A:[        ]  B:[        ]  C:[        ]  D:[        ]   [Snoop ") +
      (Session.Snoop ? "ON" : "OFF") + "]";
}

}  // namespace

void BuildStatusPages() {
  std::string name = Session.UserName.str();
  std::string location = Session.Location.str();
  Session.StatusTop[1] = ProperCase(name) + " of " + ProperCase(location) + " at ~B" +
                         CharStr(' ', kNameRoom - static_cast<int>(name.size() + location.size())) +
                         "[Line 01]";
  Session.StatusBottom[1] =
      "Security: ~S  Time : ~R     ~A              " + std::string(20, ' ');
  Session.StatusTop[2] = "BBS Name:   " + ProperCase(Session.BbsName);
  Session.StatusBottom[2] = "Sysop Name: " + ProperCase(Session.SysopName);
}

void ShowStatusLine() {
  int col = LocalWhereX();
  int row = LocalWhereY();
  FillRect(1, kStatusTopRow, kScreenCols, kStatusBottomRow, kStatusAttr);
  TildeTexts texts = BuildTildeTexts();
  BuildPageThree();
  int page = Session.StatusPage;
  if (page >= 1 && page <= kHiddenStatusPage) {
    WriteAttrText(kTextCol, kStatusTopRow, kStatusAttr, ExpandTildes(Session.StatusTop[page], texts));
    WriteAttrText(kTextCol, kStatusBottomRow, kStatusAttr,
                  ExpandTildes(Session.StatusBottom[page], texts));
  }
  LocalGotoXY(col, row);
}
