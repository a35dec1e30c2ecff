// A caller who stops reading: the run ends with the send time-out (exit 7) one bound after the
// line stopped taking bytes, whatever the door was doing, and a caller who floods keys without
// reading is held back by a transmit buffer of fixed size. The clock runs six times fast.
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/door_process.h"
#include "support/probe_dir.h"

namespace {

const std::string kProbe = TEST_PROGRAM_DIR "/kit_probe";
const std::string kPrompt = "Say something: ";
constexpr int kSpeedUp = 6;
constexpr int kBoundSeconds = 60;

struct StuckCase {
  const char* name;
  bool outBuff;
  const char* command;  // what the caller types before reading stops
  bool floodKeys;       // the caller then types on without reading
};

void PrintTo(const StuckCase& c, std::ostream* out) { *out << c.name; }

class SendBoundTest : public ::testing::TestWithParam<StuckCase> {};

TEST_P(SendBoundTest, ALineThatStopsTakingBytesEndsTheRunOneBoundLater) {
  const StuckCase& c = GetParam();
  {
    ProbeDir dir("kitsend");
    DoorProcessOptions options;
    options.program = kProbe;
    options.directory = dir.path();
    options.faketime = "@2026-01-01 10:00:00 x" + std::to_string(kSpeedUp);
    if (c.outBuff) options.env = {{"OUTBUFF", "ON"}};
    DoorProcess door(options);
    door.ReadUntil(kPrompt, 10000);
    // From here on the caller reads nothing.
    using Clock = std::chrono::steady_clock;
    auto fakeSeconds = [](Clock::duration d) {
      return std::chrono::duration<double>(d).count() * kSpeedUp;
    };
    Clock::time_point start = Clock::now();
    Clock::time_point lastTaken = start;
    door.Send(c.command);
    const std::string keys(4096, 'a');
    while (door.Running() && Clock::now() - start < std::chrono::seconds(60)) {
      while (c.floodKeys && door.SendWithoutWaiting(keys) > 0) lastTaken = Clock::now();
      usleep(2000);
    }
    Clock::time_point end = Clock::now();
    EXPECT_EQ(door.Wait(10000), 7) << c.name;
    EXPECT_GE(fakeSeconds(end - start), kBoundSeconds - 5) << c.name;
    EXPECT_LE(fakeSeconds(end - start), kBoundSeconds + 50) << c.name;
    // The door's buffers filled, and it took no more keys from then on: a door that went on
    // taking them would have taken some until the end. (How soon they fill is the machine's
    // pace: a key echoed at a time into the transmit buffer.)
    if (c.floodKeys) {
      EXPECT_GE(fakeSeconds(end - lastTaken), kBoundSeconds / 4) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stuck, SendBoundTest,
    ::testing::Values(StuckCase{"LongOutput", false, "deluge\r", false},
                      StuckCase{"LongOutputBuffered", true, "deluge\r", false},
                      StuckCase{"KeyEchoesBuffered", true, "", true},
                      StuckCase{"KeyEchoes", false, "", true}),
    [](const ::testing::TestParamInfo<StuckCase>& info) { return std::string(info.param.name); });

}  // namespace
