// A caller who reads 200 bytes a second while a 2 MB welcome screen goes out: the door waits for
// room most of the time, and those waits keep the session's rules. The time limit ends the run,
// a caller who types nothing is dropped for inactivity, one who types is not, and the end of the
// run waits for the line no longer than the send bound. The clock runs twenty times fast.
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/door_process.h"
#include "vote/vote_bbs.h"

namespace {

constexpr int kSpeedUp = 20;
constexpr double kBytesPerFakeSecond = 200;
// Long past every end the cases expect, and far short of the screen's end at this pace.
constexpr double kGiveUpFakeSeconds = 15 * 60;

std::string TwoMegabyteScreen() {
  std::string screen;
  for (int line = 0; screen.size() < 2 * 1024 * 1024; ++line) {
    std::string text = "Welcome line " + std::to_string(line) + " ";
    text.resize(78, static_cast<char>('a' + line % 26));
    screen += text + "\r";
  }
  return screen;
}

struct SlowCase {
  const char* name;
  int minutes;         // in the drop file
  bool typesEachMinute;
  int exitCode;
  double earliest;     // fake seconds from the start to the end of the run
  double latest;
};

void PrintTo(const SlowCase& c, std::ostream* os) { *os << c.name; }

class SlowCaller : public ::testing::TestWithParam<SlowCase> {};

TEST_P(SlowCaller, TheSessionsRulesEndTheRunWhileOutputWaits) {
  const SlowCase& c = GetParam();
  VoteBbs bbs;
  bbs.WriteCaller(kNewbieUser, kNewUserLevel, c.minutes);
  bbs.WriteFile("VOTEWEL1.ANS", TwoMegabyteScreen());
  DoorProcessOptions options = bbs.Door();
  options.faketime = "@2026-01-01 10:00:30 x" + std::to_string(kSpeedUp);
  options.lineSendBuffer = 4096;
  DoorProcess door(options);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  auto fakeSeconds = [&] {
    return std::chrono::duration<double>(Clock::now() - start).count() * kSpeedUp;
  };
  double nextKeyAt = 30;
  while (door.Running() && fakeSeconds() < kGiveUpFakeSeconds) {
    const auto allowed = static_cast<std::size_t>(fakeSeconds() * kBytesPerFakeSecond);
    if (door.Received().size() < allowed) {
      door.ReadAtMost(allowed - door.Received().size(), 10);
    } else {
      usleep(10000);
    }
    if (c.typesEachMinute && fakeSeconds() >= nextKeyAt) {
      door.Send("x");
      nextKeyAt += 60;
    }
  }
  const double ended = fakeSeconds();
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), c.exitCode) << door.StderrText();
  EXPECT_GE(ended, c.earliest);
  EXPECT_LE(ended, c.latest);
  EXPECT_TRUE(Contains(door.Received(), "Welcome line 0 "));
}

// The first poll counts a minute; the clock starts half a minute before the next.
INSTANTIATE_TEST_SUITE_P(
    Ends, SlowCaller,
    ::testing::Values(
        // One minute left: the next minute ends it, and the rest in the buffer gets the send
        // bound at the most.
        SlowCase{"TimeLimit", 2, false, 2, 20, 200},
        // Five minutes without a key while the screen crawls out: the warning, then the drop.
        SlowCase{"Inactivity", 30, false, 3, 230, 520},
        // A caller who types is there: the time limit ends the run, long after the inactivity
        // drop would have come.
        SlowCase{"KeysKeepItAlive", 8, true, 2, 360, 620}),
    [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

}  // namespace
