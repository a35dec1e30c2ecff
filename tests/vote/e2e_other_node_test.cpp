// What another node does while this door waits for its caller: the queue changes under the
// dialogue, and the vote or removal this door then makes must land on the right entry, with
// nothing lost and nothing recorded twice. The test plays the other node by rewriting TNUV.DAT
// while the door waits for a key (the door holds no lock then).

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vote_bbs.h"

namespace {

// One interleaving of the two nodes. The test uses the fields in the order they are declared, so a
// row reads as a timeline from the first key to the file left on disk.
struct OtherNodeCase {
  const char* name;
  std::string keysToPrompt;  // the caller's keys up to the prompt where the other node acts
  std::string prompt;        // the door waits here
  // Edits in place the queue just read from disk; the test then writes the result back.
  std::function<void(std::vector<VoteRecord>&)> otherNode;
  std::string keysAfter;
  std::string shown;  // what the caller is told after the last key
  // Gets the queue as read after the door has ended. An ASSERT inside it leaves only this
  // function, not the test.
  std::function<void(const std::vector<VoteRecord>&)> check;
};

// googletest finds this by argument-dependent lookup and names the case in its failure messages.
void PrintTo(const OtherNodeCase& c, std::ostream* os) { *os << c.name; }

class DoorWithOtherNode : public ::testing::TestWithParam<OtherNodeCase> {};

TEST_P(DoorWithOtherNode, ActsOnTheEntryAsItNowStands) {
  const OtherNodeCase& c = GetParam();
  VoteBbs bbs;
  bbs.WriteCaller(kSysopUser, kSysopLevel);
  // The order fixes the ballot numbers: Nick 1, Quinn 2, Rita 3. Only Quinn starts with a vote,
  // one yes from user 6, so a vote landing on a neighbour shows.
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {}),
                  EntryWithVotes(kQueuedUser, 1, 0, 0, {6}),
                  EntryWithVotes(kRecentUser, 0, 0, 0, {})});
  DoorProcess door(bbs.Door({"*"}));
  ASSERT_TRUE(Contains(door.ReadUntil("P2", kDoorTimeoutMs), "P2"));
  door.Send(c.keysToPrompt);
  // The edit must not start before this prompt is out, or it could overlap the door's own work on
  // the file.
  ASSERT_TRUE(Contains(door.ReadUntil(c.prompt, kDoorTimeoutMs), c.prompt));
  // Read afresh, so that whatever the door has already saved in this session survives the rewrite.
  std::vector<VoteRecord> queue = bbs.ReadQueue();
  c.otherNode(queue);
  bbs.WriteQueue(queue);
  door.Send(c.keysAfter);
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 0);
  // Collects output still on the line after the exit, before the whole session is searched.
  door.ReadFor(100);
  EXPECT_TRUE(Contains(door.Received(), c.shown)) << door.Received();
  c.check(bbs.ReadQueue());
}

// The sysop leaves maintenance, opens Quinn Queued (ballot entry 2) and reaches the vote prompt.
constexpr char kToVoteOnQuinn[] = "xQ\r2\rn";
constexpr char kVotePrompt[] = "P8";
// The vote Y, then no comment, then quit the menu.
constexpr char kYesThenQuit[] = "YnQ\r";

const VoteRecord& Entry(const std::vector<VoteRecord>& queue, int user) {
  for (const VoteRecord& record : queue) {
    if (record.UserNumber == user) return record;
  }
  // Static because a reference to it is returned; the failure is recorded and the calling check
  // can carry on with an empty record.
  static const VoteRecord none;
  ADD_FAILURE() << "no entry for user " << user;
  return none;
}

// Adds a no vote, so a yes vote in the result can be told from it. There is no bounds check:
// VoterCount must be below kMaxVoters on entry.
void AddVote(VoteRecord& entry, int16_t voter) {
  ++entry.NoVotes;
  entry.Voters[entry.VoterCount++] = voter;
}

INSTANTIATE_TEST_SUITE_P(
    Door, DoorWithOtherNode,
    ::testing::Values(
        OtherNodeCase{"VoteOnTheSameEntryIsKept", kToVoteOnQuinn, kVotePrompt,
                      [](std::vector<VoteRecord>& q) { AddVote(q[1], 7); }, kYesThenQuit,
                      "P15 yes 2\r\n",
                      [](const std::vector<VoteRecord>& q) {
                        // Voters 6, 7 and the sysop in that order. Writing back the copy read
                        // before the prompt would lose voter 7 and leave NoVotes at 0.
                        const VoteRecord& quinn = Entry(q, kQueuedUser);
                        EXPECT_EQ(quinn.YesVotes, 2);
                        EXPECT_EQ(quinn.NoVotes, 1);
                        EXPECT_EQ(quinn.VoterCount, 3);
                        EXPECT_EQ(quinn.Voters[1], 7);
                        EXPECT_EQ(quinn.Voters[2], kSysopUser);
                      }},
        OtherNodeCase{"EntryMovedDownIsStillTheOneVotedOn", kToVoteOnQuinn, kVotePrompt,
                      [](std::vector<VoteRecord>& q) { q.erase(q.begin()); }, kYesThenQuit,
                      "P15 yes 2\r\n",
                      [](const std::vector<VoteRecord>& q) {
                        ASSERT_EQ(q.size(), 2u);
                        // Quinn has moved from index 1 to 0. A vote stored by the old position
                        // would have gone to Rita, now at index 1.
                        EXPECT_EQ(q[0].UserNumber, kQueuedUser);
                        EXPECT_EQ(q[0].YesVotes, 2);
                        EXPECT_EQ(q[1].VoterCount, 0);
                      }},
        OtherNodeCase{"BallotNumberOfAnEntryGoneSinceTheListingOpensNothing", "xQ\r", "P5",
                      [](std::vector<VoteRecord>& q) { q.erase(q.begin() + 1); }, "2\rQ\r",
                      "P52\r\nThat new user's vote has already closed.\r\nTOPMENU",
                      [](const std::vector<VoteRecord>& q) {
                        // Rita now stands second, but the 2 typed belongs to the list already
                        // shown, so it must not open her entry.
                        ASSERT_EQ(q.size(), 2u);
                        EXPECT_EQ(q[0].VoterCount + q[1].VoterCount, 0);
                      }},
        OtherNodeCase{"EntryGoneRecordsNothing", kToVoteOnQuinn, kVotePrompt,
                      [](std::vector<VoteRecord>& q) { q.erase(q.begin() + 1); }, kYesThenQuit,
                      "That new user's vote has already closed. Your vote was not recorded.\r\n",
                      [](const std::vector<VoteRecord>& q) {
                        // Both entries left began without voters, so a sum of 0 shows that neither
                        // was given the vote.
                        ASSERT_EQ(q.size(), 2u);
                        EXPECT_EQ(q[0].VoterCount + q[1].VoterCount, 0);
                      }},
        OtherNodeCase{"CallerVotedOnAnotherNodeMeanwhile", kToVoteOnQuinn, kVotePrompt,
                      [](std::vector<VoteRecord>& q) { AddVote(q[1], kSysopUser); },
                      kYesThenQuit,
                      "You have already voted on that new user. Your vote was not recorded.\r\n",
                      [](const std::vector<VoteRecord>& q) {
                        const VoteRecord& quinn = Entry(q, kQueuedUser);
                        // Still only user 6's yes; the second voter is the sysop's no from the
                        // other node.
                        EXPECT_EQ(quinn.YesVotes, 1);
                        EXPECT_EQ(quinn.VoterCount, 2);
                      }},
        OtherNodeCase{"VoterListFilledMeanwhile", kToVoteOnQuinn, kVotePrompt,
                      [](std::vector<VoteRecord>& q) {
                        while (q[1].VoterCount < kMaxVoters) {
                          // The count is read before AddVote raises it, so the added voters run
                          // from 101 upwards, each different.
                          AddVote(q[1], static_cast<int16_t>(100 + q[1].VoterCount));
                        }
                      },
                      kYesThenQuit,
                      "That new user has all the votes it can hold. Your vote was not recorded.",
                      [](const std::vector<VoteRecord>& q) {
                        const VoteRecord& quinn = Entry(q, kQueuedUser);
                        EXPECT_EQ(quinn.VoterCount, kMaxVoters);
                        // The fillers are all no votes, so a second yes could only be the door's.
                        EXPECT_EQ(quinn.YesVotes, 1);
                      }},
        OtherNodeCase{"CommentListFilledMeanwhileKeepsTheVote", "xQ\r2\rnYy", "P11",
                      [](std::vector<VoteRecord>& q) {
                        // The vote is already cast at this prompt; only the comment is still to
                        // come.
                        while (q[1].CommentCount < kMaxComments) {
                          q[1].Comments[q[1].CommentCount++] = "full";
                        }
                      },
                      "too late\rQ\r",
                      "That new user has all the comments it can hold; your comment was not kept.",
                      [](const std::vector<VoteRecord>& q) {
                        const VoteRecord& quinn = Entry(q, kQueuedUser);
                        // One yes from the start and one from the door: the refused comment does
                        // not take the vote back.
                        EXPECT_EQ(quinn.YesVotes, 2);
                        EXPECT_EQ(quinn.CommentCount, kMaxComments);
                        // The last slot keeps its text, so the late comment replaced nothing.
                        EXPECT_EQ(quinn.Comments[kMaxComments - 1], "full");
                      }},
        OtherNodeCase{"MaintenanceRemovesTheListedUserNotTheOneNowInItsPlace", "x", "[1-3]:",
                      [](std::vector<VoteRecord>& q) { q.erase(q.begin()); }, "2\rQ\rQ\r",
                      "[1] Rita Recent\r\n",
                      [](const std::vector<VoteRecord>& q) {
                        // With Nick gone, Quinn is first and Rita second on disk, yet 2 still
                        // means Quinn as listed. Removal by position would have left Quinn here.
                        ASSERT_EQ(q.size(), 1u);
                        EXPECT_EQ(q[0].UserNumber, kRecentUser);
                      }}),
    [](const ::testing::TestParamInfo<OtherNodeCase>& info) {
      // The name becomes part of the test's name, so it must be unique and hold only letters,
      // digits or underscores.
      return std::string(info.param.name);
    });

}  // namespace
