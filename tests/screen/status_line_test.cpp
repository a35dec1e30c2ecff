// The status line's pages on rows 24 and 25.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "door/comm/output.h"
#include "door/screen/screen_manager.h"
#include "door/screen/status_line.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "platform/console/screen_renderer.h"
#include "screen/screen_rows.h"
#include "support/kit_test.h"

namespace {

using namespace std::literals;

class StatusLineTest : public KitTest {
 protected:
  // The base's set-up runs first, so these values are laid over whatever it leaves. The capitals
  // in the names let the page tests see the proper casing.
  void SetUp() override {
    KitTest::SetUp();
    Session.UserName = "JOHN SMITH";
    Session.Location = "NEW YORK, NY";
    Session.BaudText = "300 BAUD,N,8,1";
    Session.BbsName = "THE COOL BBS";
    Session.SysopName = "JANE DOE-SMITH";
    Session.StartDate = "12-22-26";
    Session.StartTime = "03:04:05";
    Session.TimeLeft = 45;
    Session.Security = 100;
    Session.StatusLine = true;
  }

  static std::string Row(int row) { return ScreenRowText(row); }
  static std::string Drawn(const std::string& text) { return DrawnStatusRow(text); }

  // Draws but does not build: pages 1 and 2 need BuildStatusPages first, while page 3 is made when
  // it is shown.
  static void Show(uint8_t page) {
    Session.StatusPage = page;
    ShowStatusLine();
  }

  // The assertion leaves this helper at the first wrong cell, so a badly coloured screen gives one
  // failure instead of one for each cell. The calling test goes on. Attribute 0x70 is black on
  // light grey.
  void ExpectAllGrey() {
    for (int row = 24; row <= 25; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) ASSERT_EQ(CellAt(Screen(), col, row).attr, 0x70);
    }
  }
};

TEST_F(StatusLineTest, PageOneNameRow) {
  BuildStatusPages();
  Show(1);
  // Three of the blanks fill "300 Bps" up to the ten characters of the baud text; the other 28
  // belong to the row itself. That makes 30 + 10 + 28 + 9 = 77 characters.
  std::string text = "John Smith of New York, Ny at 300 Bps" + std::string(3 + 28, ' ') + "[Line 01]";
  ASSERT_EQ(text.size(), 77u);
  EXPECT_EQ(Row(24), Drawn(text));
  ExpectAllGrey();
}

TEST_F(StatusLineTest, PageOneSecurityAndTimeRow) {
  BuildStatusPages();
  Show(1);
  // With graphics off, six blanks stand where "[ANSI]" would be, so what follows keeps its column.
  // "100" is filled to five characters and "45 Min" to eight.
  EXPECT_EQ(Row(25), Drawn("Security: 100    Time : 45 Min       " + std::string(6, ' ') + std::string(34, ' ')));
  Session.AnsiGraphics = 1;
  // The pages are not built again here: the time and the ANSI mark are put in when the row is
  // drawn, so a change shows at the next drawing.
  Session.TimeLeft = 44;
  Show(1);
  EXPECT_EQ(Row(25), Drawn("Security: 100    Time : 44 Min       [ANSI]" + std::string(34, ' ')));
}

TEST_F(StatusLineTest, LongNameAndLocationAreCutAtTheRowLimit) {
  Session.UserName = std::string(30, 'A');
  Session.Location = std::string(30, 'B');
  BuildStatusPages();
  EXPECT_EQ(Session.StatusTop[1].size(), 78u);
  Show(1);
  std::string text = "A" + std::string(29, 'a') + " of B" + std::string(29, 'b') + " at 300 Bps   ";
  ASSERT_EQ(text.size(), 78u);
  EXPECT_EQ(Row(24), Drawn(text));
}

// "115200000 Bps" has 13 characters, and the first ten are the nine digits and a blank, so nothing
// of "Bps" is left.
TEST_F(StatusLineTest, BaudWordIsCutToTenCharacters) {
  Session.BaudText = "115200000 BAUD";
  BuildStatusPages();
  Show(1);
  EXPECT_NE(Row(24).find(" at 115200000 "), std::string::npos);
  EXPECT_EQ(Row(24).find("Bps"), std::string::npos);
}

// The hyphen starts a new word for the casing, hence "Doe-Smith" from "DOE-SMITH".
TEST_F(StatusLineTest, PageTwoNamesBbsAndSysop) {
  BuildStatusPages();
  Show(2);
  EXPECT_EQ(Row(24), Drawn("BBS Name:   The Cool Bbs"));
  EXPECT_EQ(Row(25), Drawn("Sysop Name: Jane Doe-Smith"));
}

TEST_F(StatusLineTest, PageThreeShowsStartClockAndSnoop) {
  // The minute may turn while the page is drawn, so the clock is read on both sides and either
  // value is accepted.
  std::string before = TimeText().substr(0, 5);
  Show(3);
  std::string after = TimeText().substr(0, 5);
  std::string row = Row(24);
  // The head is 55 characters long and the drawn row starts one column in, so the clock stands at
  // offset 56. Five characters later the last 19 columns begin, compared without that leading
  // column.
  std::string expectedHead = Drawn("Program started on: 12-22-26 at 03:04   Current Time : ").substr(0, 56);
  EXPECT_EQ(row.substr(0, 56), expectedHead);
  std::string clock = row.substr(56, 5);
  EXPECT_TRUE(clock == before || clock == after) << clock;
  EXPECT_EQ(row.substr(61), Drawn("   45 Min   Left").substr(1, 19));
  EXPECT_EQ(Row(25), Drawn("Flags:  A:[        ]  B:[        ]  C:[        ]  D:[        ]   [Snoop ON]"));
  Session.Snoop = false;
  Show(3);
  EXPECT_EQ(Row(25), Drawn("Flags:  A:[        ]  B:[        ]  C:[        ]  D:[        ]   [Snoop OFF]"));
}

TEST_F(StatusLineTest, EmptyPagesAndHiddenPageShowBlankGreyRows) {
  BuildStatusPages();
  for (uint8_t page = 4; page <= 10; ++page) {
    Show(page);
    // The cast prints the page as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(Row(24), std::string(80, ' ')) << int(page);
    EXPECT_EQ(Row(25), std::string(80, ' ')) << int(page);
    ExpectAllGrey();
  }
}

TEST_F(StatusLineTest, UnknownTildeCodesBecomeQuestionMarks) {
  // The first tilde has no code after it and becomes '?'. Of the pair "~~S", the first tilde is
  // followed by another tilde and not a code, so it turns into '?' as well, and the second starts
  // ~S, which gives "100" and two blanks. The tilde at the end has nothing after it and is marked
  // too.
  Session.StatusTop[4] = "a~Zb~~S~";
  Show(4);
  EXPECT_EQ(Row(24), Drawn("a?Zb?100  ?"));
}

TEST_F(StatusLineTest, DrawingKeepsCursorAndUpperRows) {
  LocalWrite(Console(), "caller text");
  // The cursor is moved away from both the text and the status rows, so a drawing that leaves it
  // elsewhere is noticed.
  LocalGotoXY(Console(), 12, 7);
  BuildStatusPages();
  Show(1);
  EXPECT_EQ(LocalWhereX(Console()), 12);
  EXPECT_EQ(LocalWhereY(Console()), 7);
  EXPECT_EQ(Row(1).substr(0, 11), "caller text");
  EXPECT_EQ(LocalBytes(), "caller text");  // nothing of it passes through the console
  EXPECT_EQ(CallerBytes(), "");
}

// A cursor on the status rows when the line is drawn takes the screen up with it: its text
// stays on the row above the status line, and a 24-row terminal shows it above the status rows.
TEST_F(StatusLineTest, CursorRowStaysAboveTheStatusRows) {
  struct LiftCase {
    int cursorRow;
    int textRow;  // where the cursor's row and its text end up
  };
  BuildStatusPages();
  // From row 24 the screen moves up by one row and from row 25 by two, and both end on 23. Rows 7
  // and 23 are already clear of the status line, so nothing moves.
  for (const LiftCase& c : {LiftCase{7, 7}, LiftCase{23, 23}, LiftCase{24, 23}, LiftCase{25, 23}}) {
    SCOPED_TRACE("cursor on row " + std::to_string(c.cursorRow));
    LocalClrScr(Console());
    for (int row = 1; row <= c.cursorRow; ++row) {
      LocalGotoXY(Console(), 1, row);
      LocalWrite(Console(), row < c.cursorRow ? "line " + std::to_string(row) : "Vote (Y/N): ");
    }
    Show(1);
    EXPECT_EQ(LocalWhereY(Console()), c.textRow);
    // The prompt has 12 characters, so the cursor waits in column 13; lifting the screen may
    // change its row but not its column.
    EXPECT_EQ(LocalWhereX(Console()), 13);
    EXPECT_EQ(Row(c.textRow).substr(0, 12), "Vote (Y/N): ");
    const std::string above = "line " + std::to_string(c.cursorRow - 1) + " ";
    EXPECT_EQ(Row(c.textRow - 1).substr(0, above.size()), above);
    ExpectAllGrey();
    // On 24 rows the two status rows leave 22 for the text, so a prompt on screen row 23 is shown
    // on 22, while one on row 7 stays there. The 'V' proves that the cursor still goes with its
    // own text.
    const ScreenView view = ComposeView(Screen(), true, TerminalSize{24, 80});
    EXPECT_EQ(view.cursorRow, std::min(c.textRow, 22));
    EXPECT_EQ(view.cells[CellIndex(1, view.cursorRow)].ch, 'V');
  }
}

// A text that clears the local screen takes the status rows with it; they are drawn again at
// once, in a local session and for a sysop who watches a caller.
TEST_F(StatusLineTest, TextThatClearsTheScreenLeavesTheStatusRowsDrawn) {
  BuildStatusPages();
  Session.StatusPage = 2;
  for (const bool local : {true, false}) {
    SCOPED_TRACE(local ? "local session" : "caller watched");
    Session.LocalMode = local;
    Session.Snoop = true;
    ShowStatusLine();
    // The ANSI erase sequence and the form feed are two ways to clear. Both have to send the
    // cursor home as well, since "Menu" is expected at the start of row 1.
    for (std::string_view text : {"\x1b[2JMenu"sv, "\fMenu"sv}) {
      EXPECT_EQ(RunKit([text] { SendLine(0, 7, 0, text); }), 0);
      EXPECT_EQ(Row(1).substr(0, 4), "Menu");
      EXPECT_EQ(Row(24), Drawn("BBS Name:   The Cool Bbs"));
      ExpectAllGrey();
      // The line end after "Menu" moves the cursor to row 2; drawing the status rows again must
      // not leave it at the bottom.
      EXPECT_EQ(LocalWhereY(Console()), 2);
    }
  }
}

// Deciding what the line shows reads the session record and changes nothing in it: page 3 is
// made afresh from the run's start and the snoop setting each time.
TEST(StatusRowsTest, ShownRowsComeFromTheSessionGivenAndLeaveItAsItWas) {
  // A record of the test's own, not the shared Session, shows that the rows come from the
  // argument.
  DoorSession session;
  session.StartDate = "12-22-26";
  session.StartTime = "03:04:05";
  session.TimeLeft = 45;
  session.StatusTop[4] = "Left ~R";
  struct Case {
    uint8_t page;
    bool snoop;
    // Without a value the page shows no rows at all, as for 0 and 11; an empty text is a row that
    // is shown blank.
    std::optional<std::string> bottom;
  };
  for (const Case& c : {Case{3, true, "Flags:  A:[        ]  B:[        ]  C:[        ]  D:[        ]   [Snoop ON]"},
                        Case{3, false, "Flags:  A:[        ]  B:[        ]  C:[        ]  D:[        ]   [Snoop OFF]"},
                        Case{4, true, ""}, Case{0, true, std::nullopt}, Case{11, true, std::nullopt}}) {
    session.StatusPage = c.page;
    session.Snoop = c.snoop;
    const DoorSession before = session;
    const std::optional<StatusRows> rows = ShownStatusRows(session);
    // Stops here on a mismatch, because the checks for pages 3 and 4 below read rows without
    // asking again.
    ASSERT_EQ(rows.has_value(), c.bottom.has_value()) << int(c.page);
    if (rows) {
      EXPECT_EQ(rows->bottom, *c.bottom) << int(c.page);
    }
    if (c.page == 3) {
      // Compared up to the hour of the start time; the rest of the row holds the current clock,
      // which changes.
      EXPECT_EQ(rows->top.substr(0, 35), "Program started on: 12-22-26 at 03:");
    }
    if (c.page == 4) {
      // ~R stands for eight characters, so "45 Min" brings two blanks with it.
      EXPECT_EQ(rows->top, "Left 45 Min  ");
    }
    EXPECT_EQ(session.StatusTop[3], before.StatusTop[3]);
    EXPECT_EQ(session.StatusBottom[3], before.StatusBottom[3]);
    // The copy alone would not show a page 3 that was stored before it was taken, so the row must
    // also still be empty.
    EXPECT_TRUE(session.StatusTop[3].empty());
  }
}

}  // namespace
