#include "door/screen/status_line.h"

#include <string>
#include <string_view>

#include "door/screen/screen_manager.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "door/session/dorinfo.h"
#include "util/text_helpers.h"

namespace {

constexpr uint8_t kStatusAttr = 0x70;  // black on light grey
constexpr int kTopRow = 24;
constexpr int kBottomRow = 25;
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

// Replaces one code at pos when the text there starts with it, keeping the row's limit.
void ReplaceCode(std::string& text, std::size_t pos, std::string_view code,
                 const std::string& replacement) {
  if (text.compare(pos, code.size(), code) != 0) return;
  text = CutText(text.substr(0, pos) + replacement + text.substr(pos + code.size()), kRowTextMax);
}

std::string ExpandTildes(std::string text, const TildeTexts& t) {
  for (std::size_t pos = text.find('~'); pos != std::string::npos; pos = text.find('~')) {
    ReplaceCode(text, pos, "~R", t.timeLeft);
    ReplaceCode(text, pos, "~S", t.security);
    ReplaceCode(text, pos, "~C", t.clock);
    ReplaceCode(text, pos, "~A", t.ansi);
    ReplaceCode(text, pos, "~B", t.baud);
    if (pos < text.size() && text[pos] == '~') text[pos] = '?';
  }
  return text;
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
  FillRect(1, kTopRow, kScreenCols, kBottomRow, kStatusAttr);
  TildeTexts texts = BuildTildeTexts();
  BuildPageThree();
  int page = Session.StatusPage;
  if (page >= 1 && page <= kHiddenStatusPage) {
    WriteAttrText(kTextCol, kTopRow, kStatusAttr, ExpandTildes(Session.StatusTop[page].str(), texts));
    WriteAttrText(kTextCol, kBottomRow, kStatusAttr,
                  ExpandTildes(Session.StatusBottom[page].str(), texts));
  }
  LocalGotoXY(col, row);
}
