// The demo door full-screen in a real tmux pane, as a sysop tries it: the terminal's cursor and
// editing keys type nothing, the status line keeps the prompt in sight, and its rows are drawn
// again as soon as a screen is cleared.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "support/shell_command.h"
#include "support/tmux_pane.h"
#include "tests/tvotecfg/tool_process.h"

namespace {

struct PaneSize {
  int cols;
  int rows;
};

class DemoTmuxTest : public ::testing::TestWithParam<PaneSize> {
 protected:
  void SetUp() override {
    if (RunCommand("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_EQ(RunTool({"demo", dir_.Dir(), "--no-run"}).code, 0);
  }

  // The demo door in a pane of the test's size; `clock` non-empty: the clock stands still at
  // that time, so that only the door's own drawing (never the clock's next slot) shows a row.
  void StartDemo(const std::string& role, const std::string& clock = "") {
    std::string env = "env -u DOOR_COM1 -u DOOR_DROPFILE TERM=xterm";
    if (!clock.empty()) {
      env += " LD_PRELOAD=" + std::string(kFaketimeLibrary) + " FAKETIME='" + clock +
             "' FAKETIME_DONT_FAKE_MONOTONIC=1";
    }
    pane_.Start(env + " '" + TVOTECFG_BINARY + "' demo '" + dir_.Dir() + "' --as " + role +
                    "; echo EXIT=$?; sleep 60",
                GetParam().cols, GetParam().rows);
  }

  // The terminal row of the status line's first row: the last two rows of the view.
  int StatusRow() const { return std::min(GetParam().rows, 25) - 1; }

  // Past the welcome screen to the ballot's prompt.
  void ToTheBallot() {
    ASSERT_TRUE(pane_.WaitForScreen("Press any key"));
    pane_.Keys("Enter");
    ASSERT_TRUE(pane_.WaitForScreen("Vote on which new user"));
  }

  void Answer(const std::string& question, const std::string& keys) {
    ASSERT_TRUE(pane_.WaitForScreen(question));
    pane_.Type(keys);
  }

  void LeaveTheBooth() {
    ASSERT_TRUE(pane_.WaitForScreen("Vote on which new user"));
    pane_.Type("Q");
    pane_.Keys("Enter");
    ASSERT_TRUE(pane_.WaitForScreen("EXIT=0", 10000));
  }

  BbsFixture dir_;  // only its temporary directory is used
  TmuxPane pane_{"tvote-demo-" + std::to_string(getpid())};
};

TEST_P(DemoTmuxTest, CursorAndEditingKeysTypeNothingIntoAComment) {
  StartDemo("voter");
  ToTheBallot();
  pane_.Type("1");
  pane_.Keys("Enter");
  Answer("answers to the questionnaire?", "n");
  Answer("comments of other voters", "n");
  Answer("Your vote on Nick Newman", "y");
  Answer("Leave a comment", "y");
  Answer("Type your comment", "ab");
  pane_.Keys("Left Home End PPage DC IC F12 Up NPage F11 M-x");
  pane_.Type("cd");
  ASSERT_TRUE(pane_.WaitForScreen("> abcd"));
  pane_.Keys("Enter");
  LeaveTheBooth();
  const ToolResult shown = RunTool({"queue", "-d", dir_.Dir(), "show", "1"});
  EXPECT_NE(shown.out.find("Vera Voter: abcd\n"), std::string::npos) << shown.out;
}

TEST_P(DemoTmuxTest, StatusLineShownAtThePromptLeavesThePromptInSight) {
  StartDemo("voter");
  ToTheBallot();
  pane_.Keys("F1");
  ASSERT_TRUE(pane_.WaitForRow(StatusRow(), " Vera Voter of Springfield at 38400 Bps"));
  EXPECT_EQ(pane_.Row(StatusRow() + 1).rfind(" Security: 50", 0), 0u) << pane_.Screen();
  const int promptRow = StatusRow() - 1;
  EXPECT_EQ(pane_.Row(promptRow).rfind("Vote on which new user", 0), 0u) << pane_.Screen();
  EXPECT_EQ(pane_.CursorRow(), promptRow) << pane_.Screen();
  EXPECT_EQ(pane_.Row(promptRow - 2).rfind("  [3] Ned Nowhere", 0), 0u) << pane_.Screen();
  pane_.Type("3");
  ASSERT_TRUE(pane_.WaitForRow(promptRow, "Vote on which new user (1-3, ? help, Q quit): 3"));
  pane_.Keys("BSpace");
  ASSERT_TRUE(pane_.WaitForRow(promptRow, "Vote on which new user (1-3, ? help, Q quit):"));
  pane_.Keys("Enter");
  LeaveTheBooth();
}

// The clock stands still: a status row in sight right after a screen was cleared was drawn by
// the door's own redraw, not at the clock's next five-second slot.
TEST_P(DemoTmuxTest, StatusRowsAreDrawnAgainOnceTheVoteCardClearsTheScreen) {
  StartDemo("voter", "2026-06-01 12:00:02");
  ToTheBallot();
  pane_.Keys("F2");
  ASSERT_TRUE(pane_.WaitForRow(StatusRow(), " BBS Name:"));
  pane_.Type("2");
  pane_.Keys("Enter");
  ASSERT_TRUE(pane_.WaitForScreen("New User Card"));
  EXPECT_TRUE(pane_.WaitForRow(StatusRow(), " BBS Name:"));
  EXPECT_EQ(pane_.Row(StatusRow() + 1).rfind(" Sysop Name:", 0), 0u) << pane_.Screen();
}

TEST_P(DemoTmuxTest, StatusRowsStayAfterTheSysopsListingClearsTheScreen) {
  StartDemo("sysop", "2026-06-01 12:00:02");
  ASSERT_TRUE(pane_.WaitForScreen("Press any key"));
  pane_.Keys("F2");
  ASSERT_TRUE(pane_.WaitForRow(StatusRow(), " BBS Name:"));
  pane_.Keys("Enter");
  ASSERT_TRUE(pane_.WaitForScreen("Remove Which user"));
  EXPECT_TRUE(pane_.WaitForRow(StatusRow(), " BBS Name:"));
  EXPECT_EQ(pane_.Row(StatusRow() + 1).rfind(" Sysop Name:", 0), 0u) << pane_.Screen();
}

INSTANTIATE_TEST_SUITE_P(Panes, DemoTmuxTest, ::testing::Values(PaneSize{80, 24}, PaneSize{80, 25}),
                         [](const ::testing::TestParamInfo<PaneSize>& info) {
                           return std::to_string(info.param.cols) + "x" +
                                  std::to_string(info.param.rows);
                         });

}  // namespace
