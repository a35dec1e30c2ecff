/*
 * Checks the door's start-up: the defaults of the session record, the debug switch, the first
 * screen and the reading of the drop file. Where a reset has to be proved, the test first fills
 * the record with leftovers and then runs SetDoorDefaults. Port, time and hook are set after that
 * call, because the defaults reset them, and GetDorinfo also follows it. Results are read from the
 * record, the exit code of RunKit, the local screen, the caller's bytes and the log in the test's
 * directory.
 */
#include "door/session/start_up.h"

#include <regex>
#include <string>
#include <vector>

#include "door/comm/exit_path.h"
#include "door/comm/output.h"
#include "door/screen/screen_manager.h"
#include "door/screen/status_line.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "door/session/session_poll.h"
#include "door/session/kit_parts.h"
#include "platform/run/halt.h"
#include "session/session_test.h"

namespace {

// Shared by the tests and kept from one to the next, so a test that counts calls sets it to zero
// first.
int hookCalls = 0;
void CountingHook() { ++hookCalls; }

constexpr const char* kDebugNotice = "Debugging Log enabled - KS_DEBUG.LOG\r\n";

// The messages of the debug log, each line checked for its date and time stamp and CR LF.
std::vector<std::string> LogMessages(const std::string& log) {
  // Group 1 is the stamp with its three closing spaces, group 2 the message that the tests
  // compare.
  static const std::regex kLine(R"((\d\d-\d\d-\d\d  \d\d:\d\d:\d\d   )(.*))");
  std::vector<std::string> messages;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "line without CR LF";
    // Going on without a line end would loop forever: npos + 2 wraps round to 1, and the same rest
    // would be searched again.
    if (end == std::string::npos) break;
    std::string line = log.substr(start, end - start);
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, kLine)) << line;
    // A match has three entries, the whole line and the two groups. After a failed match there are
    // none, and the whole line is kept so that the caller's comparison shows it.
    messages.push_back(match.size() == 3 ? match[2].str() : line);
    start = end + 2;
  }
  return messages;
}

using StartUpTest = SessionTest;

// What an earlier use of the session record left behind, for start-up to undo.
void DirtySession() {
  for (auto& text : Session.StatusTop) text = std::string_view("stale top");
  for (auto& text : Session.StatusBottom) text = std::string_view("stale bottom");
  // The values from here on differ from the defaults, for example page 7 against 1 and 99 minutes
  // against 5, so a field that is not reset is noticed.
  Session.StatusPage = 7;
  Session.TimeLeft = 99;
  Session.LocalMode = false;
  Session.FossilFound = true;
  Session.ComPort = 3;
  Session.Snoop = false;
  Session.StatusLine = true;
  Session.InactiveLeft = 1;
  Session.ExitHook = CountingHook;
}

// The text of a local screen row.
std::string ScreenRow(int row) {
  std::string text;
  // Columns and rows count from 1. Only the character of each cell is taken, so colours play no
  // part in the comparisons.
  for (int col = 1; col <= kScreenCols; ++col) text += static_cast<char>(CellAt(ConsoleScreen(Parts().Console), col, row).ch);
  return text;
}

TEST_F(StartUpTest, ARunStartsLocalWithTheDoorsOwnExitAndTheClockOfItsStart) {
  DirtySession();
  hookCalls = 0;
  // The clock is read on both sides of the call because a second or the day may turn in between;
  // the start stamp may match either reading.
  std::string dateBefore = DateText();
  std::string timeBefore = TimeText();
  ASSERT_EQ(RunKit(SetDoorDefaults), 0);
  std::string timeAfter = TimeText();
  EXPECT_EQ(LocalBytes(), "");

  // Until the drop file names a port, text is for the local screen only.
  ASSERT_EQ(RunKit([] { SendLine(0, 7, 0, "Hello"); }), 0);
  EXPECT_NE(LocalBytes().find("Hello"), std::string::npos) << LocalBytes();
  // DirtySession left port 3 and a found driver behind; the empty call list shows that neither
  // still draws text to the serial side.
  EXPECT_TRUE(Fossil().Calls().empty());
  // The exit hook of an earlier run is not called at this run's end.
  EXPECT_EQ(RunKit([] { HaltWithReason(TerminationReason::TimeLimit); }), 2);
  EXPECT_EQ(hookCalls, 0);
  EXPECT_TRUE(Session.StartDate == dateBefore || Session.StartDate == DateText());
  EXPECT_TRUE(Session.StartTime == timeBefore || Session.StartTime == timeAfter)
      << Session.StartTime.str();
}

TEST_F(StartUpTest, DefaultsResetTheSessionsStateAndKeepWhatStartUpDetected) {
  DirtySession();
  // Leftovers that DirtySession does not cover, again unlike the defaults checked below.
  Session.LastSlot = 300;
  Session.LastMinute = 700;
  Session.AnsiGraphics = 1;
  Session.CurBack = 4;
  Session.CurFore = 2;
  Session.CurBlink = 1;
  Session.NodeNumber = 9;
  Session.DropFileLine = HandedLine{};
  Session.InactiveLimit = 9;
  Session.ExtendedKey = true;
  // Detected before the defaults are set.
  Session.OutBuff = true;
  Session.DesqView = true;
  Session.VideoBase = 0xB000;
  Session.SnowCheck = true;
  ASSERT_EQ(RunKit(SetDoorDefaults), 0);

  for (const auto& text : Session.StatusTop) EXPECT_EQ(text.str(), "");
  for (const auto& text : Session.StatusBottom) EXPECT_EQ(text.str(), "");
  EXPECT_EQ(Session.StatusPage, 1);
  EXPECT_EQ(Session.TimeLeft, 5);
  EXPECT_EQ(Session.LastSlot, 0);
  // Zero is also a real minute, midnight: a first poll at 00:00 takes nothing from TimeLeft, while
  // one at 13:37 takes a minute at once.
  EXPECT_EQ(Session.LastMinute, 0);
  EXPECT_EQ(Session.AnsiGraphics, 0);
  EXPECT_TRUE(Session.LocalMode);
  EXPECT_FALSE(Session.StatusLine);
  EXPECT_EQ(Session.CurBack, 0);
  EXPECT_EQ(Session.CurFore, 15);
  EXPECT_EQ(Session.CurBlink, 0);
  EXPECT_FALSE(Session.FossilFound);
  EXPECT_EQ(Session.ComPort, 0);
  EXPECT_EQ(Session.NodeNumber, 0);
  EXPECT_FALSE(Session.DropFileLine.has_value());
  EXPECT_EQ(Session.InactiveLimit, 5);
  // The idle countdown starts full, equal to InactiveLimit, and not at the 1 that DirtySession
  // left.
  EXPECT_EQ(Session.InactiveLeft, 5);
  EXPECT_TRUE(Session.Snoop);
  EXPECT_FALSE(Session.ExtendedKey);

  EXPECT_TRUE(Session.OutBuff);
  EXPECT_TRUE(Session.DesqView);
  EXPECT_EQ(Session.VideoBase, 0xB000);
  EXPECT_TRUE(Session.SnowCheck);
}

TEST_F(StartUpTest, ARemoteCallerIsSnoopedOnOnceThePortIsKnown) {
  DirtySession();
  ASSERT_EQ(RunKit(SetDoorDefaults), 0);
  // This has to follow the defaults, which would turn the session back into a local one.
  StartRemoteSession(0);
  ClearOutput();
  ASSERT_EQ(RunKit([] { SendLine(0, 7, 0, "Hello"); }), 0);
  EXPECT_EQ(CallerBytes(), "Hello\r\n");
  // DirtySession switched Snoop off, so this also shows that the defaults switched it on again.
  EXPECT_NE(LocalBytes().find("Hello"), std::string::npos) << LocalBytes();
}

TEST_F(StartUpTest, FiveMinutesAndFiveIdleMinutesUntilTheDropFileSaysOtherwise) {
  DirtySession();
  ASSERT_EQ(RunKit(SetDoorDefaults), 0);
  // Four ticks take TimeLeft from 5 to 1, and the fifth brings it to 0 and ends the run with the
  // time limit's code 2.
  for (int minute = 1; minute <= 4; ++minute) {
    EXPECT_EQ(RunKit(MinuteTick), 0) << minute;
  }
  EXPECT_EQ(RunKit(MinuteTick), 2);

  DirtySession();
  ASSERT_EQ(RunKit(SetDoorDefaults), 0);
  // With 60 minutes left the time limit stays out of reach, so the fifth tick can only end the run
  // through inactivity, with code 3. Idle minutes count only while Waiting is set.
  Session.TimeLeft = 60;
  Session.Waiting = true;
  for (int minute = 1; minute <= 4; ++minute) {
    EXPECT_EQ(RunKit(MinuteTick), 0) << minute;
  }
  EXPECT_EQ(RunKit(MinuteTick), 3);
}

TEST_F(StartUpTest, DoorShutdownRunsOnEveryHalt) {
  hookCalls = 0;
  int code = RunKit([] {
    // The defaults drop any hook set earlier, so the hook is installed after them, within the same
    // run that halts.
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
    // Without this, the notice of an earlier case that was on could be found in a later case that
    // is off.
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

TEST_F(StartUpTest, InitDoorClearsTheScreenAndStartsLocalWithABlankLine) {
  ASSERT_EQ(RunKit([this] { LocalWrite(Console(), "left by an earlier program"); }), 0);
  ASSERT_EQ(RunKit(InitDoor), 0);
  EXPECT_EQ(ScreenRow(1), std::string(kScreenCols, ' '));
  EXPECT_EQ(LocalWhereX(Console()), 1);
  // The cursor starts in row 1; one line end takes it to row 2, and the 48 spaces with their CR LF
  // take it to row 3.
  EXPECT_EQ(LocalWhereY(Console()), 3);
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
  // Drops what starting the remote session may have left, so the checks below see only what
  // GetDorinfo does.
  ClearOutput();
  EXPECT_EQ(RunKit(GetDorinfo), 4);
  EXPECT_TRUE(Fossil().Calls().empty());
  EXPECT_EQ(LocalBytes(), "");
}

TEST_F(StartUpTest, MissingDropFileIsTraced) {
  SetEnv("KS_DEBUG", "ON");
  ASSERT_EQ(RunKit(SetDoorDefaults), 0);
  // The run ends here with 4, yet the log must already hold both lines in full, the failure
  // included.
  EXPECT_EQ(RunKit(GetDorinfo), 4);
  EXPECT_EQ(LogMessages(ReadFileBytes(Path("KS_DEBUG.LOG"))),
            (std::vector<std::string>{"Searching For DORINFO1.DEF",
                                      "Could not find DORINFO1.DEF"}));
}

TEST_F(StartUpTest, DropFileReadIsTracedInOrder) {
  SetEnv("KS_DEBUG", "on");
  // The file stops after its fourth line: the fields that are absent are no error, and the message
  // name is traced as empty.
  WriteFileBytes(Path("DORINFO1.DEF"), "A BBS\r\nS\r\nO\r\nCOM0\r\n");
  ASSERT_EQ(RunKit(SetDoorDefaults), 0);
  ASSERT_EQ(RunKit(GetDorinfo), 0);
  EXPECT_EQ(LogMessages(ReadFileBytes(Path("KS_DEBUG.LOG"))),
            (std::vector<std::string>{"Searching For DORINFO1.DEF", "Reading Dorinfo",
                                      "Assigning Online Message Name for RA 1.xx",
                                      "Message name = ", "GetDorinfo completed successfully!"}));
  EXPECT_EQ(Session.BbsName.str(), "A BBS");
}

TEST_F(StartUpTest, DropFileReadShowsTheCallerOnStatusPageOne) {
  WriteFileBytes(Path("DORINFO1.DEF"),
                 "A BBS\r\nSY\r\nOP\r\nCOM0\r\n\r\n\r\nJANE\r\nDOE\r\nSPRINGFIELD\r\n");
  DirtySession();
  ASSERT_EQ(RunKit(SetDoorDefaults), 0);
  ASSERT_EQ(RunKit(GetDorinfo), 0);
  ASSERT_EQ(RunKit(ShowStatusLine), 0);
  // The drop file gives the names in capitals, and the status line shows them in mixed case.
  EXPECT_NE(ScreenRow(24).find("Jane Doe of Springfield at "), std::string::npos) << ScreenRow(24);
  EXPECT_NE(ScreenRow(25).find("Security: "), std::string::npos) << ScreenRow(25);
  // Row 24 shows page one's top text, where DirtySession had put its stale line.
  EXPECT_EQ(ScreenRow(24).find("stale"), std::string::npos) << ScreenRow(24);
}

}  // namespace
