// The kit on the line and console it is handed: the FOSSIL check and the pauses decide or wait,
// and their callers act on the console and the line.
#include <gtest/gtest.h>

#include <string>

#include "door/comm/fossil.h"
#include "door/screen/show_file.h"
#include "door/session/door_session.h"
#include "door/session/session_poll.h"
#include "door/session/kit_parts.h"
#include "door/session/wait_polls.h"
#include "platform/console/local_console.h"
#include "platform/line/fossil_driver.h"
#include "support/kit_test.h"

namespace {

struct ConsoleCase {
  const char* name;
  bool localMode;
  bool lineOnStdio;
  LocalConsoleMode mode;
};

class ConsoleChoiceTest : public KitTest, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(ConsoleChoiceTest, TheCheckChoosesTheConsoleFromTheLine) {
  const ConsoleCase& c = GetParam();
  if (!c.localMode) StartRemoteSession();
  Fossil().SetLineOnStdio(c.lineOnStdio);
  EXPECT_EQ(CurrentLocalConsoleMode(Console()), LocalConsoleMode::Undecided);
  EXPECT_EQ(RunKit([] { EXPECT_TRUE(FossilPresent()); }), 0);
  EXPECT_EQ(CurrentLocalConsoleMode(Console()), c.mode);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConsoleChoiceTest,
    ::testing::Values(ConsoleCase{"Local", true, false, LocalConsoleMode::Transcript},
                      // A local session opens no line, whatever the driver would say of one.
                      ConsoleCase{"LocalWithStdioDriver", true, true, LocalConsoleMode::Transcript},
                      ConsoleCase{"RemoteLine", false, false, LocalConsoleMode::Transcript},
                      ConsoleCase{"CallerOnStdio", false, true, LocalConsoleMode::Off}),
    [](const ::testing::TestParamInfo<ConsoleCase>& info) { return info.param.name; });

using HandedPartsTest = KitTest;

TEST_F(HandedPartsTest, ActivationAnswersAndStoresNothing) {
  StartRemoteSession();
  Session.FossilInitFn = 0x55;
  Fossil().Answer(0x1C, kEveryPort, 0);
  FossilActivation found;
  EXPECT_EQ(RunKit([&] { found = ProbeAndActivatePort(2); }), 0);
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.initFn, 0x04);
  EXPECT_FALSE(Session.FossilFound);
  EXPECT_EQ(Session.FossilInitFn, 0x55);
  EXPECT_EQ(Fossil().CallCount(0x0F), 0) << "flow control is the check's to switch";
  EXPECT_EQ(CurrentLocalConsoleMode(Console()), LocalConsoleMode::Undecided);
}

TEST_F(HandedPartsTest, WithNoDriverThereIsNoFossil) {
  NoFossil none;
  const KitPartsInUse parts({none, Console(), SessionOutputWaits()});
  StartRemoteSession();
  bool present = true;
  EXPECT_EQ(RunKit([&] {
              present = FossilPresent();
              SendByte('x');  // dropped at once, never waiting for room
            }),
            0);
  EXPECT_FALSE(present);
  EXPECT_FALSE(Session.FossilFound);
}

// What the door sent before it pauses has left when the pause begins: the caller sees the text
// before a Ctrl-W, and the bells before an idle caller is dropped.
TEST_F(HandedPartsTest, OutputLeavesBeforeEachPause) {
  StartRemoteSession(0);
  Fossil().SetHangUpWhenKeysRunOut(false);
  EXPECT_EQ(RunKit([] { ShowScreenText("ab\x17" "cd"); }), 0);
  ASSERT_FALSE(Fossil().SentAtDrains().empty());
  EXPECT_EQ(Fossil().SentAtDrains().front(), "ab");
  Fossil().ClearRecord();
  Session.Waiting = true;
  Session.InactiveLeft = 1;
  EXPECT_EQ(RunKit([] { MinuteTick(); }), 3);
  ASSERT_FALSE(Fossil().SentAtDrains().empty());
  EXPECT_EQ(Fossil().SentAtDrains().front(), "\a\a\a");
}

}  // namespace
