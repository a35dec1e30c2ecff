// tvotecfg demo and preview: the demo BBS is complete and healthy, the door runs in it, and
// previews fill in the codes as the door does.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tvotecfg/tool_process.h"

namespace {

// Each test starts from a newly laid out demo. If the layout fails, the fatal assertion in SetUp
// keeps the test body from running.
class CfgDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ToolResult result = RunTool({"demo", dir_.Dir(), "--no-run"});
    ASSERT_EQ(result.code, 0) << result.err;
  }
  BbsFixture dir_;  // only its temporary directory is used
};

TEST_F(CfgDemoTest, LaysOutABbsThatChecksWell) {
  for (std::string_view file : {"TVOTE.DAT", "TSTRING.TXT", "TNUV.DAT", "RENEGADE.DAT", "DORINFO1.DEF",
                                "NUV3.ANS", "DATA/USERS.DAT", "DATA/USERS.IDX", "MISC/NEWUSER.ASW"}) {
    EXPECT_TRUE(dir_.Exists(file)) << file;
  }
  EXPECT_EQ(dir_.ReadQueue().size(), 3u);
  const ToolResult check = RunTool({"check", "-d", dir_.Dir()});
  EXPECT_EQ(check.code, 0) << check.out;
  // Matched with both line ends, so COM0 must be a line by itself; in a DORINFO drop file it means
  // a local session.
  EXPECT_NE(dir_.ReadFile("DORINFO1.DEF").find("\r\nCOM0\r\n"), std::string::npos);
}

TEST_F(CfgDemoTest, SecondRunKeepsTheBbsAndWritesTheCallersDropFile) {
  // One entry serves as a mark: a demo laid out anew would have three again.
  dir_.WriteQueue({BbsFixture::QueueEntry(5, "Nick Newman")});
  ASSERT_EQ(RunTool({"demo", dir_.Dir(), "--no-run", "--as", "sysop"}).code, 0);
  EXPECT_EQ(dir_.ReadQueue().size(), 1u);
  // The lines are matched as one run, so their order counts as well as their contents.
  EXPECT_NE(dir_.ReadFile("DORINFO1.DEF").find("\r\nSam\r\nSysop\r\nSpringfield\r\n1\r\n255\r\n"),
            std::string::npos)
      << dir_.ReadFile("DORINFO1.DEF");
  EXPECT_EQ(RunTool({"demo", dir_.Dir(), "--as", "nobody"}).code, 2);
}

// The demo's voter, in a local session: one yes vote decides Nora Newbie, who has two already.
TEST_F(CfgDemoTest, DoorRunsInTheDemoAndAVoteDecidesANewUser) {
  DoorProcessOptions options;
  options.program = TVOTE_BINARY;
  options.directory = dir_.Dir();
  // No caller's line is attached, so the whole dialogue goes through the local keys and standard
  // output.
  options.line = CallerLine::None;
  DoorProcess door(options);
  // Each key is sent only after its prompt has appeared, so a failure names the step where the
  // door stopped.
  ASSERT_TRUE(WaitForOutput(door, "Press any key", 5000)) << door.StdoutText() << door.StderrText();
  door.SendLocalKeys(" ");
  ASSERT_TRUE(WaitForOutput(door, "Vote on which new user", 5000)) << door.StdoutText();
  // This prompt reads a line, so the entry ends with Enter; the yes/no questions below get a bare
  // key.
  door.SendLocalKeys("2\r");
  ASSERT_TRUE(WaitForOutput(door, "answers to the questionnaire", 5000)) << door.StdoutText();
  door.SendLocalKeys("Y");
  ASSERT_TRUE(WaitForOutput(door, "For the message bases.", 5000)) << door.StdoutText();
  door.SendLocalKeys("N");
  // The first letter is left out, so the match does not depend on how the door sets it off.
  ASSERT_TRUE(WaitForOutput(door, "bstain", 5000)) << door.StdoutText();
  door.SendLocalKeys("YN");
  ASSERT_TRUE(WaitForOutput(door, "is being validated", 5000)) << door.StdoutText();
  door.SendLocalKeys(" ");
  ASSERT_TRUE(WaitForOutput(door, "Vote on which new user", 5000)) << door.StdoutText();
  door.SendLocalKeys("Q\r");
  EXPECT_EQ(door.Wait(10000), 0) << door.StdoutText();
  // The demo starts with three entries; the user just decided has left the queue.
  EXPECT_EQ(dir_.ReadQueue().size(), 2u);
}

TEST(CfgPreviewTest, FillsInTheCodesForTheSampleCaller) {
  BbsFixture bbs;
  ASSERT_EQ(RunTool({"init", bbs.Dir()}).code, 0);
  const ToolResult welcome = RunTool({"preview", bbs.Path("VOTEWEL1.ANS")});
  ASSERT_EQ(welcome.code, 0) << welcome.err;
  EXPECT_NE(welcome.out.find("Vera Voter"), std::string::npos);
  EXPECT_NE(welcome.out.find("Springfield"), std::string::npos);
  EXPECT_EQ(welcome.out.find('\x06'), std::string::npos) << "a Ctrl-F code was left";
  // Without --charset the bytes pass unchanged: C9 is the double-line corner and CD the double
  // bar.
  EXPECT_NE(welcome.out.find("\xC9\xCD\xCD"), std::string::npos) << "box drawing stays code page 437";

  const ToolResult card = RunTool({"preview", bbs.Path("NUV3.ANS")});
  ASSERT_EQ(card.code, 0) << card.err;
  EXPECT_NE(card.out.find("Nick Newman"), std::string::npos);
  EXPECT_EQ(card.out.find('\x0b'), std::string::npos) << "a Ctrl-K code was left";

  const ToolResult utf8 = RunTool({"preview", bbs.Path("TOPMENU.ANS"), "--charset", "utf-8"});
  // The same corner and bar as Unicode characters, U+2554 and U+2550.
  EXPECT_NE(utf8.out.find("\u2554\u2550"), std::string::npos) << "double-line corner as UTF-8";

  const ToolResult prompts = RunTool({"preview", bbs.Path("TSTRING.TXT")});
  // Prompts are previewed with their line numbers, here the fourteenth.
  EXPECT_NE(prompts.out.find("14:   "), std::string::npos) << prompts.out;
  EXPECT_EQ(RunTool({"preview", bbs.Path("NOSUCH.ANS")}).code, 1);
}

TEST(CfgPreviewTest, DrawsAPng) {
  BbsFixture bbs;
  ASSERT_EQ(RunTool({"init", bbs.Dir()}).code, 0);
  const std::string png = bbs.Path("welcome.png");
  const ToolResult result = RunTool({"preview", bbs.Path("VOTEWEL1.ANS"), "--png", png});
  ASSERT_EQ(result.code, 0) << result.err;
  // A PNG file starts with a non-text byte, followed by these three letters.
  EXPECT_EQ(bbs.ReadFile("welcome.png").substr(1, 3), "PNG");
}

}  // namespace
