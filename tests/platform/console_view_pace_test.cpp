// The full-screen view is drawn when the door waits, not for every write: with the clock
// standing still (libfaketime) a flood of lines reaches the sysop's tmux pane as one redraw at
// the next prompt, far fewer bytes than the flood's own text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "support/door_process.h"
#include "support/shell_command.h"

namespace {

constexpr char kFaketimeLibrary[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
constexpr std::size_t kFloodTextBytes = 200 * 60;  // "flood": 200 lines of 60 dots and more

long FileSize(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

class ConsoleViewPace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    if (access(kFaketimeLibrary, R_OK) != 0) GTEST_SKIP() << "libfaketime is not installed";
    dir_ = MakeTempDir("tvote-pace");
    WriteFileBytes(dir_ + "/DORINFO1.DEF",
                   "THE COOL BBS\r\nJANE\r\nDOE\r\nCOM0\r\n300 BAUD,N,8,1\r\n0\r\nJOHN\r\nSMITH\r\n"
                   "NEW YORK, NY\r\n1\r\n100\r\n45\r\n");
    socket_ = "tvote-pace-" + std::to_string(getpid());
  }

  void TearDown() override {
    if (!dir_.empty()) {
      Tmux("kill-server");
      RemoveTree(dir_);
    }
  }

  std::string Tmux(const std::string& args) {
    return RunCommand("tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }

  bool WaitForScreen(const std::string& text, int timeoutMs = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Tmux("capture-pane -p -t probe").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "never shown: " << text << "\n" << Tmux("capture-pane -p -t probe");
    return false;
  }

  // The size of what the pane received, once it has stopped growing.
  long SettledSize(const std::string& path) {
    long size = FileSize(path);
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const long now = FileSize(path);
      if (now == size) return size;
      size = now;
    }
    return size;
  }

  std::string dir_;
  std::string socket_;
};

TEST_F(ConsoleViewPace, StreamedLinesAreDrawnAtTheWaitNotPerWrite) {
  const std::string program = std::string(TEST_PROGRAM_DIR) + "/kit_probe";
  const std::string log = dir_ + "/pane.log";
  Tmux("new-session -d -x 80 -y 25 -s probe \"cd '" + dir_ + "' && env -u DOOR_COM1 TERM=xterm "
       "LD_PRELOAD=" + kFaketimeLibrary + " 'FAKETIME=2026-01-01 10:00:00' '" + program +
       "'; sleep 60\"");
  Tmux("pipe-pane -o -t probe 'cat >> " + log + "'");
  ASSERT_TRUE(WaitForScreen("Say something:"));
  const long before = SettledSize(log);
  Tmux("send-keys -t probe -l 'flood'");
  Tmux("send-keys -t probe Enter");
  ASSERT_TRUE(WaitForScreen("Line 200 ....."));
  ASSERT_TRUE(WaitForScreen("Line 180 ....."));  // the rows above it are drawn with it
  const long drawn = SettledSize(log) - before;
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, static_cast<long>(kFloodTextBytes)) << "the view was drawn while the lines streamed";
}

}  // namespace
