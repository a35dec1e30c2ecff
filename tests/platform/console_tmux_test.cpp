// What the sysop sees: the kit's probe door full-screen in a real tmux pane, driven with the
// terminal's own function keys, read back with capture-pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include "support/door_process.h"
#include "support/shell_command.h"
#include "support/tmux_pane.h"

namespace {

class ConsoleTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    dir_ = MakeTempDir("tvote-tmux");
    WriteFileBytes(dir_ + "/DORINFO1.DEF",
                   "THE COOL BBS\r\nJANE\r\nDOE\r\nCOM0\r\n300 BAUD,N,8,1\r\n0\r\nJOHN\r\nSMITH\r\n"
                   "NEW YORK, NY\r\n1\r\n100\r\n45\r\n");
  }

  // Starts the probe door in a pane; `redirect` (such as "> out") sends its standard output
  // elsewhere. The shell reports the exit code, and whether the terminal's modes came back.
  void StartProbe(const std::string& redirect = "", int cols = 80, int rows = 25) {
    std::string program = std::string(TEST_PROGRAM_DIR) + "/kit_probe";
    pane_.Start("cd '" + dir_ + "' && s=$(stty -g) && env -u DOOR_COM1 TERM=xterm '" + program +
                    "' " + redirect + "; echo EXIT=$?; [ \"$(stty -g)\" = \"$s\" ] && echo RESTORED; "
                    "sleep 60",
                cols, rows);
  }

  void TearDown() override {
    if (!dir_.empty()) RemoveTree(dir_);
  }

  std::string Tmux(const std::string& args) { return pane_.Tmux(args); }
  std::string Screen() { return pane_.Screen(); }
  int CursorRow() { return pane_.CursorRow(); }
  std::string ScreenRow(int row) { return pane_.Row(row); }
  bool WaitForScreen(const std::string& text) { return pane_.WaitForScreen(text); }
  bool WaitForRow(int row, const std::string& start) { return pane_.WaitForRow(row, start); }

  std::string dir_;
  TmuxPane pane_{"tvote-console-" + std::to_string(getpid())};
};

TEST_F(ConsoleTmuxTest, FunctionKeysSwitchStatusPages) {
  StartProbe();
  ASSERT_TRUE(WaitForScreen("Say something:"));
  Tmux("send-keys -t pane F1");
  ASSERT_TRUE(WaitForRow(24, " John Smith of New York, Ny at 300 Bps"));
  EXPECT_EQ(ScreenRow(24).find("[Line 01]"), 69u);
  EXPECT_EQ(ScreenRow(25).rfind(" Security: 100    Time : ", 0), 0u);
  EXPECT_NE(ScreenRow(25).find("[ANSI]"), std::string::npos);

  Tmux("send-keys -t pane F3");
  ASSERT_TRUE(WaitForRow(24, " Program started on: "));
  EXPECT_NE(ScreenRow(25).find("[Snoop ON]"), std::string::npos);

  Tmux("send-keys -t pane M-d");  // a local session keeps the snoop on
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_NE(ScreenRow(25).find("[Snoop ON]"), std::string::npos);

  Tmux("send-keys -t pane F10");
  ASSERT_TRUE(WaitForRow(24, ""));
  EXPECT_TRUE(WaitForRow(25, ""));
  EXPECT_EQ(ScreenRow(24).find_first_not_of(' '), std::string::npos);
}

TEST_F(ConsoleTmuxTest, TypedLineEchoesAndLastScreenStaysAfterTheEnd) {
  StartProbe();
  ASSERT_TRUE(WaitForScreen("Say something:"));
  Tmux("send-keys -t pane F2");
  ASSERT_TRUE(WaitForRow(24, " BBS Name:   The Cool Bbs"));
  Tmux("send-keys -t pane -l 'cp437'");
  Tmux("send-keys -t pane Enter");
  ASSERT_TRUE(WaitForScreen("\u2554\u2550\u2557"));  // box-drawing characters of code page 437
  Tmux("send-keys -t pane -l 'quit'");
  Tmux("send-keys -t pane Enter");
  ASSERT_TRUE(WaitForScreen("EXIT=0"));
  EXPECT_TRUE(WaitForScreen("RESTORED"));
  std::string after = Screen();
  EXPECT_NE(after.find("Bye"), std::string::npos) << after;
  EXPECT_NE(after.find("BBS Name:   The Cool Bbs"), std::string::npos) << after;
}

TEST_F(ConsoleTmuxTest, HangupSignalRestoresTheTerminal) {
  StartProbe();
  ASSERT_TRUE(WaitForScreen("Say something:"));
  Tmux("send-keys -t pane F1");
  ASSERT_TRUE(WaitForRow(24, " John Smith of New York, Ny"));
  std::string shell = Tmux("list-panes -t pane -F '#{pane_pid}'");
  std::string door = RunCommand("pgrep -P " + std::to_string(std::stoi(shell)) + " kit_probe");
  ASSERT_FALSE(door.empty());
  kill(std::stoi(door), SIGTERM);
  ASSERT_TRUE(WaitForScreen("EXIT=1"));
  EXPECT_TRUE(WaitForScreen("RESTORED"));
  EXPECT_NE(Screen().find("John Smith of New York, Ny"), std::string::npos) << Screen();
}

TEST_F(ConsoleTmuxTest, TranscriptTakesKeysFromTheTerminalUnechoed) {
  StartProbe("> transcript.out");
  // The door waits for keys, with the terminal set for them, once its prompt has left.
  for (int i = 0; i < 100 && RunCommand("cat '" + dir_ + "/transcript.out' 2>/dev/null")
                                     .find("Say something:") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Tmux("send-keys -t pane -l 'hello'");
  Tmux("send-keys -t pane Enter");
  Tmux("send-keys -t pane F1");
  Tmux("send-keys -t pane -l 'quit'");
  Tmux("send-keys -t pane Enter");
  ASSERT_TRUE(WaitForScreen("EXIT=0"));
  EXPECT_TRUE(WaitForScreen("RESTORED"));
  EXPECT_EQ(Screen().find("hello"), std::string::npos) << Screen();  // keys are not echoed
  std::string transcript = ReadFileBytes(dir_ + "/transcript.out");
  EXPECT_NE(transcript.find("You said: hello\r\n"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("Bye\r\n"), std::string::npos) << transcript;
}

// Terminal sizes other than 80 x 25: the prompt's row and the status line stay in sight.
struct PaneSize {
  int cols;
  int rows;
};

void PrintTo(const PaneSize& size, std::ostream* os) { *os << size.cols << "x" << size.rows; }

class ConsoleTmuxSizeTest : public ConsoleTmuxTest, public ::testing::WithParamInterface<PaneSize> {
 protected:
  // The status line's first row, the prompt on the cursor's row and the last line of a flood
  // right above it.
  void ExpectPromptAndStatusLine(int statusRow) {
    ASSERT_TRUE(WaitForRow(statusRow, " John Smith of New York, Ny at 300 Bps"));
    EXPECT_EQ(ScreenRow(statusRow + 1).rfind(" Security: 100", 0), 0u) << Screen();
    ASSERT_TRUE(WaitForRow(statusRow - 1, "Say something:"));
    EXPECT_EQ(CursorRow(), statusRow - 1) << Screen();
    EXPECT_EQ(ScreenRow(statusRow - 2).rfind("Line 200 ", 0), 0u) << Screen();
  }
};

TEST_P(ConsoleTmuxSizeTest, PromptRowAndStatusLineStayInSight) {
  const PaneSize size = GetParam();
  StartProbe("", size.cols, size.rows);
  ASSERT_TRUE(WaitForScreen("Say something:"));
  Tmux("send-keys -t pane F1");
  Tmux("send-keys -t pane -l 'flood'");
  Tmux("send-keys -t pane Enter");
  ASSERT_TRUE(WaitForScreen("Line 200 "));
  const int statusRow = std::min(size.rows, 25) - 1;
  ExpectPromptAndStatusLine(statusRow);
  // The screen sits at the top left: nothing right of column 80 or below row 25.
  for (int row = 1; row <= size.rows; ++row) {
    EXPECT_LE(ScreenRow(row).size(), 80u) << "row " << row << "\n" << Screen();
    if (row > 25) {
      EXPECT_EQ(ScreenRow(row), "") << "row " << row;
    }
  }
  // A narrow terminal shows the left part of each row.
  EXPECT_EQ(ScreenRow(statusRow - 2), ("Line 200 " + std::string(60, '.')).substr(0, size.cols));

  Tmux("send-keys -t pane -l 'quit'");
  Tmux("send-keys -t pane Enter");
  ASSERT_TRUE(WaitForScreen("EXIT=0"));
  EXPECT_TRUE(WaitForScreen("RESTORED"));
  EXPECT_TRUE(WaitForScreen("Bye"));
}

INSTANTIATE_TEST_SUITE_P(Panes, ConsoleTmuxSizeTest,
                         ::testing::Values(PaneSize{80, 24}, PaneSize{70, 20}, PaneSize{120, 40}),
                         [](const ::testing::TestParamInfo<PaneSize>& info) {
                           return std::to_string(info.param.cols) + "x" +
                                  std::to_string(info.param.rows);
                         });

TEST_F(ConsoleTmuxTest, ResizeRedrawsTheViewAtOnce) {
  StartProbe();
  ASSERT_TRUE(WaitForScreen("Say something:"));
  Tmux("send-keys -t pane F1");
  Tmux("send-keys -t pane -l 'flood'");
  Tmux("send-keys -t pane Enter");
  ASSERT_TRUE(WaitForScreen("Line 200 "));
  ASSERT_TRUE(WaitForRow(23, "Say something:"));
  struct Step {
    int cols;
    int rows;
    int statusRow;
  };
  for (const Step& step : {Step{70, 20, 19}, Step{120, 40, 24}, Step{80, 24, 23}}) {
    SCOPED_TRACE(std::to_string(step.cols) + "x" + std::to_string(step.rows));
    Tmux("resize-window -t pane -x " + std::to_string(step.cols) + " -y " +
         std::to_string(step.rows));
    ASSERT_TRUE(WaitForRow(step.statusRow, " John Smith of New York, Ny at 300 Bps"));
    EXPECT_TRUE(WaitForRow(step.statusRow - 1, "Say something:"));
    EXPECT_EQ(CursorRow(), step.statusRow - 1);
    EXPECT_EQ(ScreenRow(step.statusRow + 2), "") << Screen();
  }
  // Hidden, the status line's rows are screen rows like the others: row 24 is blank again.
  Tmux("send-keys -t pane F10");
  for (int i = 0; i < 100 && ScreenRow(24).find_first_not_of(' ') != std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(ScreenRow(24).find_first_not_of(' '), std::string::npos) << Screen();
  EXPECT_EQ(ScreenRow(23).rfind("Say something:", 0), 0u) << Screen();
  Tmux("send-keys -t pane F1");  // the key after F10 would be dropped; F1 leaves no mark
  Tmux("send-keys -t pane -l 'quit'");
  Tmux("send-keys -t pane Enter");
  ASSERT_TRUE(WaitForScreen("EXIT=0"));
  EXPECT_TRUE(WaitForScreen("RESTORED"));
  EXPECT_NE(Screen().find("Bye"), std::string::npos) << Screen();
}

}  // namespace
