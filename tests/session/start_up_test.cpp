#include "door/session/start_up.h"

#include <regex>
#include <string>
#include <vector>

#include "door/comm/exit_path.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "door/session/environment.h"
#include "platform/halt.h"
#include "session/session_test.h"

namespace {

int hookCalls = 0;
void CountingHook() { ++hookCalls; }

constexpr const char* kDebugNotice = "Debugging Log enabled - KS_DEBUG.LOG\r\n";

// The messages of the debug log, each line checked for its date and time stamp and CR LF.
std::vector<std::string> LogMessages(const std::string& log) {
  static const std::regex kLine(R"((\d\d-\d\d-\d\d  \d\d:\d\d:\d\d   )(.*))");
  std::vector<std::string> messages;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "line without CR LF";
    if (end == std::string::npos) break;
    std::string line = log.substr(start, end - start);
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, kLine)) << line;
    messages.push_back(match.size() == 3 ? match[2].str() : line);
    start = end + 2;
  }
  return messages;
}

using StartUpTest = SessionTest;

TEST_F(StartUpTest, SetDoorDefaultsGivesEveryStartValue) {
  Session.StatusTop[3] = "old";
  Session.StatusBottom[10] = "old";
  Session.StatusPage = 7;
  Session.TimeLeft = 99;
  Session.LastSlot = 3;
  Session.LastMinute = 4;
  Session.AnsiGraphics = 1;
  Session.LocalMode = false;
  Session.StatusLine = true;
  Session.CurBack = 1;
  Session.CurFore = 2;
  Session.CurBlink = 1;
  Session.FossilFound = true;
  Session.ComPort = 3;
  Session.InactiveLimit = 1;
  Session.InactiveLeft = 1;
  Session.Snoop = false;
  Session.ExtendedKey = true;
  Session.ExitHook = CountingHook;
  Session.ShareLoaded = false;

  std::string dateBefore = DateText();
  std::string timeBefore = TimeText();
  ASSERT_EQ(RunKit(SetDoorDefaults), 0);
  std::string timeAfter = TimeText();

  for (int page = 0; page <= 10; ++page) {
    EXPECT_TRUE(Session.StatusTop[page].empty());
    EXPECT_TRUE(Session.StatusBottom[page].empty());
  }
  EXPECT_EQ(Session.StatusPage, 1);
  EXPECT_EQ(Session.TimeLeft, 5);
  EXPECT_EQ(Session.LastSlot, 0);
  EXPECT_EQ(Session.LastMinute, 0);
  EXPECT_EQ(Session.AnsiGraphics, 0);
  EXPECT_TRUE(Session.LocalMode);
  EXPECT_FALSE(Session.StatusLine);
  EXPECT_EQ(Session.CurBack, 0);
  EXPECT_EQ(Session.CurFore, 15);
  EXPECT_EQ(Session.CurBlink, 0);
  EXPECT_FALSE(Session.FossilFound);
  EXPECT_EQ(Session.ComPort, 0);
  EXPECT_EQ(Session.InactiveLimit, 5);
  EXPECT_EQ(Session.InactiveLeft, 5);
  EXPECT_TRUE(Session.Snoop);
  EXPECT_FALSE(Session.ExtendedKey);
  ASSERT_NE(Session.ExitHook.target<void (*)()>(), nullptr);
  EXPECT_EQ(*Session.ExitHook.target<void (*)()>(), NoExitHook);
  EXPECT_TRUE(Session.ShareLoaded);
  EXPECT_FALSE(Session.DebugLog);
  EXPECT_TRUE(Session.StartDate == dateBefore || Session.StartDate == DateText());
  EXPECT_TRUE(Session.StartTime == timeBefore || Session.StartTime == timeAfter)
      << Session.StartTime.str();
  EXPECT_EQ(LocalBytes(), "");
}

TEST_F(StartUpTest, DoorShutdownRunsOnEveryHalt) {
  hookCalls = 0;
  int code = RunKit([] {
    SetDoorDefaults();
    Session.ExitHook = CountingHook;
    HaltWithReason(TerminationReason::TimeLimit);
  });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(hookCalls, 1);
}

TEST_F(StartUpTest, DebugSwitchOnlyForOnInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"on", true},  {"ON", true},  {"oN", true},   {"ON1", false},
      {"1", false},  {"YES", false}, {" ON", false}, {"", false},
  };
  for (const auto& [value, on] : cases) {
    SetEnv("KS_DEBUG", value);
    ClearOutput();
    ASSERT_EQ(RunKit(SetDoorDefaults), 0);
    EXPECT_EQ(Session.DebugLog, on) << value;
    EXPECT_EQ(LocalBytes().find(kDebugNotice) != std::string::npos, on) << value;
  }
  UnsetEnv("KS_DEBUG");
  ASSERT_EQ(RunKit(SetDoorDefaults), 0);
  EXPECT_FALSE(Session.DebugLog);
  // The notice is for the screen only, never for the log or the caller.
  EXPECT_EQ(ReadFileBytes(Path("KS_DEBUG.LOG")), "");
  EXPECT_EQ(CallerBytes(), "");
}

TEST_F(StartUpTest, InitDoorStartsLocalWithABlankLine) {
  ASSERT_EQ(RunKit(InitDoor), 0);
  EXPECT_TRUE(Session.LocalMode);
  EXPECT_EQ(Session.TimeLeft, 5);
  EXPECT_EQ(Session.VideoBase, 0xB800);
  EXPECT_EQ(Session.VideoSeg, 0xB800);
  EXPECT_EQ(Session.VideoOfs, 0);
  EXPECT_FALSE(Session.SnowCheck);
  EXPECT_FALSE(Session.DesqView);
  EXPECT_NE(LocalBytes().find("\r\n" + std::string(48, ' ') + "\r\n"), std::string::npos)
      << LocalBytes();
  EXPECT_EQ(CallerBytes(), "");
  EXPECT_TRUE(Fossil().Calls().empty());
}

TEST_F(StartUpTest, MissingDropFileEndsWithFourAndShowsNothing) {
  // Another node's drop file is not this node's.
  WriteFileBytes(Path("DORINFO2.DEF"), "BBS\r\n");
  ASSERT_EQ(RunKit(SetDoorDefaults), 0);
  StartRemoteSession();
  ClearOutput();
  EXPECT_EQ(RunKit(GetDorinfo), 4);
  EXPECT_TRUE(Fossil().Calls().empty());
  EXPECT_EQ(LocalBytes(), "");
}

TEST_F(StartUpTest, MissingDropFileIsTraced) {
  SetEnv("KS_DEBUG", "ON");
  ASSERT_EQ(RunKit(SetDoorDefaults), 0);
  EXPECT_EQ(RunKit(GetDorinfo), 4);
  EXPECT_EQ(LogMessages(ReadFileBytes(Path("KS_DEBUG.LOG"))),
            (std::vector<std::string>{"Searching For DORINFO1.DEF",
                                      "Could not find DORINFO1.DEF"}));
}

TEST_F(StartUpTest, DropFileReadIsTracedInOrder) {
  SetEnv("KS_DEBUG", "on");
  WriteFileBytes(Path("DORINFO1.DEF"), "A BBS\r\nS\r\nO\r\nCOM0\r\n");
  ASSERT_EQ(RunKit(SetDoorDefaults), 0);
  ASSERT_EQ(RunKit(GetDorinfo), 0);
  EXPECT_EQ(LogMessages(ReadFileBytes(Path("KS_DEBUG.LOG"))),
            (std::vector<std::string>{"Searching For DORINFO1.DEF", "Reading Dorinfo",
                                      "Assigning Online Message Name for RA 1.xx",
                                      "Message name = ", "GetDorinfo completed successfully!"}));
  EXPECT_EQ(Session.BbsName.str(), "A BBS");
}

TEST_F(StartUpTest, DropFileReadPreparesTheStatusPages) {
  WriteFileBytes(Path("DORINFO1.DEF"), "A BBS\r\nS\r\nO\r\nCOM0\r\n\r\n\r\nJane\r\nDoe\r\n");
  ASSERT_EQ(RunKit(SetDoorDefaults), 0);
  ASSERT_EQ(RunKit(GetDorinfo), 0);
  bool anyPage = false;
  for (int page = 1; page <= 10; ++page) {
    anyPage = anyPage || !Session.StatusTop[page].empty() || !Session.StatusBottom[page].empty();
  }
  EXPECT_TRUE(anyPage);
}

}  // namespace
