// The status line's rows expand their tilde codes exactly as the search-and-replace expander
// did before the run-based one: random rows and drop-file texts, tildes in the baud text too.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "door/screen/screen_manager.h"
#include "door/screen/status_line.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "door/session/dorinfo.h"
#include "screen/screen_rows.h"
#include "support/kit_test.h"
#include "util/limited_text.h"
#include "util/text_helpers.h"

namespace reference {

// The expander as it was: find the first tilde, try each code there, start again.
constexpr std::size_t kRowTextMax = 78;

// The result has exactly n characters, whether the text was cut or filled with blanks.
std::string PadRight(std::string_view text, std::size_t n) {
  std::string out = CutText(text, n);
  out.resize(n, ' ');
  return out;
}

// Lengthens but does not cut, so a wide number pushes the rest of the row along: "-1000 Min" keeps
// its nine characters at width 8.
std::string PadTo(std::string text, std::size_t n) {
  if (text.size() < n) text.resize(n, ' ');
  return text;
}

struct TildeTexts {
  std::string timeLeft, security, clock, ansi, baud;
};

TildeTexts BuildTildeTexts() {
  TildeTexts t;
  t.timeLeft = PadTo(NumberText(Session.TimeLeft) + " Min", 8);
  t.security = PadTo(NumberText(Session.Security), 5);
  t.clock = CutText(TimeText(), 5);
  t.ansi = Session.AnsiGraphics == 1 ? "[ANSI]" : std::string(6, ' ');
  std::string_view baud = Session.BaudText;
  // Without a blank, find gives npos and substr takes the whole text. "300 BAUD,N,8,1" becomes
  // "300 Bps" and three blanks.
  t.baud = PadRight(ProperCase(baud.substr(0, baud.find(' '))) + " Bps", 10);
  return t;
}

// Does nothing unless the code stands exactly at pos, so the codes can be tried one after another.
// The row is cut again after each replacement, so text pushed past 78 characters is lost before
// its own codes are met.
void ReplaceCode(std::string& text, std::size_t pos, std::string_view code,
                 const std::string& replacement) {
  if (text.compare(pos, code.size(), code) != 0) return;
  text = CutText(text.substr(0, pos) + replacement + text.substr(pos + code.size()), kRowTextMax);
}

// Starts again from the front after each tilde, so tildes brought in by a replacement are expanded
// or marked as well. The order of the codes matters: ~B comes last, so a baud text that begins
// with a tilde is not tried against the other codes in the same pass.
std::string ExpandTildes(std::string text, const TildeTexts& t) {
  for (std::size_t pos = text.find('~'); pos != std::string::npos; pos = text.find('~')) {
    ReplaceCode(text, pos, "~R", t.timeLeft);
    ReplaceCode(text, pos, "~S", t.security);
    ReplaceCode(text, pos, "~C", t.clock);
    ReplaceCode(text, pos, "~A", t.ansi);
    ReplaceCode(text, pos, "~B", t.baud);
    // Catches both a tilde without a known code and one that a replacement put at pos. Without it
    // the next find would stop at the same tilde for ever.
    if (pos < text.size() && text[pos] == '~') text[pos] = '?';
  }
  return text;
}

}  // namespace reference

namespace {

class StatusLineReferenceTest : public KitTest {
 protected:
  // Draws the page and compares both rows with the old expander's; a minute turning between the
  // two (the ~C clock) has it drawn again.
  static void ExpectPageAsBefore(uint8_t page) {
    Session.StatusPage = page;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::string clockBefore = TimeText().substr(0, 5);
      ShowStatusLine();
      const reference::TildeTexts texts = reference::BuildTildeTexts();
      // The clock read before drawing equals the one read after it only if no minute turned in
      // between; otherwise the row and the expected text could differ by a minute.
      if (texts.clock != clockBefore) continue;
      const StatusRows rows = StatusPageRows(Session, page);
      EXPECT_EQ(ScreenRowText(24), DrawnStatusRow(reference::ExpandTildes(rows.top, texts)))
          << "row: " << rows.top << ", baud: " << Session.BaudText.str();
      EXPECT_EQ(ScreenRowText(25), DrawnStatusRow(reference::ExpandTildes(rows.bottom, texts)))
          << "row: " << rows.bottom << ", baud: " << Session.BaudText.str();
      return;
    }
  }
};

// The length runs from 0 to most, both included. A character repeated in the alphabet comes up
// more often: "~~~RSCABx?[ " makes a quarter of the text tildes.
std::string RandomText(std::mt19937& random, std::string_view alphabet, std::size_t most) {
  std::string text(random() % (most + 1), ' ');
  for (char& c : text) c = alphabet[random() % alphabet.size()];
  return text;
}

TEST_F(StatusLineReferenceTest, RandomRowsAndBaudTextsExpandAsBefore) {
  // A fixed seed gives the same rows on each run, so a failure can be repeated.
  std::mt19937 random(78);
  for (int n = 0; n < 400; ++n) {
    Session.BaudText = RandomText(random, "~~RSCAB rsb-9", 14);
    Session.TimeLeft = static_cast<int16_t>(static_cast<int>(random() % 2000) - 1000);
    // The cast wraps values above 32767: 40000 becomes -25536, whose six characters overflow the
    // five kept for ~S.
    Session.Security = static_cast<int16_t>(random() % 70000);
    Session.AnsiGraphics = static_cast<uint8_t>(random() % 2);
    Session.StatusTop[4] = RandomText(random, "~~~RSCABx?[ ", 90);
    // The dots move ~B towards the row's limit: after 70 of them, only eight of the baud text's
    // ten characters fit.
    Session.StatusBottom[4] = std::string(random() % 78, '.') + "~B" + RandomText(random, "~RSCAB", 4);
    ExpectPageAsBefore(4);
  }
}

TEST_F(StatusLineReferenceTest, BuiltPagesExpandAsBefore) {
  std::mt19937 random(25);
  for (int n = 0; n < 100; ++n) {
    Session.UserName = RandomText(random, "ab~RB -", 36);
    Session.Location = RandomText(random, "cd~SC -", 36);
    Session.BaudText = RandomText(random, "0123456789~ BAUD", 16);
    Session.BbsName = RandomText(random, "~AB e-", 30);
    Session.SysopName = RandomText(random, "~RS f-", 30);
    // Building writes the names into the rows, so their tildes reach the expander too. It must
    // follow the new names, or the old rows would be compared.
    BuildStatusPages();
    for (uint8_t page = 1; page <= 3; ++page) ExpectPageAsBefore(page);
  }
}

}  // namespace
