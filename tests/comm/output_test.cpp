/*
 * Checks which bytes the output routines send to the caller and which they write to the local
 * screen. A test sets up the session, passes its calls to RunKit, then compares CallerBytes and
 * LocalBytes with whole strings, so the order of colour codes, text and line ends counts as well.
 * The calls share the colour stored in Session, so an expected string depends on the calls before
 * it. Tests that skip StartRemoteSession run without a remote caller.
 */
#include <string>

#include "door/comm/output.h"
#include "door/session/door_session.h"
#include "platform/console/local_console.h"
#include "support/kit_test.h"

namespace {

const std::string kGrey = "\x1b[0;0;37;40m";
const std::string kWhite = "\x1b[0;1;37;40m";

using OutputTest = KitTest;

TEST_F(OutputTest, ColourSequencesGoToBothSides) {
  struct Case {
    uint8_t back, fore, blink;
    const char* sequence;
  };
  StartRemoteSession(1);
  // The four parameters are bold, blink, foreground and background, and the red and blue bits
  // change places between the two colour numberings. Case{1, 14, 1}: 14 is 8 + 6, so bold is 1 and
  // colour 6 becomes 33; blink 1 becomes 5 and background 1 becomes 44. A blink of 2 gives 0, just
  // as 0 does.
  for (Case c : {Case{0, 7, 0, "\x1b[0;0;37;40m"}, Case{0, 15, 0, "\x1b[0;1;37;40m"},
                 Case{1, 14, 1, "\x1b[1;5;33;44m"}, Case{0, 4, 1, "\x1b[0;5;31;40m"},
                 Case{4, 3, 0, "\x1b[0;0;36;41m"}, Case{6, 9, 2, "\x1b[0;1;34;43m"}}) {
    ClearOutput();
    EXPECT_EQ(RunKit([&] { SetColour(c.back, c.fore, c.blink); }), 0);
    EXPECT_EQ(CallerBytes(), c.sequence);
    EXPECT_EQ(LocalBytes(), c.sequence);
  }
  // A direct SetColour leaves the colour cache alone.
  EXPECT_EQ(Session.CurBack, 0);
  EXPECT_EQ(Session.CurFore, 15);
  EXPECT_EQ(Session.CurBlink, 0);
}

TEST_F(OutputTest, ColourOnlyForAnsiGraphicsExactlyOne) {
  for (uint8_t ansi : {0, 2}) {
    StartRemoteSession(ansi);
    ClearOutput();
    EXPECT_EQ(RunKit([] { SetColour(1, 14, 1); }), 0);
    EXPECT_EQ(CallerBytes(), "");
    EXPECT_EQ(LocalBytes(), "");
  }
}

TEST_F(OutputTest, SendLineSendsTheColourOnlyWhenItChanges) {
  StartRemoteSession(1);
  EXPECT_EQ(RunKit([] {
              // The stored colour starts as 0, 15, 0, so the first line sends grey. The second
              // line matches the stored grey and sends its text alone.
              SendLine(0, 7, 0, "one");
              SendLine(0, 7, 0, "two");
              SendText(0, 15, 0, "three");
            }),
            0);
  std::string expected = kGrey + "one\r\ntwo\r\n" + kWhite + "three";
  EXPECT_EQ(CallerBytes(), expected);
  EXPECT_EQ(LocalBytes(), expected);
}

TEST_F(OutputTest, AfterADirectSetColourTheStoredColourSendsNoSequence) {
  StartRemoteSession(1);
  EXPECT_EQ(RunKit([] {
              SetColour(0, 4, 0);
              // The stored colour is still 0, 15, 0 here, so this line counts as unchanged and its
              // text stays red.
              SendLine(0, 15, 0, "red");
            }),
            0);
  EXPECT_EQ(CallerBytes(), "\x1b[0;0;31;40mred\r\n");
}

TEST_F(OutputTest, SnoopOffKeepsCallerTextOffTheLocalScreen) {
  StartRemoteSession(1);
  Session.Snoop = false;
  EXPECT_EQ(RunKit([] {
              SendLine(0, 7, 0, "hi");
              NewLine();
              EraseBack(' ');
              LocalLine(0, 15, 0, "note");
            }),
            0);
  EXPECT_EQ(CallerBytes(), kGrey + "hi\r\n\r\n\b \b" + kWhite + kGrey);
  // Turning Snoop off holds back the text and the line ends, but colour codes, EraseBack and
  // LocalLine still reach the local screen.
  EXPECT_EQ(LocalBytes(), kGrey + "\b \b" + kWhite + "note\r\n" + kGrey);
}

TEST_F(OutputTest, BellRingsOnlyAtTheCallersEnd) {
  StartRemoteSession(0);
  EXPECT_EQ(RunKit([] { SendText(0, 15, 0, "a\ab"); }), 0);
  EXPECT_EQ(CallerBytes(), "a\ab");
  EXPECT_EQ(LocalBytes(), "ab");
}

TEST_F(OutputTest, LocalModeShowsEverythingLocallyAndSendsNothing) {
  // Without a remote caller the Snoop setting makes no difference, and the bell stays in the local
  // text.
  Session.Snoop = false;
  Session.AnsiGraphics = 1;
  EXPECT_EQ(RunKit([] {
              SendText(0, 15, 0, "a\ab");
              SendLine(0, 7, 0, "c");
              NewLine();
              EraseBack(' ');
            }),
            0);
  EXPECT_EQ(LocalBytes(), "a\ab" + kGrey + "c\r\n\r\n\b \b");
  EXPECT_EQ(Fossil().CallCount(0x01), 0);
}

TEST_F(OutputTest, TextsAreCutAt255CharactersLosingTheLineEnd) {
  StartRemoteSession(0);
  struct Case {
    std::size_t length;
    std::string end;
  };
  // The limit covers text and line end together: 254 characters leave room for the carriage return
  // alone, 253 for both bytes, and 300 are cut to 255 with no line end.
  for (Case c : {Case{255, ""}, Case{254, "\r"}, Case{253, "\r\n"}, Case{300, ""}}) {
    ClearOutput();
    std::string text(c.length, 'x');
    EXPECT_EQ(RunKit([&] { SendLine(0, 15, 0, text); }), 0);
    std::string expected(std::min<std::size_t>(c.length, 255), 'x');
    EXPECT_EQ(CallerBytes(), expected.substr(0, 255 - c.end.size()) + c.end) << c.length;
    EXPECT_EQ(LocalBytes(), CallerBytes());
  }
}

TEST_F(OutputTest, EraseBackIsADestructiveBackspaceOnBothSides) {
  StartRemoteSession(1);
  EXPECT_EQ(RunKit([] { EraseBack(' '); }), 0);
  EXPECT_EQ(CallerBytes(), "\b \b");
  EXPECT_EQ(LocalBytes(), "\b \b");
}

TEST_F(OutputTest, ClearScreenForAnAnsiCallerSendsTheClearSequence) {
  StartRemoteSession(1);
  EXPECT_EQ(RunKit([] {
              SendText(0, 7, 0, "x");
              ClearScreen();
            }),
            0);
  // Clearing goes back to white first, so the stored grey causes a colour code ahead of the clear
  // sequence.
  EXPECT_EQ(CallerBytes(), kGrey + "x" + kWhite + "\x1b[2J");
  EXPECT_EQ(LocalBytes(), CallerBytes());
}

TEST_F(OutputTest, ClearScreenWithoutAnsiSendsAFormFeedAndClearsLocally) {
  StartRemoteSession(0);
  LocalWrite(Console(), "junk");
  ClearOutput();
  EXPECT_EQ(RunKit([] { ClearScreen(); }), 0);
  EXPECT_EQ(CallerBytes(), "\f");
  EXPECT_EQ(CellAt(Screen(), 1, 1).ch, ' ');
}

TEST_F(OutputTest, ClearScreenKeepsTheStatusLineRows) {
  StartRemoteSession(1);
  Session.StatusLine = true;
  LocalGotoXY(Console(), 1, 5);
  LocalWrite(Console(), "text");
  CellAt(Screen(), 1, 24).ch = 'S';
  CellAt(Screen(), 1, 25).ch = 'T';
  ClearOutput();
  EXPECT_EQ(RunKit([] { ClearScreen(); }), 0);
  // With the status line on, even an ANSI caller gets the form feed, and the local clear must stop
  // above row 24.
  EXPECT_EQ(CallerBytes(), "\f");
  EXPECT_EQ(CellAt(Screen(), 1, 5).ch, ' ');
  EXPECT_EQ(CellAt(Screen(), 1, 24).ch, 'S');
  EXPECT_EQ(CellAt(Screen(), 1, 25).ch, 'T');
  EXPECT_EQ(LocalWhereX(Console()), 1);
  EXPECT_EQ(LocalWhereY(Console()), 1);
}

TEST_F(OutputTest, LocalLineRestoresTheColourOfTheLastSendString) {
  StartRemoteSession(1);
  EXPECT_EQ(RunKit([] {
              // An empty text still sends and stores its colour, which is what LocalLine must put
              // back afterwards. The caller sees both colour changes but not the notice.
              SendText(1, 14, 1, "");
              LocalLine(0, 15, 0, "Notice");
            }),
            0);
  std::string yellowBlink = "\x1b[1;5;33;44m";
  EXPECT_EQ(CallerBytes(), yellowBlink + kWhite + yellowBlink);
  EXPECT_EQ(LocalBytes(), yellowBlink + kWhite + "Notice\r\n" + yellowBlink);
}

TEST_F(OutputTest, GuardStatusLineKeepsTheCursorAboveRow24) {
  Session.StatusLine = true;
  LocalGotoXY(Console(), 7, 23);
  GuardStatusLine();
  EXPECT_EQ(LocalWhereX(Console()), 7);
  EXPECT_EQ(LocalWhereY(Console()), 23);

  LocalGotoXY(Console(), 1, 2);
  LocalWrite(Console(), "second");
  // Row 24 belongs to the status line, so the text scrolls and the cursor goes up one row in the
  // same column. The text from row 2 lands on row 1.
  LocalGotoXY(Console(), 9, 24);
  GuardStatusLine();
  EXPECT_EQ(LocalWhereX(Console()), 9);
  EXPECT_EQ(LocalWhereY(Console()), 23);
  EXPECT_EQ(CellAt(Screen(), 1, 1).ch, 's');  // rows 2 to 23 moved up one
}

}  // namespace
