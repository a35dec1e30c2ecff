/*
 * Checks which lines of the new-user answers file ShowAnswers sends to the caller. A "User: "
 * heading whose name begins with the wanted one opens a block, and the next line holding "User: "
 * closes it. Show writes the file, runs the call and returns just the bytes sent by it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vote/answers.h"
#include "vote_test.h"

namespace {

class AnswersTest : public VoteTest {
 protected:
  void SetUp() override {
    VoteTest::SetUp();
    std::vector<std::string> lines = BbsFixture::NumberedPrompts();
    // The pause shows the prompt at index 1, so it gets a short text that the pause test can spell
    // out.
    lines[1] = "More";
    bbs.WritePrompts(lines);
    const std::optional<PromptStrings> prompts = LoadPromptStrings();
    ASSERT_TRUE(prompts);
    run.Prompts = *prompts;
    run.Bbs.AnswerPath = "MISC\\";
    StartRemoteSession(0);
  }

  std::string Show(std::string_view content, std::string_view name) {
    ClearOutput();
    bbs.WriteAnswers("MISC", content);
    EXPECT_EQ(RunKit([&] { ShowAnswers(run, name); }), 0);
    return CallerBytes();
  }
};

// "John Smith" also opens the block of "John Smithers", and |14 arrives as bright yellow on black.
TEST_F(AnswersTest, ShowsTheNamedBlockAndItsPrefixMatches) {
  EXPECT_EQ(Show("User: Ann Lee\r\nAge 30\r\nUser: John Smithers\r\nQ1 yes\r\n|14Q2 no\r\n"
                 "User: Zoe\r\nQ1 maybe\r\n",
                 "John Smith"),
            "Q1 yes\r\n\x1b[1;33;40mQ2 no\r\n");
}

TEST_F(AnswersTest, NameComparisonCountsCaseAndPosition) {
  EXPECT_EQ(Show("User: john smith\r\nlower\r\nUser:John Smith\r\nno blank\r\n"
                 "User: John Smith\r\nright\r\n",
                 "John Smith"),
            "right\r\n");
}

TEST_F(AnswersTest, BlockEndsAtAnyLineHoldingUserAndThatLineIsConsumed) {
  // The second block's heading ends the first and is consumed, so it is not shown.
  EXPECT_EQ(Show("User: Bo\r\none\r\nUser: Bo\r\ntwo\r\n", "Bo"), "one\r\n");
  // The closing line need not start with "User:"; "after" is then outside any wanted block.
  EXPECT_EQ(Show("User: Bo\r\nfirst\r\nsee User: here\r\nafter\r\n", "Bo"), "first\r\n");
  // A later block of the same name, after another, is shown as well.
  EXPECT_EQ(Show("User: Bo\r\na\r\nUser: Cy\r\nc\r\nUser: Bo\r\nb\r\n", "Bo"),
            "a\r\nb\r\n");
}

TEST_F(AnswersTest, PauseByteAsksForAKeyBeforeTheLine) {
  // "x" ends the pause; four backspace, blank, backspace groups then wipe out "More", and the
  // pause byte itself is still sent.
  Fossil().QueueCallerKeys("x!");  // the spare key keeps the line up
  EXPECT_EQ(Show("User: Bo\r\nfirst\r\n\xFFsecond\r\n", "Bo"),
            "first\r\nMore\b \b\b \b\b \b\b \b\xFFsecond\r\n");
}

TEST_F(AnswersTest, NoBlockShowsNothing) { EXPECT_EQ(Show("User: Cy\r\nc\r\n", "Bo"), ""); }

TEST_F(AnswersTest, MissingFileIsReportedAndTheVoteGoesOn) {
  EXPECT_EQ(RunKit([this] { ShowAnswers(run, "Bo"); }), 0);
  EXPECT_EQ(CallerBytes(), "Error: Questionare file not found\r\n\r\n\r\nMISC\\NEWUSER.ASW\r\n");
  const std::string local = LocalBytes();
  EXPECT_NE(local.find("MISC\\\r\n"), std::string::npos);
}

}  // namespace
