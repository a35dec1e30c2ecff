#include "door/screen/status_line.h"

#include <string>
#include <string_view>

#include "door/screen/screen_manager.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "door/session/dorinfo.h"
#include "door/session/kit_parts.h"
#include "util/code_scanner.h"
#include "util/limited_text.h"
#include "util/text_helpers.h"

namespace {

constexpr uint8_t kStatusAttr = 0x70;  // black on light grey
constexpr int kTextCol = 2;
constexpr std::size_t kRowTextMax = 78;
constexpr int kNameRoom = 50;  // the page-1 name and location share this many columns
constexpr std::size_t kClockChars = 5;  // HH:MM
constexpr int kClockPage = 3;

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

TildeTexts BuildTildeTexts(const DoorSession& session) {
  TildeTexts t;
  t.timeLeft = PadTo(NumberText(session.TimeLeft) + " Min", 8);
  t.security = PadTo(NumberText(session.Security), 5);
  t.clock = CutText(TimeText(), kClockChars);
  t.ansi = session.AnsiGraphics == 1 ? "[ANSI]" : std::string(6, ' ');
  t.baud = PadRight(ProperCase(FirstWord(session.BaudText)) + " Bps", 10);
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

// Held to a page row's length, as a row kept in the session record is.
StatusRows PageThree(const DoorSession& session) {
  return {CutText("Program started on: " + session.StartDate.str() + " at " +
                      CutText(session.StartTime, kClockChars) + "   Current Time : ~C   ~R Left",
                  kRowTextMax),
          CutText(std::string("Flags:  A:[        ]  B:[        ]  C:[        ]  D:[        ]   "
                              "[Snoop ") +
                      (session.Snoop ? "ON" : "OFF") + "]",
                  kRowTextMax)};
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

StatusRows StatusPageRows(const DoorSession& session, int page) {
  if (page == kClockPage) return PageThree(session);
  return {session.StatusTop[page].str(), session.StatusBottom[page].str()};
}

std::optional<StatusRows> ShownStatusRows(const DoorSession& session) {
  const int page = session.StatusPage;
  if (page < 1 || page > kHiddenStatusPage) return std::nullopt;
  const TildeTexts texts = BuildTildeTexts(session);
  const StatusRows rows = StatusPageRows(session, page);
  return StatusRows{ExpandTildes(rows.top, texts), ExpandTildes(rows.bottom, texts)};
}

void ShowStatusLine() {
  LocalConsole& console = Parts().Console;
  int col = LocalWhereX(console);
  LocalScreen& screen = ConsoleScreen(console);
  // The status rows never cover the cursor's row: the screen goes up until it is a text row.
  int row = LocalWhereY(console);
  for (; row > kLastTextRow; --row) ScrollUp(screen, 1, 1, kScreenCols, kScreenRows);
  FillRect(screen, 1, kStatusTopRow, kScreenCols, kStatusBottomRow, kStatusAttr);
  if (const std::optional<StatusRows> rows = ShownStatusRows(Session)) {
    WriteAttrText(screen, kTextCol, kStatusTopRow, kStatusAttr, rows->top);
    WriteAttrText(screen, kTextCol, kStatusBottomRow, kStatusAttr, rows->bottom);
  }
  LocalGotoXY(console, col, row);
}
