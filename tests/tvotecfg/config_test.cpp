// tvotecfg show and set: one named field changes, every other byte of TVOTE.DAT stays.

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "tests/tvotecfg/tool_process.h"

namespace {

namespace Off = VoteConfigField;

// One assignment as typed after set, and the bytes it must leave at offset. The length of
// expectedBytes also marks which bytes are allowed to change.
struct SetCase {
  std::string assignment;
  std::size_t offset;
  std::string expectedBytes;  // what the field's bytes read afterwards
  bool refusedUnforced = false;  // a value check reports: set needs --force for it
};

// Numbers are 16-bit with the low byte first: 20 is 14 00 and -2 is FE FF. A note is a length byte
// followed by its text. Values with a zero byte are given with an explicit length, since a plain
// literal would stop at the zero.
const std::vector<SetCase> kSetCases{
    {"new-user-level=20", Off::kNewUserLevel.offset, std::string("\x14\x00", 2)},
    {"yes-votes=-2", Off::kYesVotesNeeded.offset, "\xFE\xFF", true},
    {"no-votes=32767", Off::kNoVotesNeeded.offset, "\xFF\x7F", true},
    {"sysop-level=-32768", Off::kSysopLevel.offset, std::string("\x00\x80", 2), true},
    {"allow-answers=off", Off::kAllowAnswers.offset, std::string("\x00", 1)},
    {"allow-comments=on", Off::kAllowComments.offset, "\x01"},
    {"validation-note=Voted in", Off::kValidationNote.offset, "\x08Voted in"},
    {"validation-note=", Off::kValidationNote.offset, std::string("\x00", 1)},
    {"profile-letter=q", Off::kProfileLetter.offset, "Q"},
};

VoteConfig StartingConfig() {
  VoteConfig config;
  config.NewUserLevel = 10;
  config.YesVotesNeeded = 5;
  config.NoVotesNeeded = 5;
  config.SysopLevel = 255;
  config.AllowAnswers = true;
  config.AllowComments = false;
  // Longer than the notes set by the cases. After "Voted in" the length byte is 8, and the old
  // text from its ninth character on must still be in the file.
  config.ValidationNote = std::string_view("A rather long validation note!");
  config.ProfileLetter = 'B';
  return config;
}

class CfgSetTest : public ::testing::TestWithParam<SetCase> {
 protected:
  void SetUp() override { bbs_.WriteVoteConfig(StartingConfig()); }
  BbsFixture bbs_;
};

TEST_P(CfgSetTest, ChangesExactlyTheNamedField) {
  const SetCase& set = GetParam();
  const std::string before = bbs_.ReadFile("TVOTE.DAT");
  // Tried without --force first: exit code 1 and an untouched file show that the refusal comes
  // before any write. The same assignment must then succeed with --force.
  if (set.refusedUnforced) {
    const ToolResult refused = RunTool({"set", "-d", bbs_.Dir(), set.assignment});
    EXPECT_EQ(refused.code, 1) << refused.err;
    EXPECT_NE(refused.err.find("refused"), std::string::npos) << refused.err;
    ASSERT_EQ(bbs_.ReadFile("TVOTE.DAT"), before);
  }
  std::vector<std::string> args{"set", "-d", bbs_.Dir(), set.assignment};
  if (set.refusedUnforced) args.push_back("--force");
  const ToolResult result = RunTool(args);
  ASSERT_EQ(result.code, 0) << result.err;
  const std::string after = bbs_.ReadFile("TVOTE.DAT");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(set.offset, set.expectedBytes.size()), set.expectedBytes);
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Skips the field's own bytes, already compared above; for a number at offset n these are n
    // and n + 1.
    if (i >= set.offset && i < set.offset + set.expectedBytes.size()) continue;
    EXPECT_EQ(after[i], before[i]) << "byte " << i << " changed by " << set.assignment;
  }
}

// gtest allows only letters, digits and underscores in a test name, while the assignments contain
// signs such as '='.
INSTANTIATE_TEST_SUITE_P(Fields, CfgSetTest, ::testing::ValuesIn(kSetCases),
                         [](const auto& info) { return CaseName(info.param.assignment); });

class CfgSetRefusalTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CfgSetRefusalTest, BadValueIsAUsageErrorAndWritesNothing) {
  BbsFixture bbs;
  bbs.WriteVoteConfig(StartingConfig());
  const std::string before = bbs.ReadFile("TVOTE.DAT");
  // The first assignment is good: nothing at all is written when any one is bad.
  const ToolResult result = RunTool({"set", "-d", bbs.Dir(), "yes-votes=3", GetParam()});
  // 2 stands for a usage error, unlike the 1 given for a well-formed value that needs --force.
  EXPECT_EQ(result.code, 2);
  EXPECT_FALSE(result.err.empty());
  EXPECT_EQ(bbs.ReadFile("TVOTE.DAT"), before);
}

// Each value is bad in its own way: 32768 and -32769 lie one step outside the 16-bit range, and
// others have a trailing letter, no value, an unknown field or no '='.
INSTANTIATE_TEST_SUITE_P(Values, CfgSetRefusalTest,
                         ::testing::Values("no-votes=32768", "no-votes=-32769", "no-votes=5x",
                                           "no-votes=", "allow-answers=maybe",
                                           "validation-note=" + std::string(36, 'n'),
                                           "profile-letter=AB", "profile-letter=1",
                                           "colour=blue", "yes-votes"),
                         [](const auto& info) { return CaseName(info.param); });

TEST(CfgSetSwitchTest, SwitchByteOtherThanOneIsKeptWhenAnotherFieldIsSet) {
  BbsFixture bbs;
  bbs.WriteVoteConfig(StartingConfig());
  std::string bytes = bbs.ReadFile("TVOTE.DAT");
  // A switch byte that is neither 0 nor 1. Rewriting the whole record from bool values would turn
  // it into 1, so the test shows that set leaves fields it was not given as they are.
  bytes[Off::kAllowAnswers.offset] = static_cast<char>(0xFF);
  bbs.WriteFile("TVOTE.DAT", bytes);
  ASSERT_EQ(RunTool({"set", "-d", bbs.Dir(), "no-votes=7"}).code, 0);
  EXPECT_EQ(static_cast<uint8_t>(bbs.ReadFile("TVOTE.DAT")[Off::kAllowAnswers.offset]), 0xFF);
}

TEST(CfgShowTest, ShowsEveryFieldByName) {
  BbsFixture bbs;
  bbs.WriteVoteConfig(StartingConfig());
  const ToolResult result = RunTool({"show", "-d", bbs.Dir()});
  ASSERT_EQ(result.code, 0) << result.err;
  // The padding before '=' is part of each expected text, so the alignment is checked as well.
  for (std::string_view expected :
       {"new-user-level   = 10", "yes-votes        = 5", "sysop-level      = 255",
        "allow-answers    = on", "allow-comments   = off",
        "validation-note  = \"A rather long validation note!\"", "profile-letter   = B"}) {
    EXPECT_NE(result.out.find(expected), std::string::npos) << expected << " in\n" << result.out;
  }
}

TEST(CfgShowTest, MissingOrShortFileIsAFailureInWords) {
  BbsFixture bbs;
  ToolResult result = RunTool({"show", "-d", bbs.Dir()});
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("TVOTE.DAT"), std::string::npos) << result.err;
  // Too short for a record. Set must report that and leave the 20 bytes alone, not pad the file
  // out.
  bbs.WriteFile("TVOTE.DAT", std::string(20, '\0'));
  result = RunTool({"set", "-d", bbs.Dir(), "yes-votes=2"});
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("shorter than"), std::string::npos) << result.err;
  EXPECT_EQ(bbs.ReadFile("TVOTE.DAT"), std::string(20, '\0'));
}

}  // namespace
