// The decision mark counts only for the entry it was written for: bytes carried into another
// record, or an entry whose counts were changed since, show no decision begun.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vote/decision_mark.h"
#include "vote/vote_record.h"

namespace {

std::vector<uint8_t> Encoded(const VoteRecord& entry) {
  std::vector<uint8_t> bytes(kVoteRecordSize, 0);
  EncodeVoteRecord(entry, bytes);
  return bytes;
}

VoteRecord Nick() {
  VoteRecord entry;
  entry.UserNumber = 3;
  entry.NewUserName = "Nick Newbie";
  entry.YesVotes = 3;
  entry.VoterCount = 3;
  return entry;
}

TEST(DecisionMarkTest, ReadsBackWhatWasWritten) {
  std::vector<uint8_t> bytes = Encoded(Nick());
  EXPECT_FALSE(ReadDecisionMark(bytes).has_value());
  const DecisionMark written{VoteDecision::Validate, DecisionStep::Validating, {-7, 123456}};
  ASSERT_TRUE(WriteDecisionMark(bytes, written));
  const std::optional<DecisionMark> read = ReadDecisionMark(bytes);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Kind, VoteDecision::Validate);
  EXPECT_EQ(read->Step, DecisionStep::Validating);
  EXPECT_EQ(read->Before.FilePoints, -7);
  EXPECT_EQ(read->Before.Credit, 123456);
  // The entry itself reads as before: the mark lies outside every field's text.
  const VoteRecord decoded = DecodeVoteRecord(bytes);
  EXPECT_EQ(decoded.NewUserName.str(), "Nick Newbie");
  EXPECT_EQ(Encoded(decoded), Encoded(Nick()));
}

struct StaleCase {
  const char* name;
  std::function<void(VoteRecord&)> change;  // made after the mark was written
};

class DecisionMarkStale : public ::testing::TestWithParam<StaleCase> {};

TEST_P(DecisionMarkStale, IsNoMark) {
  std::vector<uint8_t> bytes = Encoded(Nick());
  ASSERT_TRUE(WriteDecisionMark(bytes, {VoteDecision::Delete, DecisionStep::Begun, {}}));
  VoteRecord changed = DecodeVoteRecord(bytes);
  GetParam().change(changed);
  EncodeVoteRecord(changed, bytes);  // the bytes after the texts stay as they were
  EXPECT_FALSE(ReadDecisionMark(bytes).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DecisionMarkStale,
    ::testing::Values(StaleCase{"AnotherUser", [](VoteRecord& e) { e.UserNumber = 4; }},
                      StaleCase{"AnotherVote", [](VoteRecord& e) { ++e.AbstainVotes, ++e.VoterCount; }},
                      StaleCase{"CountsMended", [](VoteRecord& e) { e.VoterCount = 2; }},
                      StaleCase{"NameOverTheMark",
                                [](VoteRecord& e) { e.NewUserName = std::string(250, 'n'); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecisionMarkTest, ANameThatFillsItsRoomTakesNoMark) {
  VoteRecord entry = Nick();
  entry.NewUserName = std::string(240, 'n');
  std::vector<uint8_t> bytes = Encoded(entry);
  const std::vector<uint8_t> before = bytes;
  EXPECT_FALSE(WriteDecisionMark(bytes, {VoteDecision::Validate, DecisionStep::Begun, {}}));
  EXPECT_EQ(bytes, before);
}

}  // namespace
