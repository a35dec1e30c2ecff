// The local transcript on a pipe that nobody reads: the door is held as by a full line, and a
// hang-up, SIGHUP or SIGTERM still ends the run as a carrier loss; a reader that comes late
// still gets every byte; one that never comes costs the transcript after a minute, and the
// caller's session goes on, its time limit running.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>

#include "support/door_process.h"
#include "vote/vote_bbs.h"

namespace {

constexpr char kEndOfScreen[] = "END OF WELCOME";

// Far more than a pipe and the door's transcript block hold together.
std::string BigWelcomeScreen() {
  std::string screen;
  for (int line = 0; screen.size() < 512 * 1024; ++line) {
    std::string text = "Welcome line " + std::to_string(line) + " ";
    text.resize(78, static_cast<char>('a' + line % 26));
    screen += text + "\r";
  }
  return screen + kEndOfScreen + "\r";
}

class StuckTranscript : public ::testing::Test {
 protected:
  void SetUp() override {
    bbs_.WriteCaller(kNewbieUser, kNewUserLevel);
    bbs_.WriteFile("VOTEWEL1.ANS", BigWelcomeScreen());
    fifo_ = bbs_.Path("transcript.fifo");
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    // Open for reading, and never read unless a test says so: the door's writes fill it.
    reader_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader_, 0);
  }

  void TearDown() override {
    if (reader_ >= 0) close(reader_);
  }

  // The real door with its standard output on the pipe.
  DoorProcessOptions DoorOnPipe() const {
    DoorProcessOptions options = bbs_.Door();
    options.program = "/bin/sh";
    options.args = {"-c", "exec \"$0\" > transcript.fifo", TVOTE_BINARY};
    return options;
  }

  // The caller got the start of the welcome screen and then nothing more: the door is held.
  void ExpectHeld(DoorProcess& door) {
    door.ReadUntil("Welcome line 0 ", kDoorTimeoutMs);
    ASSERT_TRUE(Contains(door.Received(), "Welcome line 0 ")) << door.StderrText();
    std::string got = door.ReadFor(1500);
    EXPECT_FALSE(Contains(got, kEndOfScreen));
    EXPECT_TRUE(door.Running());
  }

  // Reads the pipe and the caller's line until the door ends; the caller answers the pause that
  // follows the screen.
  std::string ReadPipeUntilDoorEnds(DoorProcess& door) {
    std::string out;
    bool answered = false;
    char buffer[65536];
    for (;;) {
      pollfd pfd{reader_, POLLIN, 0};
      poll(&pfd, 1, 10);
      ssize_t n = read(reader_, buffer, sizeof buffer);
      if (n > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 && !door.Running()) {
        return out;  // every writer has gone
      }
      door.ReadFor(10);
      if (!answered && Contains(door.Received(), kEndOfScreen)) answered = door.Send("x");
    }
  }

  VoteBbs bbs_;
  std::string fifo_;
  int reader_ = -1;
};

struct EndCase {
  const char* name;
  int signalNumber;  // 0: the caller hangs up
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class StuckTranscriptEnd : public StuckTranscript, public ::testing::WithParamInterface<EndCase> {};

TEST_P(StuckTranscriptEnd, EndsTheRunAsACarrierLoss) {
  DoorProcess door(DoorOnPipe());
  ExpectHeld(door);
  if (GetParam().signalNumber != 0) {
    door.Signal(GetParam().signalNumber);
  } else {
    door.CloseCaller();
  }
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 1) << door.StderrText();
}

INSTANTIATE_TEST_SUITE_P(Ends, StuckTranscriptEnd,
                         ::testing::Values(EndCase{"Sigterm", SIGTERM}, EndCase{"Sighup", SIGHUP},
                                           EndCase{"CallerHangsUp", 0}),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                           return std::string(info.param.name);
                         });

struct GiveUpCase {
  const char* name;
  int minutes;          // in the drop file; the first poll counts one
  bool sessionGoesOn;   // the caller gets the rest of the screen: the limit comes later
  double latest;        // fake seconds from the start to the end of the run
};

void PrintTo(const GiveUpCase& c, std::ostream* os) { *os << c.name; }

class StuckTranscriptGivenUp : public StuckTranscript,
                               public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(StuckTranscriptGivenUp, AfterAMinuteAndTheTimeLimitStillEndsTheRun) {
  constexpr int kSpeedUp = 20;
  const GiveUpCase& c = GetParam();
  bbs_.WriteCaller(kNewbieUser, kNewUserLevel, c.minutes);
  DoorProcessOptions options = DoorOnPipe();
  options.faketime = "@2026-01-01 10:00:30 x" + std::to_string(kSpeedUp);
  const auto start = std::chrono::steady_clock::now();
  DoorProcess door(options);
  // The caller reads all that comes and presses no key: the pause after the screen waits.
  const std::string got = door.ReadUntil(kEndOfScreen, 60000);
  EXPECT_EQ(Contains(got, kEndOfScreen), c.sessionGoesOn);
  EXPECT_EQ(door.Wait(60000), 2) << door.StderrText();
  const double fakeSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * kSpeedUp;
  EXPECT_LE(fakeSeconds, c.latest);
  const std::string line =
      "tvote: standard output took nothing for 60 seconds; the local transcript is given up\n";
  const std::string stderrText = door.StderrText();
  const std::size_t at = stderrText.find(line);
  ASSERT_NE(at, std::string::npos) << stderrText;
  EXPECT_EQ(stderrText.find(line, at + 1), std::string::npos) << stderrText;
}

// The clock starts half a minute before the next minute.
INSTANTIATE_TEST_SUITE_P(
    Limits, StuckTranscriptGivenUp,
    ::testing::Values(
        // Given up at 10:01:30; the pause after the screen ends with the time at 10:02.
        GiveUpCase{"LimitAfterTheGiveUp", 3, true, 150},
        // The limit at 10:01 comes while the door is held and ends the run there; the rest of
        // the transcript is given up a minute after it stopped.
        GiveUpCase{"LimitWhileHeld", 2, false, 100}),
    [](const ::testing::TestParamInfo<GiveUpCase>& info) { return std::string(info.param.name); });

// The open flags of the door's standard output as the system reports them; -1 where it cannot.
long StdoutOpenFlags(pid_t pid) {
  const std::string info = ReadFileBytes("/proc/" + std::to_string(pid) + "/fdinfo/1");
  const std::size_t at = info.find("flags:");
  if (at == std::string::npos) return -1;
  return std::strtol(info.c_str() + at + 6, nullptr, 8);
}

// The description of standard output is the BBS's as well: waiting on it leaves it blocking.
TEST_F(StuckTranscript, HeldDoorLeavesStandardOutputBlocking) {
  DoorProcess door(DoorOnPipe());
  ExpectHeld(door);
  const long flags = StdoutOpenFlags(door.Pid());
  if (flags < 0) GTEST_SKIP() << "no fdinfo on this system";
  EXPECT_EQ(flags & O_NONBLOCK, 0) << std::oct << flags;
  door.CloseCaller();
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 1) << door.StderrText();
}

TEST_F(StuckTranscript, LateReaderGetsTheWholeTranscript) {
  DoorProcess door(DoorOnPipe());
  ExpectHeld(door);
  std::string transcript = ReadPipeUntilDoorEnds(door);
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 0);
  std::size_t start = transcript.find("Welcome line 0 ");
  ASSERT_NE(start, std::string::npos);
  std::string screen = BigWelcomeScreen();
  // The screen's lines arrive whole and in order, CR as the file has it, LF added by the door.
  std::size_t end = transcript.find(kEndOfScreen, start);
  ASSERT_NE(end, std::string::npos) << transcript.size() << " bytes";
  std::string shown = transcript.substr(start, end - start);
  std::string expected = screen.substr(0, screen.find(kEndOfScreen));
  std::erase(shown, '\n');
  EXPECT_EQ(shown.size(), expected.size());
  EXPECT_TRUE(shown == expected);
  EXPECT_TRUE(Contains(transcript, "ADDEDNUV")) << transcript.substr(transcript.size() - 200);
}

}  // namespace
