/*
 * Checks the debug log by the bytes it leaves on disk, and the clock texts against the C library's
 * own formatting. One test starts a separate program under a pinned clock to compare whole lines.
 * The others set Session.DebugLog, call WriteDebug through RunKit and look at the file in the
 * test's directory, so the switch has to be set before the run. RunKit gives 0 for an ordinary end
 * and 5 when the log cannot be written.
 */
#include "door/session/debug_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "door/session/door_session.h"
#include "session/session_test.h"
#include "support/door_process.h"

namespace {

const std::string kDebugLine = TEST_PROGRAM_DIR "/debug_line";

using DebugLogTest = SessionTest;

TEST_F(DebugLogTest, ClockStampsTheLine) {
  struct Case {
    const char* clock;
    const char* message;
    const char* line;
  };
  const Case cases[] = {
      {"1994-03-07 09:05:03", "Reading Dorinfo", "03-07-94  09:05:03   Reading Dorinfo\r\n"},
      {"2000-01-01 00:00:00", "x", "01-01-00  00:00:00   x\r\n"},
      {"2005-12-31 23:59:59", "Message name = ", "12-31-05  23:59:59   Message name = \r\n"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so the log holds just the one line.
    std::string dir = MakeTempDir("tvote-debuglog");
    DoorProcessOptions options;
    options.program = kDebugLine;
    options.args = {c.message};
    options.directory = dir;
    options.line = CallerLine::None;
    options.faketime = c.clock;
    // With the zone fixed, the pinned time reads the same on any machine.
    options.env = {{"TZ", "UTC"}};
    DoorProcess child(options);
    EXPECT_EQ(child.Wait(20000), 0) << child.StderrText();
    EXPECT_EQ(ReadFileBytes(dir + "/KS_DEBUG.LOG"), c.line) << c.clock;
    RemoveTree(dir);
  }
}

TEST_F(DebugLogTest, CreatedWhenMissingThenAppended) {
  Session.DebugLog = true;
  ASSERT_EQ(RunKit([] { WriteDebug("first"); }), 0);
  ASSERT_EQ(RunKit([] { WriteDebug("second"); }), 0);
  static const std::regex kLog(
      R"(\d\d-\d\d-\d\d  \d\d:\d\d:\d\d   first\r\n\d\d-\d\d-\d\d  \d\d:\d\d:\d\d   second\r\n)");
  // The real clock stamps these lines, so a pattern stands in for the digits. Matching the whole
  // file also rules out extra lines.
  std::string log = ReadFileBytes(Path("KS_DEBUG.LOG"));
  EXPECT_TRUE(std::regex_match(log, kLog)) << log;
}

TEST_F(DebugLogTest, ExistingLogInAnotherLetterCaseIsAppendedTo) {
  WriteFileBytes(Path("ks_debug.log"), "earlier run\r\n");
  Session.DebugLog = true;
  ASSERT_EQ(RunKit([] { WriteDebug("now"); }), 0);
  std::string log = ReadFileBytes(Path("ks_debug.log"));
  EXPECT_TRUE(log.starts_with("earlier run\r\n")) << log;
  EXPECT_TRUE(log.ends_with("   now\r\n")) << log;
  struct stat st{};
  // On a file system that tells letter cases apart, a second log under the upper-case name would
  // show here.
  EXPECT_NE(stat(Path("KS_DEBUG.LOG").c_str(), &st), 0);
}

TEST_F(DebugLogTest, LineIsCutTo255Characters) {
  Session.DebugLog = true;
  // The stamp and its blanks take 21 characters, so 234 of the message's 250 fit into 255 and no
  // 'b' is left. The line end comes after the cut, which makes 257 bytes.
  ASSERT_EQ(RunKit([] { WriteDebug(std::string(240, 'a') + std::string(10, 'b')); }), 0);
  std::string log = ReadFileBytes(Path("KS_DEBUG.LOG"));
  ASSERT_EQ(log.size(), 255u + 2u);
  EXPECT_EQ(log.substr(21, 236), std::string(234, 'a') + "\r\n");
}

TEST_F(DebugLogTest, OffWritesNothing) {
  Session.DebugLog = false;
  ASSERT_EQ(RunKit([] { WriteDebug("quiet"); }), 0);
  struct stat st{};
  EXPECT_NE(stat(Path("KS_DEBUG.LOG").c_str(), &st), 0);
}

TEST_F(DebugLogTest, LogThatCannotBeWrittenIsFatal) {
  // A directory under the log's name makes opening it for writing fail, even for root, which file
  // permissions would not.
  ASSERT_EQ(mkdir(Path("KS_DEBUG.LOG").c_str(), 0755), 0);
  Session.DebugLog = true;
  EXPECT_EQ(RunKit([] { WriteDebug("lost"); }), 5);
  EXPECT_EQ(LocalBytes(), "");
  EXPECT_EQ(CallerBytes(), "");
}

TEST(ClockText, FollowsTheLocalClock) {
  // The C clock is read before and after the two calls, so a second or a date that turns in
  // between still matches one side.
  std::time_t before = std::time(nullptr);
  std::string date = DateText();
  std::string time = TimeText();
  std::time_t after = std::time(nullptr);
  auto format = [](std::time_t t, const char* pattern) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, pattern, &local);
    return std::string(text);
  };
  EXPECT_TRUE(date == format(before, "%m-%d-%y") || date == format(after, "%m-%d-%y")) << date;
  EXPECT_TRUE(time == format(before, "%H:%M:%S") || time == format(after, "%H:%M:%S")) << time;
}

}  // namespace
