/*
 * Feeds scripted caller keys and local keys to the input routines, then compares the keys or line
 * returned, the echo the caller received and the session flags. Tests that call StartRemoteSession
 * have a caller as well as a sysop; the others run a local session. A local extended key is queued
 * as a NUL followed by its scan code, which is why those strings are passed with an explicit
 * length.
 */
#include <string>

#include "door/comm/input.h"
#include "door/session/door_session.h"
#include "platform/console/local_console.h"
#include "support/case_name.h"
#include "support/kit_test.h"

namespace {

using InputTest = KitTest;

// A non-empty echo is sent in place of each typed character, and upper 1 turns letters into
// capitals. callerGets is the full byte stream, with erasures, bells and the closing CR LF.
struct LineCase {
  const char* keys;
  std::string_view echo;
  int upper;
  int maxLen;
  std::string result;
  std::string callerGets;
};

class GetLineTest : public KitTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(GetLineTest, HandlesEachKeyByItsCode) {
  const LineCase& c = GetParam();
  StartRemoteSession(0);
  Fossil().QueueCallerKeys(std::string_view(c.keys, std::char_traits<char>::length(c.keys)));
  // Starts with text in it, to show that GetLine replaces the line instead of adding to it.
  std::string line = "old";
  EXPECT_EQ(RunKit([&] { GetLine(line, c.echo, c.upper, c.maxLen); }), 0);
  EXPECT_EQ(line, c.result);
  EXPECT_EQ(CallerBytes(), c.callerGets);
}

// Erasing a character sends three bytes: backspace, blank, backspace. A key beyond maxLen is
// answered with a bell and dropped, so with a limit of 5 the keys 123456 leave 12345; after a
// backspace there is room again and the 6 is taken.
INSTANTIATE_TEST_SUITE_P(
    Keys, GetLineTest,
    ::testing::Values(
        LineCase{"abc\r", "", 0, 60, "abc", "abc\r\n"},
        LineCase{"ab\bc\r", "", 0, 60, "ac", "ab\b \bc\r\n"},
        LineCase{"ab\x10\x7f\r", "", 0, 60, "", "ab\b \b\b \b\r\n"},
        LineCase{"\b\x7f\r", "", 0, 60, "", "\r\n"},  // nothing to erase: nothing sent
        LineCase{"\x01\x06\x09\x0e\x0f\x11\x1c\x80\xff" "x\r", "", 0, 60, "x", "x\r\n"},
        // Control bytes never join the line, nor are they echoed.
        LineCase{"a\x07\x0a\x0b\x0c\x1b\x1d\x1e\x1f~\r", "", 0, 60, "a~", "a~\r\n"},
        LineCase{" ~}\r", "", 0, 60, " ~}", " ~}\r\n"},
        LineCase{"aZ1{\r", "", 1, 60, "AZ1{", "AZ1{\r\n"},
        LineCase{"pw\r", "*", 0, 60, "pw", "**\r\n"},
        LineCase{"123456\r", "", 0, 5, "12345", "12345\a\r\n"},
        LineCase{"12345\b6\r", "", 0, 5, "12346", "12345\b \b6\r\n"}),
    [](const auto& info) { return CaseName(info.param.keys); });

TEST_F(InputTest, GetLineEchoesAndRingsInTheCurrentColour) {
  StartRemoteSession(1);
  Session.CurFore = 7;
  // The limit is 1, so the b gets a bell. No colour sequence surrounds either byte, although the
  // caller has ANSI.
  Fossil().QueueCallerKeys("ab\r");
  std::string line;
  EXPECT_EQ(RunKit([&] { GetLine(line, "", 0, 1); }), 0);
  EXPECT_EQ(CallerBytes(), "a\a\r\n");
}

TEST_F(InputTest, GetLineDropsTheKeyThatFollowsAMarkingSysopKey) {
  // The length counts the leading NUL: NUL, scan code, a, b and CR make 5. A result of b means
  // that the a was swallowed; 0x44 leaves the mark as well.
  struct Case {
    const char* localKeys;
    std::size_t length;
    std::string result;
  };
  // F3 and Alt-D leave the mark, F1 clears it; an unknown extended key clears it too.
  for (Case c : {Case{"\0\x3D" "ab\r", 5, "b"}, Case{"\0\x20" "ab\r", 5, "b"},
                 Case{"\0\x3B" "ab\r", 5, "ab"}, Case{"\0\x50" "ab\r", 5, "ab"},
                 Case{"\0\x44" "ab\r", 5, "b"}}) {
    // A new session for each case, so that a mark left by one key cannot swallow a key of the
    // next.
    Session = DoorSession{};
    SetLocalKeys(std::string_view(c.localKeys, c.length));
    std::string line;
    EXPECT_EQ(RunKit([&] { GetLine(line, "", 0, 60); }), 0);
    EXPECT_EQ(line, c.result) << int(c.localKeys[1]);
  }
}

TEST_F(InputTest, SysopKeysSwitchTheStatusLineAndSnoop) {
  StartRemoteSession(0);
  Fossil().QueueCallerKeys("x");
  // F3 selects status page 3 and Alt-D turns snoop off. GetKey acts on both and goes on to the
  // caller's x, yet ExtendedKey is still true afterwards.
  SetLocalKeys(std::string_view("\0\x3D" "\0\x20", 4));
  uint8_t key = 0;
  EXPECT_EQ(RunKit([&] { key = GetKey(); }), 0);
  EXPECT_EQ(key, 'x');
  EXPECT_TRUE(Session.ExtendedKey);
  EXPECT_TRUE(Session.StatusLine);
  EXPECT_EQ(Session.StatusPage, 3);
  EXPECT_FALSE(Session.Snoop);
  EXPECT_EQ(CellAt(Screen(), 1, 24).attr, 0x70);
}

TEST_F(InputTest, AltDInALocalSessionLeavesSnoopOn) {
  SetLocalKeys(std::string_view("\0\x20" "\0\x20" "k", 5));
  uint8_t key = 0;
  EXPECT_EQ(RunKit([&] { key = GetKey(); }), 0);
  EXPECT_EQ(key, 'k');
  EXPECT_TRUE(Session.Snoop);
}

TEST_F(InputTest, F10HidesTheStatusLineAndClearsItsRows) {
  Session.StatusLine = true;
  CellAt(Screen(), 3, 24).ch = 'S';
  CellAt(Screen(), 3, 25).ch = 'T';
  // Clearing rows 24 and 25 has to leave the cursor where the door had it.
  LocalGotoXY(Console(), 4, 10);
  SelectStatusPage(10);
  EXPECT_FALSE(Session.StatusLine);
  EXPECT_EQ(Session.StatusPage, 10);
  EXPECT_EQ(CellAt(Screen(), 3, 24).ch, ' ');
  EXPECT_EQ(CellAt(Screen(), 3, 25).ch, ' ');
  EXPECT_EQ(LocalWhereX(Console()), 4);
  EXPECT_EQ(LocalWhereY(Console()), 10);
}

TEST_F(InputTest, ReadRawKeyReturnsTheScanCodeOfALocalExtendedKey) {
  // GetKey acts on such a key itself; ReadRawKey hands back the scan code. ExtendedKey is then
  // what tells 0x3B from a typed semicolon, which has the same value.
  SetLocalKeys(std::string_view("\0\x3B", 2));
  uint8_t key = 0;
  EXPECT_EQ(RunKit([&] { key = ReadRawKey(); }), 0);
  EXPECT_EQ(key, 0x3B);
  EXPECT_TRUE(Session.ExtendedKey);
}

// Which side's key comes first when the caller and the sysop both pressed one.
struct KeyOrderCase {
  const char* name;
  uint8_t (*read)();
  bool pressedDuringTheWait;  // else both keys are there before the read begins
  std::string keysRead;       // one read per key; then no key is left on either side
};

// Names the case in failure messages, where googletest would otherwise dump the bytes of the
// struct.
void PrintTo(const KeyOrderCase& c, std::ostream* os) { *os << c.name; }

class KeyOrder : public KitTest, public ::testing::WithParamInterface<KeyOrderCase> {};

TEST_P(KeyOrder, CallerKeyAgainstLocalKey) {
  const KeyOrderCase& c = GetParam();
  StartRemoteSession(0);
  auto pressBoth = [this] {
    Fossil().QueueCallerKeys("C");
    SetLocalKeys("L");
  };
  if (c.pressedDuringTheWait) {
    // Both keys arrive at the next drain, inside the wait, so neither is there when the read
    // begins.
    Fossil().AtNextDrain(pressBoth);
  } else {
    pressBoth();
  }
  std::string read;
  EXPECT_EQ(RunKit([&] {
              // Reads just the keys expected. The checks below then find both sides empty, so a
              // result of C alone means the L was taken and lost.
              for (std::size_t k = 0; k < c.keysRead.size(); ++k) {
                read += static_cast<char>(c.read());
              }
            }),
            0);
  EXPECT_EQ(read, c.keysRead);
  EXPECT_FALSE(LocalKeyPressed(Console()));
  EXPECT_FALSE(Fossil().InputBuffered());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyOrder,
    ::testing::Values(KeyOrderCase{"GetKeyTakesTheLocalKeyFirst", &GetKey, false, "LC"},
                      KeyOrderCase{"ReadRawKeyTakesTheCallersKeyFirst", &ReadRawKey, false, "CL"},
                      // The local key read in the same wait is lost.
                      KeyOrderCase{"ReadRawKeyWaitingGivesTheCallersKeyOnly", &ReadRawKey, true,
                                   "C"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, GetKeyReturnsACallersNul) {
  StartRemoteSession(0);
  Fossil().QueueCallerKeys(std::string_view("\0", 1));
  // Starts at a value other than 0, so that a key that was not stored cannot pass for the NUL.
  uint8_t key = 0xAA;
  EXPECT_EQ(RunKit([&] { key = GetKey(); }), 0);
  EXPECT_EQ(key, 0);
}

TEST_F(InputTest, AskYesNoTakesOnlyYOrNAndErasesPromptAndAnswer) {
  StartRemoteSession(0);
  // The x, the CR and the blank are passed over without an echo; the n is accepted and comes back
  // as a capital.
  Fossil().QueueCallerKeys("x\r n");
  std::string answer;
  EXPECT_EQ(RunKit([&] { answer = AskYesNo("Sure? ", 11); }), 0);
  EXPECT_EQ(answer, "N");
  std::string erase;
  // Seven erasures: six for the prompt with its trailing blank and one for the answer.
  for (int i = 0; i < 7; ++i) erase += "\b \b";
  EXPECT_EQ(CallerBytes(), "Sure? N" + erase);
}

TEST_F(InputTest, AskYesNoWithA255CharacterPromptErasesNothing) {
  StartRemoteSession(0);
  Fossil().QueueCallerKeys("y");
  // Prompt and answer together make 256 characters, a count that is 0 in eight bits.
  std::string prompt(255, 'p');
  std::string answer;
  EXPECT_EQ(RunKit([&] { answer = AskYesNo(prompt, 11); }), 0);
  EXPECT_EQ(answer, "Y");
  EXPECT_EQ(CallerBytes(), prompt + "Y");
}

}  // namespace
