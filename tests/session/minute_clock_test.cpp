// The caller's minutes are counted from the clock: kit_probe runs on a socket under a stopped
// libfaketime clock, which the test moves step by step through its timestamp file.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bbs_fixture.h"
#include "support/door_process.h"

namespace {

const std::string kProbe = TEST_PROGRAM_DIR "/kit_probe";
const std::string kPrompt = "Say something: ";
constexpr int kTimeoutMs = 10000;

// kit_probe on COM1 with `minutes` left, its clock read from a file that starts at `start`.
class ClockedProbe {
 public:
  ClockedProbe(int minutes, const char* start) {
    DorinfoFields fields;
    fields.Port = "COM1";
    fields.Graphics = 0;
    fields.Minutes = minutes;
    bbs_.WriteDorinfo(fields);
    SetFaketimeFile(ClockFile(), start);
    DoorProcessOptions options;
    options.program = kProbe;
    options.directory = bbs_.Dir();
    options.faketimeFile = ClockFile();
    options.env = {{"TZ", "UTC0"}};
    door_.emplace(options);
  }

  std::string ClockFile() const { return bbs_.Path("clock"); }
  DoorProcess& Door() { return *door_; }

  // Sets the clock, asks for the minutes left and returns the probe's answer up to its prompt.
  std::string TimeLeftAt(const char* clock) {
    SetFaketimeFile(ClockFile(), clock);
    const std::size_t from = door_->Received().size();
    door_->Send("time\r");
    return door_->ReadUntil("\r\n" + kPrompt, kTimeoutMs, from).substr(from);
  }

 private:
  BbsFixture bbs_;
  std::optional<DoorProcess> door_;
};

std::string Answer(int minutes) {
  return "time\r\nTime left " + std::to_string(minutes) + "\r\n" + kPrompt;
}

struct ClockStep {
  const char* clock;
  int timeLeft;
};

struct MinuteCase {
  const char* name;
  int minutes;  // from the drop file
  std::vector<ClockStep> steps;  // the first sets the clock the run starts with
};

void PrintTo(const MinuteCase& c, std::ostream* os) { *os << c.name; }

class MinuteCount : public ::testing::TestWithParam<MinuteCase> {};

TEST_P(MinuteCount, EachNewMinuteOfTheClockCountsOnce) {
  const MinuteCase& c = GetParam();
  ClockedProbe probe(c.minutes, c.steps.front().clock);
  ASSERT_NE(probe.Door().ReadUntil(kPrompt, kTimeoutMs).find(kPrompt), std::string::npos);
  for (const ClockStep& step : c.steps) {
    EXPECT_EQ(probe.TimeLeftAt(step.clock), Answer(step.timeLeft)) << step.clock;
  }
  probe.Door().Send("quit\r");
  EXPECT_EQ(probe.Door().Wait(kTimeoutMs), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, MinuteCount,
    ::testing::Values(
        // The run starts with minute 0 as the one last seen: any other minute counts at once.
        MinuteCase{"FirstPollCountsTheMinuteItSees", 10,
                   {{"2026-03-04 13:37:00", 9},
                    {"2026-03-04 13:37:59", 9},
                    {"2026-03-04 13:38:00", 8},
                    {"2026-03-04 13:38:30", 8},
                    {"2026-03-05 00:00:00", 7},
                    {"2026-03-05 00:01:00", 6}}},
        MinuteCase{"AtMidnightTheFirstPollSeesNoNewMinute", 10,
                   {{"2026-03-04 00:00:10", 10},
                    {"2026-03-04 00:00:50", 10},
                    {"2026-03-04 00:01:00", 9}}},
        // The same minute of another hour or day is a new minute.
        MinuteCase{"SameMinuteOfAnotherHourCounts", 10,
                   {{"2026-03-04 13:37:00", 9},
                    {"2026-03-04 14:37:00", 8},
                    {"2026-03-05 14:37:00", 8}}}),
    ::testing::PrintToStringParamName());

TEST(MinuteCountEnd, TheLastMinuteEndsTheRunWithTheTimeLimit) {
  ClockedProbe probe(2, "2026-03-04 13:37:00");
  probe.Door().ReadUntil(kPrompt, kTimeoutMs);
  EXPECT_EQ(probe.TimeLeftAt("2026-03-04 13:37:30"), Answer(1));
  SetFaketimeFile(probe.ClockFile(), "2026-03-04 13:38:00");
  const std::size_t from = probe.Door().Received().size();
  probe.Door().Send("time\r");
  EXPECT_EQ(probe.Door().Wait(kTimeoutMs), 2);
  EXPECT_EQ(probe.Door().Received().find("Time left", from), std::string::npos)
      << probe.Door().Received();
}

}  // namespace
