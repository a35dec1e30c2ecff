// tvotecfg init: a complete, well-formed set of door files that the door runs on.

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "tests/tvotecfg/tool_process.h"
#include "vote/prompt_codes.h"

namespace {

// Runs tvotecfg init into an empty temporary directory and checks what it left there: prompts,
// screens, settings and queue. SplitCrLf and CodesIn break the text files into lines and
// two-letter codes, so that the tests can compare them with what each prompt or screen may hold.
// Further tests run init again over changed files and try wrong command lines. The last one adds a
// small BBS around the default files and takes a real door process through a whole vote, answering
// each prompt only once it has appeared.
constexpr std::array kScreens{"TOPMENU.ANS", "NUVMENU.ANS", "NUVINFO.ANS",
                              "ADDEDNUV.ANS", "NUV3.ANS",   "VOTEWEL1.ANS"};

// Returns the lines without their CR LF. Text after the last one is reported as a failure and not
// returned: "a\r\nb\r\n" gives a and b with start at 6, the size, while "a\r\nb" gives only a and
// stops at 3 of 4. An empty text gives no lines and no failure.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

// Collects the two characters after each mark, repeats counted once. A mark at the very end of the
// line yields a shorter or empty code, which is in none of the expected sets and so shows up as a
// failure.
std::set<std::string> CodesIn(const std::string& line) {
  std::set<std::string> codes;
  for (std::size_t at = line.find(kCodeMark); at != std::string::npos; at = line.find(kCodeMark, at + 1)) {
    codes.insert(line.substr(at + 1, 2));
  }
  return codes;
}

class CfgInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ToolResult result = RunTool({"init", bbs_.Dir()});
    ASSERT_EQ(result.code, 0) << result.err;
  }
  BbsFixture bbs_;
};

TEST_F(CfgInitTest, PromptFileHas21LinesEachUsingTheCodesOfItsRole) {
  const std::vector<std::string> lines = SplitCrLf(bbs_.ReadFile("TSTRING.TXT"));
  ASSERT_EQ(lines.size(), 21u);
  const std::set<std::string> recordCodes{"NH", "NY", "NN", "NM", "NA", "NC", "NU", "CR", "PS"};
  for (int n = 1; n <= 21; ++n) {
    const std::string& line = lines[static_cast<std::size_t>(n - 1)];
    const std::set<std::string> codes = CodesIn(line);
    EXPECT_LE(line.size(), 255u) << "line " << n;
    if (n == 14) {
      EXPECT_EQ(codes, (std::set<std::string>{"NL", "NI"}));
    } else if (n == 18) {
      EXPECT_EQ(codes, (std::set<std::string>{"CH", "CS"}));
    } else {
      for (const std::string& code : codes) EXPECT_TRUE(recordCodes.contains(code)) << code << " in line " << n;
    }
    // AskYes lines never finish, and the pause prompt is erased by its stored length.
    if (n == 2 || n == 6 || n == 7 || n == 9) {
      EXPECT_FALSE(codes.contains("CR") || codes.contains("PS")) << "line " << n;
    }
    // The pause prompt may not hold colour codes either: |15 is three stored bytes that take no
    // room on the screen, so erasing by stored length would go too far.
    if (n == 2) {
      EXPECT_EQ(line.find_first_of("|\x0b"), std::string::npos);
    }
    // Every bar is a colour code of two digits 01 to 15.
    for (std::size_t at = line.find('|'); at != std::string::npos; at = line.find('|', at + 1)) {
      // stoi stops at the first character that is no digit, so "|1x" would pass as 1; the second
      // digit is therefore tested by itself. With no digit at all stoi throws, which also fails
      // the test.
      const int colour = std::stoi(line.substr(at + 1, 2));
      EXPECT_TRUE(colour >= 1 && colour <= 15 && std::isdigit(line[at + 2])) << "line " << n;
    }
  }
}

TEST_F(CfgInitTest, ScreensAreCrLfLinesThatFitTheDoor) {
  for (const char* screen : kScreens) {
    const std::vector<std::string> lines = SplitCrLf(bbs_.ReadFile(screen));
    EXPECT_GE(lines.size(), 5u) << screen;
    EXPECT_LE(lines.size(), 22u) << screen << " must leave room for the status line";
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 255u) << screen;
      // The split has already taken out each CR that stood before an LF, so one found here is a
      // stray.
      EXPECT_EQ(line.find('\r'), std::string::npos) << screen;
    }
  }
  const std::set<std::string> cardCodes = CodesIn(bbs_.ReadFile("NUV3.ANS"));
  EXPECT_EQ(cardCodes, (std::set<std::string>{"NH", "NY", "NN", "NM", "NA", "NC"}));
}

TEST_F(CfgInitTest, DefaultSettingsAreSensible) {
  const std::string bytes = bbs_.ReadFile("TVOTE.DAT");
  // Asserted, not just expected: the decoder below is handed these bytes as a full record, and a
  // short file must not reach it.
  ASSERT_EQ(bytes.size(), kVoteConfigSize);
  const VoteConfig config = DecodeVoteConfig(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(config.NewUserLevel, 10);
  EXPECT_EQ(config.YesVotesNeeded, 5);
  EXPECT_EQ(config.NoVotesNeeded, 5);
  EXPECT_EQ(config.SysopLevel, 255);
  EXPECT_TRUE(config.AllowAnswers);
  EXPECT_TRUE(config.AllowComments);
  EXPECT_FALSE(config.ValidationNote.empty());
  EXPECT_LE(config.ValidationNote.size(), kValidationNoteUsed);
  EXPECT_EQ(config.ProfileLetter, 'B');
  EXPECT_EQ(bbs_.QueueFileSize(), 0u);
}

TEST_F(CfgInitTest, KeepsExistingFilesUnlessForcedAndNeverReplacesTheQueue) {
  bbs_.WriteFile("TOPMENU.ANS", "mine\r\n");
  // One look at the queue at the end serves for both runs: the entry has to outlast the plain init
  // and the forced one, while the edited screen outlasts only the first.
  bbs_.WriteQueue({BbsFixture::QueueEntry(5, "Nick Newman")});
  ASSERT_EQ(RunTool({"init", bbs_.Dir()}).code, 0);
  EXPECT_EQ(bbs_.ReadFile("TOPMENU.ANS"), "mine\r\n");
  ASSERT_EQ(RunTool({"init", bbs_.Dir(), "--force"}).code, 0);
  EXPECT_NE(bbs_.ReadFile("TOPMENU.ANS"), "mine\r\n");
  EXPECT_EQ(bbs_.ReadQueue().size(), 1u);
}

// Needs no fixture, as nothing is read from a laid-out directory. An unknown option, a second
// directory, an unknown command and no command at all end with 2; asking for help is no error and
// ends with 0.
TEST(CfgInitUsageTest, UnknownOptionIsAUsageError) {
  EXPECT_EQ(RunTool({"init", "--colour"}).code, 2);
  EXPECT_EQ(RunTool({"init", "/tmp/a", "/tmp/b"}).code, 2);
  EXPECT_EQ(RunTool({"bogus"}).code, 2);
  EXPECT_EQ(RunTool({}).code, 2);
  for (std::string command : {"init", "show", "set", "queue", "check", "demo", "preview"}) {
    const ToolResult help = RunTool({command, "--help"});
    EXPECT_EQ(help.code, 0) << command;
    EXPECT_NE(help.out.find("Usage: tvotecfg " + command), std::string::npos) << command;
  }
}

// The door on the files of init: a voter's local session, keys on standard input.
TEST_F(CfgInitTest, DoorRunsOnTheDefaultFilesAndRecordsAVote) {
  // The configured paths are in DOS form, DATA\, while the files are put under DATA/, so the door
  // has to translate them to find its users.
  bbs_.WriteBbsConfig("DATA\\", "DATA\\");
  bbs_.WriteFile("DATA/USERS.DAT", UserFileBytes(HealthyUserNames()));
  bbs_.WriteUserIndex("DATA", 15);
  bbs_.WriteAnswers("DATA", "User: Nick Newman\r\nA friend.\r\n");
  // The queue's only entry. The "1" typed later is its place in the list, not the user number 5.
  bbs_.WriteQueue({BbsFixture::QueueEntry(5, "Nick Newman")});
  DorinfoFields caller;
  caller.FirstName = "Vera";
  caller.LastName = "Voter";
  caller.Security = 50;
  bbs_.WriteDorinfo(caller);

  DoorProcessOptions options;
  options.program = TVOTE_BINARY;
  options.directory = bbs_.Dir();
  options.line = CallerLine::None;
  DoorProcess door(options);
  // When the prompt never comes, closing the keys gives a door still reading them the end of its
  // input, and the failure then shows its exit code and all it said.
  if (!WaitForOutput(door, "Press any key", 5000)) {
    door.CloseLocalKeys();
    const int code = door.Wait(5000);
    FAIL() << "no pause prompt (exit " << code << "); the door said:\n" << door.StdoutText()
           << door.StderrText();
  }
  EXPECT_NE(door.StdoutText().find("The New-User Voting Booth"), std::string::npos);
  EXPECT_NE(door.StdoutText().find("Vera Voter"), std::string::npos) << "Ctrl-F A on the welcome screen";
  door.SendLocalKeys(" ");
  ASSERT_TRUE(WaitForOutput(door, "Vote on which new user", 5000)) << door.StdoutText();
  EXPECT_NE(door.StdoutText().find("New Users Waiting For Your Vote"), std::string::npos);
  // The choice from the list is a typed line and needs Enter; the yes or no questions after it are
  // answered by a single key.
  door.SendLocalKeys("1\r");
  ASSERT_TRUE(WaitForOutput(door, "answers to the questionnaire", 5000)) << door.StdoutText();
  EXPECT_NE(door.StdoutText().find("New User Card"), std::string::npos);
  door.SendLocalKeys("N");
  // Matched without the first letter, so that "Abstain" and "[A]bstain" would both do.
  ASSERT_TRUE(WaitForOutput(door, "bstain", 5000)) << door.StdoutText();
  door.SendLocalKeys("Y");
  ASSERT_TRUE(WaitForOutput(door, "Leave a comment", 5000)) << door.StdoutText();
  door.SendLocalKeys("N");
  // No Q is sent: after a vote on the only user waiting, the door must end by itself.
  EXPECT_EQ(door.Wait(10000), 0) << door.StdoutText();
  EXPECT_NE(door.StdoutText().find("Yes vote counted"), std::string::npos);

  const std::vector<VoteRecord> queue = bbs_.ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].YesVotes, 1);
  EXPECT_EQ(queue[0].VoterCount, 1);
  // Vera's user number: the vote is recorded under her place in USERS.DAT, found from the name in
  // the drop file.
  EXPECT_EQ(queue[0].Voters[0], 2);
}

}  // namespace
