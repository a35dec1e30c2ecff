// tvotecfg dropfile: a drop file for a test call by one of USERS.DAT's own users, in each form,
// that the real door then runs on; and check reading the drop file in use in its form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tvotecfg/tool_process.h"

namespace {

// Runs the built tvotecfg against a demo BBS laid out in a temporary directory, and judges the
// drop files it writes by the tool's own message and by their bytes. SetUp lays the demo out
// before each test, so Dropfile can count on a user file being there. One test goes further and
// starts the real door on each form, then looks in the door's log for the call. The last turns the
// direction round: files written by the tool or by hand are given to check, which must say how it
// reads them.
class CfgDropfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ToolResult result = RunTool({"demo", dir_.Dir(), "--no-run"});
    ASSERT_EQ(result.code, 0) << result.err;
  }

  // Takes the options by value so that the command and directory can go in front of them:
  // {"--level", "70"} runs as dropfile -d <dir> --level 70.
  ToolResult Dropfile(std::vector<std::string> args) const {
    args.insert(args.begin(), {"dropfile", "-d", dir_.Dir()});
    return RunTool(args);
  }

  BbsFixture dir_;  // the demo BBS laid out in its directory
};

// The demo's users: 1 Sam Sysop (255), 2 Vera Voter, 3 Victor Vance (50), 5 to 8 new users (10).
TEST_F(CfgDropfileTest, TheDefaultCallerIsTheFirstVoterStillInTheUserFile) {
  ToolResult result = Dropfile({});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.out.find("/DORINFO1.DEF for Vera Voter (#2, level 50, 60 minutes, COM1)"),
            std::string::npos) << result.out;
  EXPECT_NE(result.out.find("DOOR_COM1=stdio DOOR_TELNET=ON socat TCP-LISTEN:2323"), std::string::npos)
      << result.out;
  // With a CR LF on both sides the match is a whole line, so COM1 inside some longer text would
  // not pass.
  EXPECT_NE(dir_.ReadFile("DORINFO1.DEF").find("\r\nCOM1\r\n"), std::string::npos);

  // Vera marked deleted: the next voter, never the sysop or a new user.
  std::string users = dir_.ReadFile("DATA/USERS.DAT");
  // User n's record starts at n * kBbsUserSize, with one record's room ahead of user 1; Vera is
  // user 2, so hers runs from 2 to 3 record sizes.
  std::vector<uint8_t> vera(users.begin() + kBbsUserSize * 2, users.begin() + kBbsUserSize * 3);
  MarkUserDeleted(vera);
  users.replace(kBbsUserSize * 2, kBbsUserSize, std::string(vera.begin(), vera.end()));
  dir_.WriteFile("DATA/USERS.DAT", users);
  // Neither number is a default: Victor's own level is 50 and a call gets 60 minutes, so 70 and 20
  // can only come from the options.
  result = Dropfile({"--minutes", "20", "--level", "70"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.out.find("for Victor Vance (#3, level 70, 20 minutes, COM1)"), std::string::npos)
      << result.out;
}

// A well-formed request that the user file cannot meet ends with 1, a mistake in the options
// themselves with 2. The list of names offered stops after five.
TEST_F(CfgDropfileTest, RefusesWhatItCannotWriteACallFor) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--user", "Nobody Here"}, 1,
       "no user named 'Nobody Here' in " + dir_.Dir() + "/DATA/USERS.DAT; it holds Sam Sysop, "
       "Vera Voter, Victor Vance, Wanda Wise, Nick Newman, ..."},
      {{"--port", "COM5"}, 2, "--port takes COM0 to COM4"},
      {{"--form", "chain"}, 2, "--form takes dorinfo, door32 or doorsys"},
      {{"--level", "256"}, 2, "--level takes a number from 0 to 255"},
      {{"--minutes"}, 2, "option --minutes needs a value"},
  };
  // The refusals share one directory, so the single look at DORINFO1.DEF after the loop covers
  // them all: the demo's file says COM0, while a written default would say COM1.
  for (const Case& c : cases) {
    const ToolResult result = Dropfile(c.args);
    EXPECT_EQ(result.code, c.code) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // Nothing written over the demo's own drop file.
  EXPECT_NE(dir_.ReadFile("DORINFO1.DEF").find("\r\nCOM0\r\n"), std::string::npos);

  // init alone lays out door files but no BBS, so there is no RENEGADE.DAT to lead to the users;
  // the command must fail without leaving a drop file behind.
  BbsFixture bare;
  ASSERT_EQ(RunTool({"init", bare.Dir()}).code, 0);
  const ToolResult result = RunTool({"dropfile", "-d", bare.Dir()});
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("RENEGADE.DAT is missing from the door directory"), std::string::npos)
      << result.err;
  EXPECT_FALSE(bare.Exists("DORINFO1.DEF"));
}

// Each form written for a new user, then a real call on it: the caller greeted by name, queued,
// and the log's node as the form carries it.
TEST_F(CfgDropfileTest, TheDoorRunsACallOnEachFormWritten) {
  // `node` is what the log must show. All three forms are written with --node 4, but the dorinfo
  // call is logged under its port, COM1.
  struct Case {
    const char* form;
    const char* file;
    const char* node;
  };
  for (const Case& c : {Case{"dorinfo", "DORINFO1.DEF", "COM1"}, Case{"door32", "DOOR32.SYS", "4"},
                        Case{"doorsys", "DOOR.SYS", "4"}}) {
    // A fresh BBS for each form: the call queues user 8 and writes to the log, and a shared
    // directory would let one form's log line satisfy the next.
    BbsFixture bbs;
    ASSERT_EQ(RunTool({"demo", bbs.Dir(), "--no-run"}).code, 0);
    // The odd capitals show that the name is matched without regard to case and then reported as
    // the user file spells it.
    const ToolResult written = RunTool({"dropfile", "-d", bbs.Dir(), "--user", "NADIA novak",
                                        "--form", c.form, "--node", "4", "--fd", "3"});
    ASSERT_EQ(written.code, 0) << written.err;
    EXPECT_NE(written.out.find(std::string("/") + c.file + " for Nadia Novak (#8, level 10"),
              std::string::npos) << written.out;

    DoorProcessOptions options;
    options.program = TVOTE_BINARY;
    options.directory = bbs.Dir();
    // The demo has a DORINFO1.DEF of its own in this directory, so the door is told by name which
    // file to run on.
    options.env = {{"DOOR_DROPFILE", c.file}};
    DoorProcess door(options);
    const std::string seen = door.ReadUntil("Press any key", 10000);
    EXPECT_NE(seen.find("Nadia Novak"), std::string::npos) << c.form << ": " << seen;
    door.Send(" ");
    EXPECT_EQ(door.Wait(10000), 0) << c.form << ": " << door.StderrText();
    // Read only after Wait, when the door has ended. The space after user=8 keeps a number such as
    // 80 from matching.
    EXPECT_NE(bbs.ReadFile("TVOTE.LOG").find(std::string(" node=") + c.node + " queued user=8 "),
              std::string::npos) << c.form << ": " << bbs.ReadFile("TVOTE.LOG");
  }
}

TEST_F(CfgDropfileTest, CheckReadsTheDropFileInUseInItsForm) {
  struct Case {
    std::vector<std::string> write;  // dropfile's options; empty: `file` written as `content`
    std::string file;
    std::string content;
    std::string finding;
    int code;
  };
  // Fifty-two lines, "COM1:" and then 51 times "0": the shape of a DOOR.SYS, stored below under a
  // name that is read as DORINFO1.DEF. The form follows the name, and the content only earns the
  // warning.
  std::string doorSysAsDorinfo;
  for (int n = 1; n <= 52; ++n) doorSysAsDorinfo += (n == 1 ? "COM1:" : "0") + std::string("\r\n");
  const std::vector<Case> cases = {
      {{"--form", "door32", "--node", "4", "--fd", "3"}, "DOOR32.SYS", "",
       "DOOR32.SYS is read as DOOR32.SYS: Vera Voter, level 50, 60 minutes, ANSI, node 4, "
       "descriptor 3 as telnet", 0},
      {{"--form", "doorsys", "--port", "COM2", "--user", "sam sysop"}, "DOOR.SYS", "",
       "DOOR.SYS is read as DOOR.SYS: Sam Sysop, level 255, 60 minutes, ANSI, node 1, COM2 "
       "(DOOR_COM2 unset: /dev/ttyS1)", 0},
      {{}, "NODE1.DEF", doorSysAsDorinfo,
       "NODE1.DEF is read as DORINFO1.DEF but looks like a DOOR.SYS; name it DOOR.SYS to have "
       "it read so", 1},
      {{}, "DOOR32.SYS", "0\r\n0\r\n0\r\nBBS\r\n1\r\nNobody Here\r\n\r\n50\r\n60\r\n1\r\n2\r\n",
       "the drop file's caller \"Nobody Here\" is not in " + dir_.Dir() +
           "/DATA/USERS.DAT: the door shows prompt line 1 and ends the call", 1},
  };
  // The cases build on one directory in order, so the last one's handwritten DOOR32.SYS replaces
  // the file that the first had the tool write.
  for (const Case& c : cases) {
    if (c.write.empty()) {
      dir_.WriteFile(c.file, c.content);
    } else {
      ASSERT_EQ(Dropfile(c.write).code, 0);
    }
    const ToolResult check = RunTool({"check", "-d", dir_.Dir()}, "/", {{"DOOR_DROPFILE", c.file}});
    EXPECT_EQ(check.code, c.code) << check.out;
    EXPECT_NE(check.out.find(c.finding), std::string::npos) << check.out;
  }
}

}  // namespace
