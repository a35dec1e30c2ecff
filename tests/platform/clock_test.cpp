/*
 * Checks the door's clock readings and pauses against the system's own clocks. Exact text is
 * compared only in a separate probe process whose clock stands still. In the test process time
 * keeps running, so expected values are read just before and after each reading, and a reading is
 * thrown away if the second turned in between. The pause tests share a fixture that puts a
 * counting line driver in use, which shows whether a pause or an explicit release of output
 * drained the line.
 */
#include "platform/run/clock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "door/session/kit_parts.h"
#include "platform/console/local_console.h"
#include "platform/line/fossil_driver.h"
#include "support/door_process.h"

namespace {

const std::string kClockProbe = TEST_PROGRAM_DIR "/clock_probe";

// Takes the text after the first "tag " up to the line's end, or "" when the tag is absent. With
// no newline, end is npos and the length comes out larger than what is left, which substr cuts to
// the rest of the output.
std::string OutputLine(const std::string& output, const std::string& tag) {
  std::size_t at = output.find(tag + " ");
  if (at == std::string::npos) return "";
  std::size_t end = output.find('\n', at);
  return output.substr(at + tag.size() + 1, end - at - tag.size() - 1);
}

TEST(ClockTest, ReadsTheLocalTimeOfTheSystemClock) {
  DoorProcessOptions options;
  options.program = kClockProbe;
  options.line = CallerLine::None;
  options.faketime = "2026-03-04 05:06:07";  // stopped
  // Pins local time to UTC, so the CLOCK line does not depend on the host's zone. The ZONED line
  // is expected 5 h 30 min ahead: 05:06 becomes 10:36.
  options.env = {{"TZ", "UTC0"}};
  DoorProcess probe(options);
  ASSERT_EQ(probe.Wait(20000), 0) << probe.StderrText();
  const std::string output = probe.StdoutText();
  EXPECT_EQ(OutputLine(output, "CLOCK"), "2026-03-04 05:06:07.00 3000") << output;
  EXPECT_EQ(OutputLine(output, "ZONED"), "2026-03-04 10:36:07.00") << output;
}

// The local time is kept for a second: it must still be the clock's own at every read, before
// and after the second turns.
TEST(ClockTest, EachReadIsTheLocalTimeOfItsSecond) {
  std::optional<time_t> first;
  bool turned = false;
  // time() may lag the clock the door reads (a coarser one): the reads are bracketed by that.
  const auto now = [] {
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    return at.tv_sec;
  };
  // 300 steps of 10 ms last about three seconds, enough to see a second turn, and the bound ends
  // the test if the clock never moves.
  for (int step = 0; step < 300 && !turned; ++step) {
    const time_t before = now();
    const DosClock read = ReadDosClock();
    if (now() != before) continue;  // the second turned during the read
    tm local{};
    localtime_r(&before, &local);
    ASSERT_EQ(read.second, local.tm_sec);
    ASSERT_EQ(read.minute, local.tm_min);
    ASSERT_EQ(read.hour, local.tm_hour);
    ASSERT_EQ(read.day, local.tm_mday);
    if (!first) first = before;
    turned = before != *first;
    PauseMs(10);
  }
  EXPECT_TRUE(turned);
}

// A reading serves the millisecond it was taken in; a poll in a later one sees the clock move.
TEST(ClockTest, AReadingServesItsMillisecondAndTheNextReadsAfresh) {
  const long long taken = SteadyMs();
  const DosClock first = DosClockAt(taken);
  const auto same = [](const DosClock& a, const DosClock& b) {
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second && a.hundredths == b.hundredths;
  };
  // A fresh reading after 20 ms would differ by about two hundredths, so equality shows that the
  // old stamp still gets the old reading.
  PauseMs(20);
  EXPECT_TRUE(same(DosClockAt(taken), first));
  const auto now = [] {
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    return at.tv_sec;
  };
  bool turned = false;
  for (int step = 0; step < 300 && !turned; ++step) {
    PauseMs(10);
    const time_t before = now();
    const DosClock read = DosClockAt(SteadyMs());
    if (now() != before) continue;  // the second turned during the read
    tm local{};
    localtime_r(&before, &local);
    ASSERT_EQ(read.second, local.tm_sec);
    ASSERT_EQ(read.minute, local.tm_min);
    turned = read.second != first.second;
  }
  EXPECT_TRUE(turned);
}

TEST(ClockTest, NextSlotIsWithinFiveSeconds) {
  for (int i = 0; i < 1000; ++i) {
    int ms = MsToNextSlot();
    ASSERT_GE(ms, 1);
    ASSERT_LE(ms, 5000);
  }
}

TEST(ClockTest, FieldsAreInTheirRanges) {
  DosClock now = ReadDosClock();
  EXPECT_GE(now.year, 2000);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_LE(now.day, 31);
  EXPECT_LE(now.hour, 23);
  EXPECT_LE(now.minute, 59);
  // 60 is allowed because tm_sec may hold a leap second.
  EXPECT_LE(now.second, 60);
  EXPECT_GE(now.hundredths, 0);
  EXPECT_LE(now.hundredths, 99);
}

// Counts into an int owned by the caller, which must outlive this driver.
struct DrainCounter : FossilDriver {
  int* drains;
  explicit DrainCounter(int* counter) : drains(counter) {}
  uint16_t Call(const FossilRegs&) override { return 0; }
  void Drain() override { ++*drains; }
};

class PauseTest : public ::testing::Test {
 protected:
  // The nanosecond part may be negative and still adds up: from 1.9 s to 2.1 s is 1000 - 800 = 200
  // ms.
  static double ElapsedMs(const timespec& since) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000.0 + (now.tv_nsec - since.tv_nsec) / 1e6;
  }
  // Members are built in this order and destroyed in reverse: the counter comes before the line
  // that points to it, and parts_ comes last because it is made from line_ and console_.
  int drains_ = 0;
  DrainCounter line_{&drains_};
  LocalConsole console_{[](std::string_view) {}, {}};
  KitPartsInUse parts_{KitParts{line_, console_, OutputWaitHooks{}}};
};

TEST_F(PauseTest, SleepsAndLeavesTheLineAlone) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  PauseMs(60);
  EXPECT_GE(ElapsedMs(start), 60.0);
  PauseMs(0);
  EXPECT_EQ(drains_, 0) << "what the door sends before a pause is the door's to let go";
  LetOutputLeave();
  EXPECT_EQ(drains_, 1);
}

// A real handler is needed: SIGALRM's default action ends the process, and an ignored signal would
// not interrupt a sleep.
void IgnoreAlarm(int) {}

TEST_F(PauseTest, ASignalDoesNotCutThePauseShort) {
  struct sigaction quiet {};
  quiet.sa_handler = IgnoreAlarm;  // no SA_RESTART: nanosleep sees EINTR
  struct sigaction old {};
  sigaction(SIGALRM, &quiet, &old);
  itimerval every10ms{{0, 10000}, {0, 10000}};
  setitimer(ITIMER_REAL, &every10ms, nullptr);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  PauseMs(100);
  double elapsed = ElapsedMs(start);
  // A zero timer disarms the alarm. This must come before the old action is restored, or a late
  // SIGALRM could end the test program.
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_GE(elapsed, 100.0);
}

}  // namespace
