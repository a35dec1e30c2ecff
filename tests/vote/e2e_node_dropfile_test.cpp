// Several nodes sharing one door directory, each with its own drop file named by
// DOOR_DROPFILE (the file itself or the directory that holds it): each node runs as its own
// caller and all of them vote into, and queue into, the one queue.

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "vote_bbs.h"

namespace {

// Writes user `user`'s drop file at `relative` (directories made as needed) instead of the
// door directory's DORINFO1.DEF.
void WriteNodeDropFile(const VoteBbs& bbs, int user, int security, const std::string& relative) {
  bbs.WriteCaller(user, security);
  std::filesystem::create_directories(std::filesystem::path(bbs.Path(relative)).parent_path());
  std::filesystem::rename(bbs.Path("DORINFO1.DEF"), bbs.Path(relative));
}

std::unique_ptr<DoorProcess> StartNode(const VoteBbs& bbs, const std::string& dropFileSetting) {
  DoorProcessOptions options = bbs.Door();
  options.env.emplace_back("DOOR_DROPFILE", dropFileSetting);
  auto door = std::make_unique<DoorProcess>(options);
  EXPECT_TRUE(Contains(door->ReadUntil("P2", kDoorTimeoutMs), "P2")) << dropFileSetting;
  return door;
}

TEST(NodeDropFile, TwoVotersOnTwoNodesVoteIntoTheOneQueue) {
  VoteBbs bbs;
  VoteConfig config = VoteBbs::Config();
  config.YesVotesNeeded = 100;
  bbs.WriteVoteConfig(config);
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
  ASSERT_EQ(unlink(bbs.Path("DORINFO1.DEF").c_str()), 0);
  // Node 1: the BBS writes DORINFO1.DEF into the node's own directory; the setting names the
  // directory, spelt in another letter case. Node 2: the setting names the file itself.
  WriteNodeDropFile(bbs, kVoterUser, kVoterLevel, "nodes/node1/DORINFO1.DEF");
  WriteNodeDropFile(bbs, kSysopUser, kVoterLevel, "nodes/node2/drop.def");
  auto node1 = StartNode(bbs, bbs.Dir() + "/NODES/Node1");
  auto node2 = StartNode(bbs, "nodes/node2/DROP.DEF");  // relative to the door directory
  for (auto* node : {node1.get(), node2.get()}) {
    node->Send("x1\rn");
    EXPECT_TRUE(Contains(node->ReadUntil("P8", kDoorTimeoutMs), "P8"));
  }
  node1->Send("Yn");
  node2->Send("Nn");
  EXPECT_EQ(node1->Wait(kDoorTimeoutMs), 0);
  EXPECT_EQ(node2->Wait(kDoorTimeoutMs), 0);

  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].YesVotes, 1);
  EXPECT_EQ(queue[0].NoVotes, 1);
  ASSERT_EQ(queue[0].VoterCount, 2);
  EXPECT_EQ(std::set<int>(queue[0].Voters.begin(), queue[0].Voters.begin() + 2),
            (std::set<int>{kVoterUser, kSysopUser}));
  EXPECT_FALSE(bbs.Exists("DORINFO1.DEF"));
}

TEST(NodeDropFile, NewUsersOnTwoNodesAreQueuedInTheDoorDirectory) {
  VoteBbs bbs;
  ASSERT_EQ(unlink(bbs.Path("DORINFO1.DEF").c_str()), 0);
  WriteNodeDropFile(bbs, kNewbieUser, kNewUserLevel, "node1/DORINFO1.DEF");
  WriteNodeDropFile(bbs, kRecentUser, kNewUserLevel, "node2/DORINFO1.DEF");
  auto node1 = StartNode(bbs, bbs.Dir() + "/node1/");
  auto node2 = StartNode(bbs, bbs.Dir() + "/node2/DORINFO1.DEF");
  node1->Send("x");
  node2->Send("x");
  EXPECT_EQ(node1->Wait(kDoorTimeoutMs), 0);
  EXPECT_EQ(node2->Wait(kDoorTimeoutMs), 0);
  std::set<int> queued;
  for (const VoteRecord& entry : bbs.ReadQueue()) queued.insert(entry.UserNumber);
  EXPECT_EQ(queued, (std::set<int>{kNewbieUser, kRecentUser}));
  // Nothing of the door's own lands in the nodes' directories.
  EXPECT_FALSE(bbs.Exists("node1/TNUV.DAT"));
  EXPECT_FALSE(bbs.Exists("node2/TNUV.DAT"));
}

}  // namespace
