// A plain telnet client connected to the door with no BBS in between: Debian's telnet in a tmux
// pane, socat listening and running kit_probe on the connection. The door's own handshake must
// put the client in character mode: each key goes out as it is typed and is echoed once.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/door_process.h"
#include "support/shell_command.h"

namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// A loopback port that nothing listens on right now.
int FreePort() {
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

// Whether something listens on the loopback port, from the kernel's table.
bool Listening(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, ":%04X ", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if ((local + " ").find(wanted) != std::string::npos && state == "0A") return true;
  }
  return false;
}

class TelnetClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"tmux", "socat", "telnet"}) {
      if (Trimmed(RunCommand(std::string("command -v ") + tool)).empty()) {
        GTEST_SKIP() << tool << " is not installed";
      }
    }
    dir_ = MakeTempDir("tvote-telnet");
    WriteFileBytes(dir_ + "/DORINFO1.DEF",
                   "TEST BBS\r\nSYSOP\r\nONE\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nJOHN\r\nSMITH\r\n"
                   "NEW YORK, NY\r\n0\r\n100\r\n60\r\n");
    int port = FreePort();
    DoorProcessOptions options;
    options.program = Trimmed(RunCommand("command -v socat"));
    options.args = {"TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                    std::string("EXEC:") + TEST_PROGRAM_DIR + "/kit_probe"};
    options.directory = dir_;
    options.line = CallerLine::None;
    options.env = {{"DOOR_COM1", "stdio"}, {"DOOR_TELNET", "ON"}};
    socat_ = std::make_unique<DoorProcess>(options);
    for (int i = 0; i < 500 && !Listening(port); ++i) usleep(20000);
    ASSERT_TRUE(Listening(port)) << socat_->StderrText();
    socket_ = "tvote-telnet-" + std::to_string(getpid());
    Tmux("new-session -d -x 80 -y 24 -s tel \"telnet 127.0.0.1 " + std::to_string(port) +
         "; sleep 60\"");
  }

  void TearDown() override {
    if (!socket_.empty()) Tmux("kill-server");
    socat_.reset();
    if (!dir_.empty()) RemoveTree(dir_);
  }

  std::string Tmux(const std::string& args) {
    return RunCommand("tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }
  void Keys(const std::string& keys) { Tmux("send-keys -t tel " + keys); }
  std::string Screen() { return Tmux("capture-pane -p -t tel"); }

  bool WaitForScreen(const std::string& text, int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "never shown: " << text << "\n" << Screen();
    return false;
  }

  std::string dir_;
  std::string socket_;
  std::unique_ptr<DoorProcess> socat_;
};

TEST_F(TelnetClientTest, KeysGoOutOneAtATimeEchoedOnceAndSequencesAreDropped) {
  ASSERT_TRUE(WaitForScreen("Say something:"));  // the pane drops trailing blanks
  // A line typed with a cursor key in the middle: echoed once, nothing of the key in it.
  Keys("h e l");
  ASSERT_TRUE(WaitForScreen("Say something: hel"));
  Keys("Left");
  Keys("l o Enter");
  ASSERT_TRUE(WaitForScreen("You said: hello"));
  EXPECT_NE(Screen().find("Say something: hello\nYou said: hello\n"), std::string::npos)
      << Screen();

  // One key, no Enter: the door has it at once, and it is not typed into the next line.
  Keys("k e y Enter");
  ASSERT_TRUE(WaitForScreen("Say something: key"));
  Keys("z");
  ASSERT_TRUE(WaitForScreen("Key 122"));
  EXPECT_NE(Screen().find("Key 122\nSay something:\n"), std::string::npos) << Screen();

  // The Esc key alone is the key ESC.
  Keys("k e y Enter");
  Keys("Escape");
  ASSERT_TRUE(WaitForScreen("Key 27"));

  // Function, edit and cursor keys in a line leave nothing.
  Keys("a F10 F1 Home Delete PageUp b Up Enter");
  ASSERT_TRUE(WaitForScreen("You said: ab\n"));

  Keys("q u i t Enter");
  EXPECT_EQ(socat_->Wait(10000), 0);
  EXPECT_NE(Screen().find("Bye"), std::string::npos) << Screen();
}

}  // namespace
