// The counts the prompt codes show at each step of the vote dialogue: the vote line before the
// caller joins the voters, the comment question after, the comment's lines with its place
// counted, and the record as written at the end.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu_test_fixture.h"
#include "vote/top_menu.h"

namespace {

// Kept apart from the code letters because a hex escape in a string literal takes in every hex
// digit after it, so a letter such as C would become part of the escape.
constexpr char kK = '\x0B';

struct DialogueCase {
  const char* name;
  std::string keys;  // answers? no; comments? no; the vote key; the comment question and text
  std::vector<std::string> shown;
  std::vector<std::string> notShown;
  int16_t yes, no, abstain, comments;  // as written
};

void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

// MenuTest already brings in the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class VoteDialogue : public MenuTest, public ::testing::WithParamInterface<DialogueCase> {};

TEST_P(VoteDialogue, PromptCodesFollowTheVoteStepByStep) {
  const DialogueCase& c = GetParam();
  // The chain has to start from a std::string: a literal plus a char would move the pointer
  // instead of joining text. The same tail goes on all six prompts, so each one reports both
  // counts at the moment it is shown.
  const std::string counts = std::string(" voters ") + kK + "NM comments " + kK + "NC";
  run.Prompts.Lines[kYesVoteLine] = std::string("P15 yes ") + kK + "NY" + counts;
  run.Prompts.Lines[kNoVoteLine] = std::string("P16 no ") + kK + "NN" + counts;
  run.Prompts.Lines[kAbstainVoteLine] = std::string("P17 abstain ") + kK + "NA" + counts;
  run.Prompts.Lines[kCommentQuestionLine] = "P9" + counts + "?";
  run.Prompts.Lines[kCommentHeadingLine] = "P10" + counts;
  run.Prompts.Lines[kCommentInputLine] = "P11" + counts + ">";
  // Two voters and one comment are already there, so the caller's vote must land in voter slot 2
  // and a new comment in slot 1, without disturbing what precedes them.
  VoteRecord entry = EntryWithVotes(kNewbieUser, 1, 0, 1, {100, 101});
  entry.CommentCount = 1;
  entry.Comments[0] = "first";
  entry.CommentAuthors[0] = "Sam Sysop";
  bbs_.WriteQueue({entry});
  Fossil().QueueCallerKeys(c.keys + "~");
  EXPECT_EQ(RunKit([this] {
              OpenQueueFile(run.Queue);
              RefreshBallot(run);
              CastVote(run, 1);
            }),
            0);
  const std::string caller = CallerBytes();
  for (const std::string& text : c.shown) {
    EXPECT_NE(caller.find(text), std::string::npos) << text << "\n" << caller;
  }
  // Absent texts prove that declining the comment skips its heading and input prompts altogether.
  for (const std::string& text : c.notShown) {
    EXPECT_EQ(caller.find(text), std::string::npos) << text << "\n" << caller;
  }

  const std::vector<VoteRecord> after = bbs_.ReadQueue();
  // Stops the test here if the entry is gone, since the checks below index the first element.
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].YesVotes, c.yes);
  EXPECT_EQ(after[0].NoVotes, c.no);
  EXPECT_EQ(after[0].AbstainVotes, c.abstain);
  EXPECT_EQ(after[0].VoterCount, 3);
  EXPECT_EQ(after[0].Voters[2], kVoterUser);
  EXPECT_EQ(after[0].CommentCount, c.comments);
  if (c.comments == 2) {
    EXPECT_EQ(after[0].Comments[1], "fine");
    EXPECT_EQ(after[0].CommentAuthors[1], VoteUserNames()[kVoterUser]);
  }
  // The codes go on showing the entry as written.
  EXPECT_EQ(run.CurrentRecord.VoterCount, 3);
  // The record in memory must agree with the one read back from the file, or later prompts would
  // show old counts.
  EXPECT_EQ(run.CurrentRecord.CommentCount, c.comments);
}

// In the first case yes goes from 1 to 2 before its line is shown, while voters stay at 2. The
// comment question then shows 3 voters and still 1 comment, and the heading already counts the new
// one as 2. Abstaining without a comment ends with 2 abstentions, 3 voters and 1 comment.
INSTANTIATE_TEST_SUITE_P(
    Menu, VoteDialogue,
    ::testing::Values(
        DialogueCase{"YesWithComment", "nnYyfine\r",
                     {"P15 yes 2 voters 2 comments 1", "P9 voters 3 comments 1?",
                      "P10 voters 3 comments 2", "P11 voters 3 comments 2>"},
                     {},
                     2, 0, 1, 2},
        DialogueCase{"NoWithComment", "nnnyfine\r",
                     {"P16 no 1 voters 2 comments 1", "P9 voters 3 comments 1?",
                      "P10 voters 3 comments 2"},
                     {},
                     1, 1, 1, 2},
        DialogueCase{"AbstainWithoutComment", "nnan",
                     {"P17 abstain 2 voters 2 comments 1", "P9 voters 3 comments 1?"},
                     {"P10", "P11"},
                     1, 0, 2, 1}),
    [](const ::testing::TestParamInfo<DialogueCase>& info) { return std::string(info.param.name); });

}  // namespace
