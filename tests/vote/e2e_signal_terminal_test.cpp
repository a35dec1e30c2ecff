// Signals and the terminals: on a cooked pty the door's line is raw for the run and has the
// settings it was found with after any signal that ends the door; SIGINT and SIGQUIT end the run
// as a hang-up does. In the full-screen view a stop gives the sysop's shell its terminal back,
// and going on takes it again and shows the door's screen.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "support/pty_settings.h"
#include "support/shell_command.h"
#include "vote_bbs.h"

namespace {

struct SignalCase {
  const char* name;
  int number;
  int exitCode;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

constexpr int Killed(int number) { return 128 + number; }

const SignalCase kSignals[] = {
    {"Interrupt", SIGINT, 1},
    {"Quit", SIGQUIT, 1},
    {"User1", SIGUSR1, Killed(SIGUSR1)},
    {"User2", SIGUSR2, Killed(SIGUSR2)},
    {"Alarm", SIGALRM, Killed(SIGALRM)},
    {"VirtualAlarm", SIGVTALRM, Killed(SIGVTALRM)},
    {"Profiling", SIGPROF, Killed(SIGPROF)},
    {"CpuLimit", SIGXCPU, Killed(SIGXCPU)},
    {"Abort", SIGABRT, Killed(SIGABRT)},
    {"SegmentationFault", SIGSEGV, Killed(SIGSEGV)},
    {"BusError", SIGBUS, Killed(SIGBUS)},
    {"ArithmeticFault", SIGFPE, Killed(SIGFPE)},
    {"IllegalInstruction", SIGILL, Killed(SIGILL)},
    {"BadSystemCall", SIGSYS, Killed(SIGSYS)},
};

struct LineKind {
  const char* name;
  CallerLine line;
};

void PrintTo(const LineKind& k, std::ostream* os) { *os << k.name; }

const LineKind kLines[] = {{"Stdio", CallerLine::Stdio}, {"Fd", CallerLine::PtyFd}};

// Under AddressSanitizer its own handlers take SIGSEGV, SIGBUS and SIGFPE first and exit
// without the door's; these runs are about the door's handlers, so the sanitizer's stand aside.
void LeaveFaultsToTheDoor(DoorProcessOptions& options) {
  const char* given = std::getenv("ASAN_OPTIONS");
  std::string value = given == nullptr ? "" : std::string(given) + ":";
  options.env.emplace_back("ASAN_OPTIONS", value + "handle_segv=0:handle_sigbus=0:handle_sigfpe=0");
}

class SignalOnACookedPty : public ::testing::TestWithParam<std::tuple<LineKind, SignalCase>> {};

TEST_P(SignalOnACookedPty, EndsTheDoorWithTheLineAsItWasFound) {
  const auto& [kind, signal] = GetParam();
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
  DoorProcessOptions options = bbs.Door();
  options.line = kind.line;
  LeaveFaultsToTheDoor(options);
  const termios before = CookedSettings();
  options.ptySettings = before;
  DoorProcess door(options);
  door.ReadUntil("P2", kDoorTimeoutMs);
  door.Send("x");
  ASSERT_TRUE(Contains(door.ReadUntil("P5", kDoorTimeoutMs), "P5")) << door.Received();
  ExpectRawAtTheSameSpeed(door, before);
  door.Signal(signal.number);
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), signal.exitCode) << door.StderrText();
  termios after{};
  ASSERT_TRUE(door.PtySettings(after));
  EXPECT_EQ(SettingsText(after), SettingsText(before));
}

INSTANTIATE_TEST_SUITE_P(
    Door, SignalOnACookedPty,
    ::testing::Combine(::testing::ValuesIn(kLines), ::testing::ValuesIn(kSignals)),
    [](const ::testing::TestParamInfo<SignalOnACookedPty::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// A fault of the door's own (not a signal sent to it) ends it as the fault does, with the line
// given back first.
TEST(FaultOnACookedPty, EndsTheDoorWithTheLineAsItWasFound) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers stop the null write before it faults, and exit their own way";
#endif
  VoteBbs bbs;
  DoorProcessOptions options = bbs.Door({"fault"});
  options.program = TEST_PROGRAM_DIR "/failing_door";
  options.line = CallerLine::PtyFd;
  const termios before = CookedSettings();
  options.ptySettings = before;
  DoorProcess door(options);
  ASSERT_TRUE(Contains(door.ReadUntil("Press a key", kDoorTimeoutMs), "Press a key"));
  ExpectRawAtTheSameSpeed(door, before);
  door.Send("x");
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), Killed(SIGSEGV));
  termios after{};
  ASSERT_TRUE(door.PtySettings(after));
  EXPECT_EQ(SettingsText(after), SettingsText(before));
}

// Waits until the line's settings are as `wanted` says; false at the time-out.
bool WaitForSettings(DoorProcess& door, const std::function<bool(const termios&)>& wanted) {
  for (int waited = 0; waited < kDoorTimeoutMs; waited += 20) {
    termios now{};
    if (door.PtySettings(now) && wanted(now)) return true;
    usleep(20000);
  }
  return false;
}

class StopOnACookedPty : public ::testing::TestWithParam<LineKind> {};

// A stopped door leaves its caller's terminal as it was found; going on, it takes it raw again
// and the session goes on.
TEST_P(StopOnACookedPty, GivesTheLineBackAndTakesItAgain) {
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
  DoorProcessOptions options = bbs.Door();
  options.line = GetParam().line;
  const termios before = CookedSettings();
  options.ptySettings = before;
  DoorProcess door(options);
  door.ReadUntil("P2", kDoorTimeoutMs);
  door.Send("x");
  ASSERT_TRUE(Contains(door.ReadUntil("P5", kDoorTimeoutMs), "P5")) << door.Received();

  door.Signal(SIGTSTP);
  EXPECT_TRUE(WaitForSettings(door, [&](const termios& now) {
    return SettingsText(now) == SettingsText(before);
  })) << "the line stayed raw while the door was stopped";
  door.Signal(SIGCONT);
  EXPECT_TRUE(WaitForSettings(door, [](const termios& now) { return (now.c_lflag & ICANON) == 0; }))
      << "the line stayed cooked after the door went on";
  ExpectRawAtTheSameSpeed(door, before);
  door.Send("Q\r");
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 0) << door.StderrText();
  termios after{};
  ASSERT_TRUE(door.PtySettings(after));
  EXPECT_EQ(SettingsText(after), SettingsText(before));
}

INSTANTIATE_TEST_SUITE_P(Door, StopOnACookedPty, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// The door full-screen in a tmux pane under an interactive shell with job control, in a local
// session. dash, unlike bash, leaves the terminal as a stopped job left it, so `stty -a` in the
// shell shows what the door gave back.
class FullScreenStop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    if (RunCommand("command -v dash").empty()) GTEST_SKIP() << "dash is not installed";
    socket_ = "tvote-stop-" + std::to_string(getpid());
    bbs_.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
    DorinfoFields local;
    local.FirstName = "Vera";
    local.LastName = "Voter";
    local.Security = kVoterLevel;
    bbs_.WriteDorinfo(local);
    Tmux("new-session -d -x 80 -y 25 -s door \"cd '" + bbs_.Dir() +
         "' && env -u DOOR_COM1 -u ENV TERM=xterm PS1='$ ' dash -i\"");
  }
  void TearDown() override {
    if (!socket_.empty()) Tmux("kill-server");
  }

  std::string Tmux(const std::string& args) {
    return RunCommand("tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }
  std::string Screen() { return Tmux("capture-pane -p -t door"); }
  void Command(const std::string& line) {
    Tmux("send-keys -t door -l \"" + line + "\"");
    Tmux("send-keys -t door Enter");
  }
  bool WaitFor(const std::function<bool(const std::string&)>& shown, const std::string& what) {
    for (int waited = 0; waited < kDoorTimeoutMs; waited += 50) {
      if (shown(Screen())) return true;
      usleep(50000);
    }
    ADD_FAILURE() << "never shown: " << what << "\n" << Screen();
    return false;
  }
  bool WaitForScreen(const std::string& text) {
    return WaitFor([&](const std::string& screen) { return Contains(screen, text); }, text);
  }
  // A file a shell command writes, once it is there whole.
  std::string WrittenFile(const std::string& name) {
    for (int waited = 0; waited < kDoorTimeoutMs && !bbs_.Exists(name); waited += 50) usleep(50000);
    usleep(100000);
    return bbs_.ReadFile(name);
  }
  pid_t DoorPid() {
    const std::string shell = Tmux("list-panes -t door -F '#{pane_pid}'");
    const std::string door = RunCommand("pgrep -P " + std::to_string(std::stoi(shell)) + " tvote");
    return door.empty() ? -1 : std::stoi(door);
  }

  VoteBbs bbs_;
  std::string socket_;
};

TEST_F(FullScreenStop, TheShellGetsItsTerminalAndTheDoorTakesItBackWithItsScreen) {
  Command("stty -a > stty.before; echo READY");
  ASSERT_TRUE(WaitForScreen("READY"));
  Command("'" TVOTE_BINARY "'");
  ASSERT_TRUE(WaitForScreen("P2"));
  const pid_t door = DoorPid();
  ASSERT_GT(door, 0);

  kill(door, SIGTSTP);
  // Typed on a terminal left raw, Enter would never end the shell's line.
  Command("stty -a > stty.stopped; echo STOPPED");
  ASSERT_TRUE(WaitForScreen("STOPPED"));
  const std::string before = WrittenFile("stty.before");
  EXPECT_TRUE(Contains(before, " icanon ")) << before;
  EXPECT_EQ(WrittenFile("stty.stopped"), before);

  Command("fg");
  // The door's screen again, drawn anew over the shell's lines.
  ASSERT_TRUE(WaitFor([](const std::string& screen) {
    return Contains(screen, "P2") && !Contains(screen, "STOPPED");
  }, "the door's screen after fg"));
  std::string tty = Tmux("display-message -p -t door '#{pane_tty}'");
  tty.erase(tty.find_last_not_of('\n') + 1);
  const std::string during = RunCommand("stty -a -F '" + tty + "'");
  EXPECT_TRUE(Contains(during, " -icanon ") && Contains(during, " -echo ")) << during;

  kill(door, SIGTERM);
  Command("echo EXIT=\\$?; stty -a > stty.after");  // $ kept from the shell that runs tmux
  ASSERT_TRUE(WaitForScreen("EXIT=1"));
  EXPECT_EQ(WrittenFile("stty.after"), before);
}

}  // namespace
