// Several nodes at once on the same door files: real door processes vote on the same entries
// while a sysop removes entries. No recorded vote may be lost and the queue must stay whole, and
// what a node shows after its vote counts the votes other nodes cast meanwhile.

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vote_bbs.h"

namespace {

constexpr int kFirstVoter = 6;

// A node: the door started for one caller; the drop file is read before the greeting, so the
// next node's drop file may be written once this one has greeted.
std::unique_ptr<DoorProcess> StartNode(const VoteBbs& bbs, int user, int security,
                                       std::vector<std::string> args = {}) {
  bbs.WriteCaller(user, security);
  auto door = std::make_unique<DoorProcess>(bbs.Door(std::move(args)));
  EXPECT_TRUE(Contains(door->ReadUntil("P2", kDoorTimeoutMs), "P2")) << "user " << user;
  return door;
}

// Thresholds out of reach, so that votes alone never remove an entry.
void UseUnreachableThresholds(VoteBbs& bbs) {
  VoteConfig config = VoteBbs::Config();
  config.YesVotesNeeded = 1000;
  config.NoVotesNeeded = 1000;
  bbs.WriteVoteConfig(config);
}

void ExpectQueueWhole(const VoteBbs& bbs) {
  EXPECT_EQ(bbs.QueueFileSize() % kVoteRecordSize, 0u);
  std::set<int> users;
  for (const VoteRecord& entry : bbs.ReadQueue()) {
    EXPECT_TRUE(users.insert(entry.UserNumber).second) << "user queued twice " << entry.UserNumber;
    EXPECT_EQ(entry.YesVotes + entry.NoVotes + entry.AbstainVotes, entry.VoterCount);
    EXPECT_LE(entry.VoterCount, kMaxVoters);
    EXPECT_LE(entry.CommentCount, kMaxComments);
    std::set<int> voters(entry.Voters.begin(), entry.Voters.begin() + entry.VoterCount);
    EXPECT_EQ(voters.size(), static_cast<std::size_t>(entry.VoterCount)) << "voter twice";
    for (int k = 0; k < entry.CommentCount; ++k) {
      EXPECT_EQ(entry.Comments[k].str(), "from " + entry.CommentAuthors[k].str());
    }
  }
}

char VoteKeyOf(int voter) { return "YNA"[voter % 3]; }

TEST(MultiNode, TenNodesVotingOnOneEntryLoseNoVote) {
  constexpr int kNodes = 10;
  VoteBbs bbs;
  UseUnreachableThresholds(bbs);
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
  std::vector<std::unique_ptr<DoorProcess>> nodes;
  for (int n = 0; n < kNodes; ++n) nodes.push_back(StartNode(bbs, kFirstVoter + n, kVoterLevel));
  // Every node up to the vote prompt before any votes.
  for (auto& node : nodes) {
    node->Send("x1\rn");
    EXPECT_TRUE(Contains(node->ReadUntil("P8", kDoorTimeoutMs), "P8"));
  }
  for (int n = 0; n < kNodes; ++n) {
    const std::string name = VoteUserNames()[kFirstVoter + n];
    nodes[n]->Send(std::string(1, VoteKeyOf(kFirstVoter + n)) + "yfrom " + name + "\r");
  }
  for (auto& node : nodes) {
    EXPECT_EQ(node->Wait(kDoorTimeoutMs), 0);
    EXPECT_FALSE(Contains(node->Received(), "not recorded")) << node->Received();
  }

  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  const VoteRecord& entry = queue[0];
  EXPECT_EQ(entry.VoterCount, kNodes);
  EXPECT_EQ(entry.CommentCount, kNodes);
  std::set<int> voters(entry.Voters.begin(), entry.Voters.begin() + entry.VoterCount);
  std::set<int> expected;
  int yes = 0, no = 0, abstain = 0;
  for (int n = 0; n < kNodes; ++n) {
    const int voter = kFirstVoter + n;
    expected.insert(voter);
    const char key = VoteKeyOf(voter);
    (key == 'Y' ? yes : key == 'N' ? no : abstain)++;
  }
  EXPECT_EQ(voters, expected);
  EXPECT_EQ(entry.YesVotes, yes);
  EXPECT_EQ(entry.NoVotes, no);
  EXPECT_EQ(entry.AbstainVotes, abstain);
  ExpectQueueWhole(bbs);
}

struct DecisionCase {
  const char* name;
  int yes;             // the entry's yes votes before either node votes
  char key;            // both nodes' vote
  std::string shown;   // the decision line the waiting node shows
};

void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

class VoteMeanwhile : public ::testing::TestWithParam<DecisionCase> {};

// A node waits at its vote prompt while another votes and comments on the same entry; its own
// vote then meets a threshold only with the other one, and the line it shows counts both.
TEST_P(VoteMeanwhile, TheDecisionShownCountsTheOtherNodesVote) {
  const DecisionCase& c = GetParam();
  VoteBbs bbs;
  std::vector<std::string> prompts = VoteBbs::Prompts();
  const std::string counts = " yes \x0BNY no \x0BNN comments \x0BNC";
  prompts[19 - 1] += counts;
  prompts[20 - 1] += counts;
  bbs.WritePrompts(prompts);
  std::vector<int16_t> earlier;
  for (int v = 0; v < c.yes; ++v) earlier.push_back(static_cast<int16_t>(100 + v));
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, c.yes, 0, 0, earlier)});

  auto waiting = StartNode(bbs, kFirstVoter, kVoterLevel);
  waiting->Send("x1\rn");
  ASSERT_TRUE(Contains(waiting->ReadUntil("P8", kDoorTimeoutMs), "P8")) << waiting->Received();
  auto other = StartNode(bbs, kFirstVoter + 1, kVoterLevel);
  other->Send(std::string("x1\rn") + c.key + "yfrom the other node\r");
  EXPECT_EQ(other->Wait(kDoorTimeoutMs), 0);
  EXPECT_FALSE(Contains(other->Received(), "P19") || Contains(other->Received(), "P20"));

  waiting->Send(std::string(1, c.key) + "n");
  EXPECT_EQ(waiting->Wait(kDoorTimeoutMs), 0);
  waiting->ReadFor(50);
  EXPECT_TRUE(Contains(waiting->Received(), c.shown)) << waiting->Received();
  EXPECT_TRUE(bbs.ReadQueue().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, VoteMeanwhile,
    ::testing::Values(
        DecisionCase{"Validated", 1, 'Y', "P19 validating Nick Newbie yes 3 no 0 comments 1"},
        DecisionCase{"Deleted", 0, 'N', "P20 deleting Nick Newbie yes 0 no 2 comments 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The name on the card the node was shown, which is the entry it voted on.
std::string CardName(const std::string& received) {
  const auto at = received.find("Card ");
  if (at == std::string::npos) return {};
  return received.substr(at + 5, received.find("\r\n", at) - at - 5);
}

TEST(MultiNode, VotesDuringMaintenanceAreKeptOnEveryEntryThatStays) {
  constexpr int kVoters = 8;
  constexpr int kEntries = 6;
  constexpr int kRemovals = 3;
  VoteBbs bbs;
  UseUnreachableThresholds(bbs);
  std::vector<VoteRecord> queue;
  for (int e = 0; e < kEntries; ++e) queue.push_back(EntryWithVotes(20 + e, 0, 0, 0, {}));
  bbs.WriteQueue(queue);

  std::vector<std::unique_ptr<DoorProcess>> voters;
  for (int v = 0; v < kVoters; ++v) {
    voters.push_back(StartNode(bbs, kFirstVoter + v, kVoterLevel));
  }
  auto sysop = StartNode(bbs, kSysopUser, kSysopLevel, {"*"});
  for (int v = 0; v < kVoters; ++v) {
    voters[v]->Send("x" + std::to_string(v % kEntries + 1) + "\rn");
    EXPECT_TRUE(Contains(voters[v]->ReadUntil("P8", kDoorTimeoutMs), "P8"));
  }
  sysop->Send("x");
  EXPECT_TRUE(Contains(sysop->ReadUntil("[1-6]:", kDoorTimeoutMs), "[1-6]:"));

  // Everyone at once: each voter votes, comments and quits; the sysop removes the first entry
  // three times over, then leaves maintenance and the menu.
  std::string removals;
  for (int r = 0; r < kRemovals; ++r) removals += "1\r";
  sysop->Send(removals + "Q\rQ\r");
  for (int v = 0; v < kVoters; ++v) {
    const std::string name = VoteUserNames()[kFirstVoter + v];
    voters[v]->Send(std::string(1, VoteKeyOf(kFirstVoter + v)) + "yfrom " + name + "\rQ\rQ\r");
  }

  // The queue is judged once every node has ended, so that no vote is still on its way.
  EXPECT_EQ(sysop->Wait(kDoorTimeoutMs), 0);
  for (auto& voter : voters) EXPECT_EQ(voter->Wait(kDoorTimeoutMs), 0);
  const std::vector<VoteRecord> after = bbs.ReadQueue();
  EXPECT_EQ(after.size(), static_cast<std::size_t>(kEntries - kRemovals));
  for (int v = 0; v < kVoters; ++v) {
    voters[v]->ReadFor(50);
    const std::string& received = voters[v]->Received();
    const std::string card = CardName(received);
    ASSERT_FALSE(card.empty()) << received;
    const bool recorded = !Contains(received, "not recorded");
    bool found = false;
    for (const VoteRecord& entry : after) {
      if (entry.NewUserName.str() != card) continue;
      found = true;
      const bool listed = std::find(entry.Voters.begin(), entry.Voters.begin() + entry.VoterCount,
                                    kFirstVoter + v) != entry.Voters.begin() + entry.VoterCount;
      EXPECT_EQ(listed, recorded) << "voter " << kFirstVoter + v << " on " << card;
    }
    // A node told the vote closed must have voted on an entry that is gone.
    if (!recorded) {
      EXPECT_FALSE(found) << card;
    }
  }
  ExpectQueueWhole(bbs);
}

}  // namespace
