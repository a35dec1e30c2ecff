// The threshold rule the door applies after a vote and the sysop's tool applies to an entry
// looked at later: one rule, no votes first, met by an equal count after a vote and by an
// equal or greater one later, where no threshold out of an entry's reach meets anything.

#include <gtest/gtest.h>

#include "vote/vote_queue.h"

namespace {

struct ThresholdCase {
  const char* name;
  int16_t yes, no;              // the entry's counts
  int16_t yesNeeded, noNeeded;  // the settings
  VoteDecision equal, atOrPast;
};

const ThresholdCase kCases[] = {
    {"BelowBoth", 1, 1, 3, 3, VoteDecision::None, VoteDecision::None},
    {"YesReached", 3, 1, 3, 3, VoteDecision::Validate, VoteDecision::Validate},
    {"NoReached", 1, 3, 3, 3, VoteDecision::Delete, VoteDecision::Delete},
    {"BothReachedDeletesOnly", 3, 3, 3, 3, VoteDecision::Delete, VoteDecision::Delete},
    {"YesPast", 4, 0, 3, 3, VoteDecision::None, VoteDecision::Validate},
    {"NoPastYesReached", 3, 5, 3, 3, VoteDecision::Validate, VoteDecision::Delete},
    {"YesThresholdAboveFifty", 50, 0, 51, 3, VoteDecision::None, VoteDecision::None},
    {"NoThresholdZero", 2, 1, 3, 0, VoteDecision::None, VoteDecision::None},
};

class ThresholdRule : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(ThresholdRule, DecidesAfterAVoteAndLater) {
  const ThresholdCase& c = GetParam();
  VoteRecord entry;
  entry.YesVotes = c.yes;
  entry.NoVotes = c.no;
  VoteConfig config;
  config.YesVotesNeeded = c.yesNeeded;
  config.NoVotesNeeded = c.noNeeded;
  EXPECT_EQ(DecideOnCounts(entry, config), c.equal);
  EXPECT_EQ(DecideOnCounts(entry, config, ThresholdReach::AtOrPast), c.atOrPast);
}

INSTANTIATE_TEST_SUITE_P(Counts, ThresholdRule, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThresholdReachable, OnlyOneToFiftyVotesCanBeReached) {
  for (const int16_t needed : {int16_t{-1}, int16_t{0}, int16_t{51}, int16_t{32767}}) {
    EXPECT_FALSE(ThresholdReachable(needed)) << needed;
  }
  for (const int16_t needed : {int16_t{1}, int16_t{3}, int16_t{50}}) {
    EXPECT_TRUE(ThresholdReachable(needed)) << needed;
  }
}

}  // namespace
