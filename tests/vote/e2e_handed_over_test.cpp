// What the BBS hands the door at start: standard descriptors that were closed are never taken
// by the door's own files, a line is only what was open at start, and a caller's line that is
// standard output's own file never gets the local transcript too.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vote_bbs.h"

namespace {

struct ClosedCase {
  const char* name;
  std::vector<int> closed;
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class ClosedAtStart : public ::testing::TestWithParam<ClosedCase> {};

// A fatal file error's line is written on standard error while the queue is open: with 0 to 2
// closed it would land in TNUV.DAT.
TEST_P(ClosedAtStart, AFatalFileErrorLeavesTheQueueAsItWas) {
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 1, 0, 0, {kSysopUser})});
  const std::string queueBefore = bbs.ReadFile("TNUV.DAT");
  ASSERT_EQ(unlink(bbs.Path("NUV3.ANS").c_str()), 0);
  ASSERT_EQ(mkdir(bbs.Path("NUV3.ANS").c_str(), 0755), 0);
  DoorProcessOptions options = bbs.Door();
  options.closedAtStart = GetParam().closed;
  DoorProcess door(options);
  ASSERT_TRUE(Contains(door.ReadUntil("P2", kDoorTimeoutMs), "P2")) << door.Received();
  door.Send("x1\r");
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 5);
  EXPECT_EQ(bbs.ReadFile("TNUV.DAT"), queueBefore);
}

INSTANTIATE_TEST_SUITE_P(Door, ClosedAtStart,
                         ::testing::Values(ClosedCase{"AllThree", {0, 1, 2}},
                                           ClosedCase{"StandardError", {2}},
                                           ClosedCase{"InputAndOutput", {0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StdioHalfCase {
  const char* name;
  int closed;
  const char* reason;
};

void PrintTo(const StdioHalfCase& c, std::ostream* os) { *os << c.name; }

class StdioWithAClosedHalf : public ::testing::TestWithParam<StdioHalfCase> {};

TEST_P(StdioWithAClosedHalf, IsAMissingFossilWithItsReason) {
  VoteBbs bbs;
  DoorProcessOptions options = bbs.Door();
  options.line = CallerLine::None;
  options.env.emplace_back("DOOR_COM1", "stdio");
  options.closedAtStart = {GetParam().closed};
  DoorProcess door(options);
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 0);
  EXPECT_EQ(door.StderrText(),
            std::string("tvote: COM1 (DOOR_COM1=stdio): ") + GetParam().reason + "\n");
  if (GetParam().closed != STDOUT_FILENO) {
    EXPECT_TRUE(Contains(door.StdoutText(), "WARNING!  Fossil not detected!")) << door.StdoutText();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Door, StdioWithAClosedHalf,
    ::testing::Values(StdioHalfCase{"Input", 0, "standard input is not open"},
                      StdioHalfCase{"Output", 1, "standard output is not open"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the caller gets for a vote, from the greeting to the door's end.
std::string CallerBytesOfAVote(const DoorProcessOptions& options) {
  DoorProcess door(options);
  door.ReadUntil("P2", kDoorTimeoutMs);
  door.Send("x");
  door.ReadUntil("P5", kDoorTimeoutMs);
  door.Send("1\rnYyFine\rQ\r");
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 0) << door.StderrText();
  EXPECT_EQ(door.StderrText(), "");
  return door.Received();
}

struct SettingCase {
  const char* name;
  const char* setting;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class LineOnStandardOutput : public ::testing::TestWithParam<SettingCase> {};

// A socket on standard input and output (socat's nofork), named as fd:0 or fd:1: the caller
// gets the session once, exactly as on a descriptor of its own, and the vote counts.
TEST_P(LineOnStandardOutput, TheCallerNeverGetsTheLocalTranscript) {
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
  const std::string alone = CallerBytesOfAVote(bbs.Door());
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
  DoorProcessOptions options = bbs.Door();
  options.line = CallerLine::SocketStdio;
  options.env.emplace_back("DOOR_COM1", GetParam().setting);
  EXPECT_EQ(CallerBytesOfAVote(options), alone);
  EXPECT_EQ(bbs.ReadQueue()[0].YesVotes, 1);
  EXPECT_EQ(bbs.ReadQueue()[0].Comments[0], "Fine");
}

INSTANTIATE_TEST_SUITE_P(Door, LineOnStandardOutput,
                         ::testing::Values(SettingCase{"StandardInput", "fd:0"},
                                           SettingCase{"StandardOutput", "fd:1"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
