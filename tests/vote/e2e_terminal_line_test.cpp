// A terminal as the caller's line: the door sets a cooked pty raw for the run, whichever way it
// gets it (standard input and output, an inherited descriptor, a device path), and gives the
// terminal back with the settings it found, however the run ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/pty_settings.h"
#include "support/shell_command.h"
#include "vote_bbs.h"

namespace {

// Hangs the terminal up as a modem line does on carrier loss: every open descriptor of it
// reads end of file and refuses changes; the device stays.
bool HangUpTerminal(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  bool done = fd >= 0 && ioctl(fd, TIOCVHANGUP) == 0;
  if (fd >= 0) close(fd);
  return done;
}

// Makes TNUV.DAT unusable in the middle of the run: its next open fails.
void QueueFileBecomesADirectory(const VoteBbs& bbs) {
  ASSERT_EQ(unlink(bbs.Path("TNUV.DAT").c_str()), 0);
  ASSERT_EQ(mkdir(bbs.Path("TNUV.DAT").c_str(), 0755), 0);
}

struct RoadCase {
  const char* name;
  std::function<void(VoteBbs&, DoorProcessOptions&)> prepare;
  // Runs once the door waits at the menu prompt with the line raw.
  std::function<void(VoteBbs&, DoorProcess&)> end;
  int exitCode;
  bool needsRoot = false;
};

const RoadCase kRoads[] = {
    {"OrderlyEnd", nullptr, [](VoteBbs&, DoorProcess& d) { d.Send("1\rnYnQ\r"); }, 0},
    {"CarrierLoss", nullptr,
     [](VoteBbs&, DoorProcess& d) { ASSERT_TRUE(HangUpTerminal(d.PtyPath())) << errno; }, 1,
     true},
    {"TimeLimit",
     [](VoteBbs& b, DoorProcessOptions& o) {
       DorinfoFields fields;
       fields.Port = "COM1";
       fields.Graphics = 0;
       fields.FirstName = "Vera";
       fields.LastName = "Voter";
       fields.Security = kVoterLevel;
       fields.Minutes = 4;  // before the inactivity limit of 5 minutes
       b.WriteDorinfo(fields);
       o.faketime = "@2026-01-01 10:00:00 x60";
     },
     nullptr, 2},
    {"Inactivity",
     [](VoteBbs&, DoorProcessOptions& o) { o.faketime = "@2026-01-01 10:00:00 x60"; }, nullptr,
     3},
    {"FatalFileError", nullptr,
     [](VoteBbs& b, DoorProcess& d) {
       QueueFileBecomesADirectory(b);
       d.Send("1\r");
     },
     5},
    {"Sigterm", nullptr, [](VoteBbs&, DoorProcess& d) { d.Signal(SIGTERM); }, 1},
    {"Sighup", nullptr, [](VoteBbs&, DoorProcess& d) { d.Signal(SIGHUP); }, 1},
};

struct LineKind {
  const char* name;
  CallerLine line;
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const LineKind& k, std::ostream* os) { *os << k.name; }

const LineKind kTerminalLines[] = {
    {"Stdio", CallerLine::Stdio}, {"Fd", CallerLine::PtyFd}, {"DevicePath", CallerLine::PtyPath}};

class TerminalRoad : public ::testing::TestWithParam<std::tuple<LineKind, RoadCase>> {};

TEST_P(TerminalRoad, TheLineIsRawForTheRunAndAsFoundAfterIt) {
  const auto& [kind, road] = GetParam();
  if (road.needsRoot && geteuid() != 0) GTEST_SKIP() << "hanging up a terminal takes root";
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
  DoorProcessOptions options = bbs.Door();
  options.line = kind.line;
  const termios before = CookedSettings();
  options.ptySettings = before;
  if (road.prepare) road.prepare(bbs, options);
  DoorProcess door(options);

  door.ReadUntil("P2", kDoorTimeoutMs);
  door.Send("x");
  ASSERT_TRUE(Contains(door.ReadUntil("P5", kDoorTimeoutMs), "P5")) << door.Received();
  ExpectRawAtTheSameSpeed(door, before);
  if (road.end) road.end(bbs, door);
  EXPECT_EQ(door.Wait(30000), road.exitCode) << door.StderrText();

  termios after{};
  ASSERT_TRUE(door.PtySettings(after));
  EXPECT_EQ(SettingsText(after), SettingsText(before));
}

INSTANTIATE_TEST_SUITE_P(
    Door, TerminalRoad, ::testing::Combine(::testing::ValuesIn(kTerminalLines),
                                           ::testing::ValuesIn(kRoads)),
    [](const ::testing::TestParamInfo<TerminalRoad::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// A whole vote typed on a cooked pty in stdio mode: Enter is CR, every key is echoed once, by
// the door, and the vote is on disk.
TEST(DoorOnATerminal, AVoteOnACookedPtyInStdioMode) {
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {}),
                  EntryWithVotes(kQueuedUser, 0, 0, 0, {})});
  DoorProcessOptions options = bbs.Door();
  options.line = CallerLine::Stdio;
  options.ptySettings = CookedSettings();
  DoorProcess door(options);
  door.ReadUntil("P2", kDoorTimeoutMs);
  door.Send("x");
  door.ReadUntil("P5", kDoorTimeoutMs);
  std::size_t from = door.Received().size();
  door.Send("2\r");
  door.ReadUntil("P6", kDoorTimeoutMs, from);
  door.Send("nAyNice\rQ\r");
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 0);
  EXPECT_EQ(door.Received().substr(from),
            "2\r\nCard Quinn Queued\r\nY0 N0 A0 M0 C0|14\r\n\r\n"
            "P6N\b \b\b \b\b \bP8\r\nP17 abstain 1\r\n\r\n"
            "P9Y\b \b\b \b\b \b\r\nP10\r\nP11Nice\r\n"
            "TOPMENU\r\n\r\n1) Nick Newbie\r\n\r\nP5Q\r\n");
  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[1].AbstainVotes, 1);
  EXPECT_EQ(queue[1].Voters[0], kVoterUser);
  EXPECT_EQ(queue[1].Comments[0], "Nice");
}


// The same on a real terminal: a tmux pane, cooked as a shell leaves it, is the caller's line
// (DOOR_COM1=stdio); the keys are tmux's own, and `stty -a` is the judge of what came back.
class DoorInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    socket_ = "tvote-line-" + std::to_string(getpid());
    bbs_.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
    WriteFileBytes(bbs_.Path("run.sh"),
                   "stty -a > stty.before\n"
                   "DOOR_COM1=stdio '" TVOTE_BINARY "'\n"
                   "echo EXIT=$?\n"
                   "stty -a > stty.after\n"
                   "sleep 60\n");
    Tmux("new-session -d -x 80 -y 25 -s door \"cd '" + bbs_.Dir() + "' && env -u DOOR_COM1 "
         "TERM=xterm sh run.sh\"");
  }
  void TearDown() override {
    if (!socket_.empty()) Tmux("kill-server");
  }

  std::string Tmux(const std::string& args) {
    return RunCommand("tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }
  std::string Screen() { return Tmux("capture-pane -p -t door"); }
  void Type(const std::string& keys) { Tmux("send-keys -t door -l '" + keys + "'"); }
  void Enter() { Tmux("send-keys -t door Enter"); }

  bool WaitForScreen(const std::string& text, int timeoutMs = kDoorTimeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
      if (Screen().find(text) != std::string::npos) return true;
      usleep(50000);
    }
    ADD_FAILURE() << "never shown: " << text << "\n" << Screen();
    return false;
  }

  // What stty said before the door and after it.
  void ExpectSttyUnchanged() {
    for (int waited = 0; waited < kDoorTimeoutMs && !bbs_.Exists("stty.after"); waited += 50) {
      usleep(50000);
    }
    usleep(100000);  // stty has written it whole
    const std::string before = bbs_.ReadFile("stty.before");
    EXPECT_TRUE(Contains(before, " icanon ")) << before;  // the pane was cooked
    EXPECT_EQ(bbs_.ReadFile("stty.after"), before);
  }

  VoteBbs bbs_;
  std::string socket_;
};

TEST_F(DoorInTmux, AVoteTypedOnTheTerminalAndTheTerminalAsItWas) {
  ASSERT_TRUE(WaitForScreen("P2"));
  Type("x");
  ASSERT_TRUE(WaitForScreen("P5"));
  Type("1");
  Enter();
  ASSERT_TRUE(WaitForScreen("P6"));
  Type("nYy");
  ASSERT_TRUE(WaitForScreen("P11"));
  Type("Fine fellow");
  Enter();
  ASSERT_TRUE(WaitForScreen("EXIT=0"));
  const std::string screen = Screen();
  // Echoed once, by the door; a terminal left cooked would have shown each key twice.
  EXPECT_TRUE(Contains(screen, "P11Fine fellow\n")) << screen;
  EXPECT_TRUE(Contains(screen, "P15 yes 1")) << screen;
  ExpectSttyUnchanged();
  const VoteRecord entry = bbs_.ReadQueue()[0];
  EXPECT_EQ(entry.YesVotes, 1);
  EXPECT_EQ(entry.Comments[0], "Fine fellow");
}

TEST_F(DoorInTmux, TheTerminalIsRawForTheRunAndAsItWasAfterSigterm) {
  ASSERT_TRUE(WaitForScreen("P2"));
  std::string tty = Tmux("display-message -p -t door '#{pane_tty}'");
  tty.erase(tty.find_last_not_of('\n') + 1);
  const std::string during = RunCommand("stty -a -F '" + tty + "'");
  EXPECT_TRUE(Contains(during, " -icanon ") && Contains(during, " -echo ")) << during;
  std::string shell = Tmux("list-panes -t door -F '#{pane_pid}'");
  std::string door = RunCommand("pgrep -P " + std::to_string(std::stoi(shell)) + " tvote");
  ASSERT_FALSE(door.empty());
  kill(std::stoi(door), SIGTERM);
  ASSERT_TRUE(WaitForScreen("EXIT=1"));
  ExpectSttyUnchanged();
}

}  // namespace
