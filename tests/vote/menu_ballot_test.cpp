// The ballot and the vote dialogue in this process, for the limits of the queue record: full
// voter lists, full comment lists, more open entries than the ballot holds, and an entry that
// meets both thresholds with one vote.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu_test_fixture.h"
#include "vote/top_menu.h"

namespace {

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa".
int Occurrences(const std::string& text, std::string_view what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// `voters` distinct voters other than the test's caller.
std::vector<int16_t> OtherVoters(int voters) {
  // Numbers run upwards from 100, so 50 voters are 100 to 149.
  std::vector<int16_t> list;
  for (int v = 0; v < voters; ++v) list.push_back(static_cast<int16_t>(100 + v));
  return list;
}

// The lists of 50 and 49 voters sit on both sides of the limit: the full one is left out, the one
// with a single free place is offered. `Record` is the zero-based position in the file, not in the
// ballot, so the two open entries carry 2 and 3.
TEST_F(MenuTest, BallotLeavesOutEntriesVotedOnAndEntriesWithFullVoterLists) {
  bbs_.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 1, {kVoterUser}),
                   EntryWithVotes(kQueuedUser, 0, 0, 50, OtherVoters(50)),
                   EntryWithVotes(kRecentUser, 0, 0, 49, OtherVoters(49)),
                   EntryWithVotes(6, 0, 0, 0, {})});
  ASSERT_EQ(RunKit([this] { RefreshBallot(run); }), 0);
  const BallotList& ballot = run.Ballot;
  ASSERT_EQ(ballot.Count, 2);
  EXPECT_EQ(ballot.Entries[0].Record, 2);
  EXPECT_EQ(ballot.Entries[0].UserNumber, kRecentUser);
  EXPECT_EQ(ballot.Entries[0].Name, VoteUserNames()[kRecentUser]);
  EXPECT_EQ(ballot.Entries[1].Record, 3);
  EXPECT_EQ(ballot.Entries[1].UserNumber, 6);
  // The prompt codes after the scan see the last record of the file.
  EXPECT_EQ(run.CurrentRecord.UserNumber, 6);
}

// The caller has voted on the first entry, which leaves users 6 to 30 open. The ballot takes 6 to
// 25; once user 6 is gone from the file, a refresh moves the window to 7 to 26.
TEST_F(MenuTest, BallotHoldsTheFirstTwentyOpenEntriesAndTheRestFollowAsTheyAreDecided) {
  std::vector<VoteRecord> queue = {EntryWithVotes(kNewbieUser, 1, 0, 0, {kVoterUser})};
  for (int user = 6; user < 6 + 25; ++user) queue.push_back(EntryWithVotes(user, 0, 0, 0, {}));
  bbs_.WriteQueue(queue);
  ASSERT_EQ(RunKit([this] { RefreshBallot(run); }), 0);
  ASSERT_EQ(run.Ballot.Count, kBallotSize);
  for (int k = 0; k < kBallotSize; ++k) EXPECT_EQ(run.Ballot.Entries[k].UserNumber, 6 + k);

  // Index 1 is user 6, the first open entry; index 0 is the one already voted on.
  queue.erase(queue.begin() + 1);
  bbs_.WriteQueue(queue);
  ASSERT_EQ(RunKit([this] { RefreshBallot(run); }), 0);
  ASSERT_EQ(run.Ballot.Count, kBallotSize);
  EXPECT_EQ(run.Ballot.Entries[0].UserNumber, 7);
  EXPECT_EQ(run.Ballot.Entries[kBallotSize - 1].UserNumber, 6 + kBallotSize);
}

// A full comment list must not block the vote itself: it is counted and the voter added, while the
// stored comments stay as they are.
TEST_F(MenuTest, TwentyCommentsStoredMeansTheCommentQuestionIsNotAsked) {
  VoteRecord entry = EntryWithVotes(kNewbieUser, 0, 0, 0, {});
  entry.CommentCount = kMaxComments;
  for (int i = 0; i < kMaxComments; ++i) {
    entry.Comments[i] = "comment " + std::to_string(i + 1);
    entry.CommentAuthors[i] = "Author " + std::to_string(i + 1);
  }
  bbs_.WriteQueue({entry});
  // Answers no, comments no, vote A; the last key stays unread (the line would drop after it).
  Fossil().QueueCallerKeys("nnA~");
  // CastVote is called without the menu, so the test opens the queue and builds the ballot first.
  // The 1 is the number a caller would type and refers to ballot entry 0.
  EXPECT_EQ(RunKit([this] {
              OpenQueueFile(run.Queue);
              RefreshBallot(run);
              CastVote(run, 1);
            }),
            0);
  EXPECT_NE(CallerBytes().find("P7"), std::string::npos) << CallerBytes();
  EXPECT_EQ(CallerBytes().find("P9"), std::string::npos);
  const std::vector<VoteRecord> after = bbs_.ReadQueue();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].AbstainVotes, 1);
  EXPECT_EQ(after[0].VoterCount, 1);
  EXPECT_EQ(after[0].CommentCount, kMaxComments);
  EXPECT_EQ(after[0].Comments[kMaxComments - 1], "comment 20");
}

// Two yes votes already meet the lowered threshold, and the caller's vote raises the no votes from
// 1 to 2, so both are met at once. Deletion wins. Quinn's entry guards against a second removal,
// which would take the record that moved up.
TEST_F(MenuTest, OneVoteMeetingBothThresholdsDeletesOnlyAndRemovesTheEntryOnce) {
  VoteConfig config = VoteBbs::Config();
  config.YesVotesNeeded = 2;
  config.NoVotesNeeded = 2;
  // Sets the config in the run and in the file, so both agree on the thresholds.
  UseConfig(config);
  bbs_.WriteQueue({EntryWithVotes(kNewbieUser, 2, 1, 0, {100, 101, 102}),
                   EntryWithVotes(kQueuedUser, 0, 0, 0, {})});
  Fossil().QueueCallerKeys("nNn~");
  EXPECT_EQ(RunKit([this] {
              OpenQueueFile(run.Queue);
              RefreshBallot(run);
              CastVote(run, 1);
            }),
            0);
  EXPECT_NE(CallerBytes().find("P20 deleting Nick Newbie"), std::string::npos);
  EXPECT_EQ(CallerBytes().find("P19"), std::string::npos);
  const std::vector<VoteRecord> after = bbs_.ReadQueue();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].UserNumber, kQueuedUser);

  std::vector<uint8_t> expected =
      BbsFixture::PatternUserRecord(kNewbieUser, VoteUserNames()[kNewbieUser]);
  // Only the deleted bit may differ; any change made by a validation would fail the comparison.
  expected[UserField::kStatusFlags.offset] |= kUserDeletedBit;
  EXPECT_EQ(bbs_.ReadUserRecord("DATA", kNewbieUser), expected);
}

struct MenuChoiceCase {
  const char* name;
  std::string keys;  // the choices, each ended by CR, then Q
  int passes;        // menu passes shown
  std::vector<std::string> shown;
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const MenuChoiceCase& c, std::ostream* os) { *os << c.name; }

// MenuTest is already a fixture of its own, so the parameter is added through WithParamInterface
// rather than TestWithParam.
class MenuChoice : public MenuTest, public ::testing::WithParamInterface<MenuChoiceCase> {};

// None of these choices may start a vote: the menu comes back until Q, the vote prompt never
// appears and the first entry gets no voter.
TEST_P(MenuChoice, ActsAndComesBack) {
  const MenuChoiceCase& c = GetParam();
  bbs_.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {}),
                   EntryWithVotes(kQueuedUser, 0, 0, 0, {})});
  Fossil().QueueCallerKeys(c.keys);
  EXPECT_EQ(RunKit([this] { TopMenu(run); }), 0);
  EXPECT_EQ(Occurrences(CallerBytes(), "TOPMENU"), c.passes) << CallerBytes();
  for (const std::string& text : c.shown) {
    EXPECT_NE(CallerBytes().find(text), std::string::npos) << text << "\n" << CallerBytes();
  }
  EXPECT_EQ(Occurrences(CallerBytes(), "P8"), 0);
  EXPECT_EQ(bbs_.ReadQueue()[0].VoterCount, 0);
}

// Each choice that does not quit adds one pass. "NumbersOutsideTheBallot" enters 0, -1, 3, an
// empty line and QQ, then Q, which makes six; 3 is the first number beyond the two entries, and QQ
// does not count as Q. After the help and info screens, x is the key that leads back to the menu.
INSTANTIATE_TEST_SUITE_P(
    Menu, MenuChoice,
    ::testing::Values(MenuChoiceCase{"QuitAtOnce", "Q\r", 1, {"P4", "1) Nick Newbie", "P5"}},
                      MenuChoiceCase{"QuitLowerCase", "q\r", 1, {}},
                      MenuChoiceCase{"HelpScreen", "?\rxQ\r", 2, {"NUVMENU", "P2"}},
                      MenuChoiceCase{"InfoScreen", "|\rxQ\r", 2, {"NUVINFO"}},
                      MenuChoiceCase{"MaintenanceBelowSysopLevel", "*\rQ\r", 2, {}},
                      MenuChoiceCase{"NumbersOutsideTheBallot", "0\r-1\r3\r\rQQ\rQ\r", 6, {}},
                      MenuChoiceCase{"Text", "hello\rQ\r", 2, {}}),
    [](const ::testing::TestParamInfo<MenuChoiceCase>& info) {
      // GoogleTest accepts only letters, digits and underscores here, so case names have no
      // spaces.
      return std::string(info.param.name);
    });

TEST_F(MenuTest, ChoiceReadUpToItsFirstNonDigitVotesOnThatEntry) {
  bbs_.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {}),
                   EntryWithVotes(kQueuedUser, 0, 0, 0, {})});
  // "2x" is taken as 2. Then n skips the answers, y votes, n declines a comment and Q leaves the
  // menu, so the vote must land on the second entry.
  Fossil().QueueCallerKeys("2x\rnynQ\r");
  EXPECT_EQ(RunKit([this] { TopMenu(run); }), 0);
  const std::vector<VoteRecord> after = bbs_.ReadQueue();
  EXPECT_EQ(after[0].VoterCount, 0);
  EXPECT_EQ(after[1].YesVotes, 1);
}

// No keys are queued, and the fixture drops the line when keys run out, so the clean result also
// shows that TopMenu returns without waiting for input.
TEST_F(MenuTest, NothingLeftToVoteOnShowsLineThreeAndNoMenu) {
  bbs_.WriteQueue({EntryWithVotes(kNewbieUser, 1, 0, 0, {kVoterUser})});
  EXPECT_EQ(RunKit([this] { TopMenu(run); }), 0);
  EXPECT_EQ(CallerBytes(), "P3");
}

}  // namespace
