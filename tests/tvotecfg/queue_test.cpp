// tvotecfg queue: the listing names voters from the user base, and a removal never loses a
// vote that another node casts at the same time.

#include <gtest/gtest.h>

#include "tests/tvotecfg/tool_process.h"

namespace {

// Every test starts from the healthy BBS with Nick Newman and Nora Newbie queued. Tests that need
// other entries replace the queue; BadEntryNumbersAreRefused relies on those two.
class CfgQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { LayOutHealthyBbs(bbs_); }
  BbsFixture bbs_;
};

TEST_F(CfgQueueTest, ListAndShowNameTheEntriesAndTheirVoters) {
  // Voters 3 and 4 are in USERS.DAT, but its records end at 6, so voter 40 can only be shown as a
  // bare number. The key 'A' is counted as an abstention.
  VoteRecord nick = EntryWithVotes(5, "Nick Newman", {{3, 'Y'}, {4, 'N'}, {40, 'A'}});
  nick.CommentCount = 1;
  nick.Comments[0] = std::string_view("Seems friendly.");
  nick.CommentAuthors[0] = std::string_view("Victor Vance");
  bbs_.WriteQueue({nick, EntryWithVotes(6, "Nora Newbie", {})});

  const ToolResult list = RunTool({"queue", "-d", bbs_.Dir(), "list"});
  ASSERT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("1  #5    Nick Newman"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("2  #6    Nora Newbie"), std::string::npos) << list.out;

  const ToolResult show = RunTool({"queue", "-d", bbs_.Dir(), "show", "1"});
  ASSERT_EQ(show.code, 0) << show.err;
  for (std::string_view expected : {"1 yes, 1 no, 1 abstained; 3 voters",
                                    "Victor Vance (#3), Wanda Wise (#4), #40",
                                    "Victor Vance: Seems friendly.", "(Nick Newman in USERS.DAT)"}) {
    EXPECT_NE(show.out.find(expected), std::string::npos) << expected << " in\n" << show.out;
  }
}

// A user the listing cannot name is explained: the user file that could not be read and why,
// or the records it holds.
TEST_F(CfgQueueTest, ShowSaysWhyAUserIsNotNamed) {
  const struct {
    const char* what;
    std::string dataPath;
    std::vector<std::pair<std::string, std::string>> env;
    int16_t user;
    std::string said;
  } cases[] = {
      {"an unmapped drive", "Q:\\BBS\\DATA\\", {}, 5,
       "user number  #5 (USERS.DAT not read: DataPath \"Q:\\BBS\\DATA\\USERS.DAT\" cannot be "
       "resolved: drive Q: is not mapped (set DOOR_DRIVE_Q to the host directory that stands for Q:\\))"},
      {"a mapped drive", "Q:\\DATA\\", {{"DOOR_DRIVE_Q", bbs_.Dir()}}, 5,
       "user number  #5 (Nick Newman in USERS.DAT)"},
      {"a missing directory", "NODATA\\", {}, 5,
       "user number  #5 (USERS.DAT not read: DataPath \"NODATA\\USERS.DAT\" does not lead to a directory"},
      {"a user past the file's end", "DATA\\", {}, 40,
       "user number  #40 (not in USERS.DAT, which holds 7 records)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the first path varies, as that is where USERS.DAT is looked for; the second stays
    // valid.
    bbs_.WriteBbsConfig(c.dataPath, "DATA\\");
    bbs_.WriteQueue({EntryWithVotes(c.user, "Nick Newman", {{3, 'Y'}})});
    const ToolResult show = RunTool({"queue", "-d", bbs_.Dir(), "show", "1"}, "/", c.env);
    // A user without a name does not make show fail: the entry is still printed, with the reason
    // in place of the name.
    EXPECT_EQ(show.code, 0) << show.err;
    EXPECT_NE(show.out.find(c.said), std::string::npos) << show.out;
  }
}

// Exit code 2 stands for a command that makes no sense: entry 0, a number that is none, an unknown
// action. A well-formed number past the end of the queue gives 1, since only the queue's content
// rules it out.
TEST_F(CfgQueueTest, BadEntryNumbersAreRefused) {
  EXPECT_EQ(RunTool({"queue", "-d", bbs_.Dir(), "show", "0"}).code, 2);
  EXPECT_EQ(RunTool({"queue", "-d", bbs_.Dir(), "remove", "x"}).code, 2);
  EXPECT_EQ(RunTool({"queue", "-d", bbs_.Dir(), "vote", "1"}).code, 2);
  const ToolResult beyond = RunTool({"queue", "-d", bbs_.Dir(), "remove", "3"});
  EXPECT_EQ(beyond.code, 1);
  EXPECT_NE(beyond.err.find("no entry 3"), std::string::npos) << beyond.err;
  // None of the refused commands may have removed anything.
  EXPECT_EQ(bbs_.ReadQueue().size(), 2u);
}

// The middle one of three entries goes, so both a wrong choice and a changed order would show in
// what remains.
TEST_F(CfgQueueTest, RemoveTakesOutOneEntryAndKeepsTheOthersInOrder) {
  bbs_.WriteQueue({EntryWithVotes(5, "Nick Newman", {{3, 'Y'}}), EntryWithVotes(6, "Nora Newbie", {{4, 'N'}}),
                   EntryWithVotes(1, "Sam Sysop", {})});
  ASSERT_EQ(RunTool({"queue", "-d", bbs_.Dir(), "remove", "2"}).code, 0);
  const std::vector<VoteRecord> queue = bbs_.ReadQueue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].UserNumber, 5);
  EXPECT_EQ(queue[0].YesVotes, 1);
  EXPECT_EQ(queue[1].UserNumber, 1);
}

// Both entries have the same user number and name and differ only in their votes. The yes vote
// that remains shows that the second was taken out, by its position and not by its user.
TEST_F(CfgQueueTest, RemoveOfAUserQueuedTwiceTakesTheEntryNamed) {
  bbs_.WriteQueue({EntryWithVotes(5, "Nick Newman", {{3, 'Y'}}), EntryWithVotes(5, "Nick Newman", {{4, 'N'}})});
  ASSERT_EQ(RunTool({"queue", "-d", bbs_.Dir(), "remove", "2"}).code, 0);
  const std::vector<VoteRecord> queue = bbs_.ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].YesVotes, 1);
  EXPECT_EQ(queue[0].NoVotes, 0);
}

// The voter has read entry 2 from the file and waits at the vote prompt while the sysop takes
// entry 1 out, moving entry 2 down: the vote still lands on the right new user.
TEST_F(CfgQueueTest, RemovalWhileADoorVotesOnAnotherEntryLosesNothing) {
  // Neither entry has a vote yet, so whatever is counted at the end was cast by the door.
  bbs_.WriteQueue({EntryWithVotes(5, "Nick Newman", {}), EntryWithVotes(6, "Nora Newbie", {})});
  DorinfoFields caller;
  caller.Port = "COM1";
  // Vera Voter is record 2 of the healthy user file, which is why the vote is expected under voter
  // 2.
  caller.FirstName = "Vera";
  caller.LastName = "Voter";
  caller.Security = 50;
  bbs_.WriteDorinfo(caller);
  DoorProcessOptions options;
  options.program = TVOTE_BINARY;
  options.directory = bbs_.Dir();
  DoorProcess door(options);

  // Keys are sent only after the awaited prompt has appeared, which keeps the door and the test in
  // step without fixed delays.
  const auto step = [&](std::string_view awaited, std::string_view keys) {
    const std::string seen = door.ReadUntil(awaited, 5000);
    ASSERT_NE(seen.find(awaited), std::string::npos) << "waiting for " << awaited << ":\n" << seen;
    door.Send(keys);
  };
  step("Press any key", " ");
  // Chosen while Nora is still entry 2; the removal below makes her entry 1.
  step("Vote on which new user", "2\r");
  step("answers to the questionnaire", "N");
  {
    // Waits for the vote prompt without answering it, which step would do: the vote must not be
    // cast until the removal is done.
    const std::string seen = door.ReadUntil("bstain", 5000);
    ASSERT_NE(seen.find("Nora Newbie"), std::string::npos) << seen;
  }
  // RunTool returns only when the tool has ended, so entry 1 is gone from the file before the door
  // gets its "Y".
  const ToolResult removed = RunTool({"queue", "-d", bbs_.Dir(), "remove", "1"});
  ASSERT_EQ(removed.code, 0) << removed.err;
  door.Send("Y");
  step("Leave a comment", "Y");
  step("Type your comment", "Welcome!\r");
  // The door must have ended before the queue is read, or its vote and comment might not be
  // written yet.
  EXPECT_EQ(door.Wait(10000), 0) << door.Received();

  const std::vector<VoteRecord> queue = bbs_.ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  // The remaining entry must be Nora's and hold exactly the one vote. A door that wrote back to
  // the old second position would leave two records or a vote in the wrong place.
  EXPECT_EQ(queue[0].UserNumber, 6);
  EXPECT_EQ(queue[0].YesVotes, 1);
  EXPECT_EQ(queue[0].VoterCount, 1);
  EXPECT_EQ(queue[0].Voters[0], 2);
  EXPECT_EQ(queue[0].CommentCount, 1);
  EXPECT_EQ(queue[0].Comments[0], "Welcome!");
}

}  // namespace
