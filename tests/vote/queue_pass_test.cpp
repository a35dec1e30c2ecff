// The one pass over the queue: a half-done removal (a record twice, side by side) is finished
// where a pass meets it and the entries after it keep their place in the count; a ballot stops
// reading once it is full; the dialogue finds its entry where the ballot saw it or, when another
// node moved it, by a pass; and a whole vote with the real door reads the queue file once.

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu_test_fixture.h"
#include "vote/top_menu.h"

namespace {

VoteRecord Entry(int16_t user) {
  return BbsFixture::QueueEntry(user, "User " + std::to_string(user));
}

std::vector<VoteRecord> Entries(const std::vector<int16_t>& users) {
  std::vector<VoteRecord> records;
  for (int16_t user : users) records.push_back(Entry(user));
  return records;
}

// Users `from` to `to` in order, each once, then `more`.
std::vector<int16_t> UsersThen(int16_t from, int16_t to, const std::vector<int16_t>& more) {
  std::vector<int16_t> users;
  for (int16_t user = from; user <= to; ++user) users.push_back(user);
  users.insert(users.end(), more.begin(), more.end());
  return users;
}

std::vector<int16_t> UsersOf(const std::vector<VoteRecord>& records) {
  std::vector<int16_t> users;
  for (const VoteRecord& r : records) users.push_back(r.UserNumber);
  return users;
}

class QueuePassTest : public MenuTest {
 protected:
  std::vector<int16_t> QueuedUsers() const { return UsersOf(bbs_.ReadQueue()); }

  std::vector<int16_t> BallotUsers() const {
    std::vector<int16_t> users;
    for (int k = 0; k < run.Ballot.Count; ++k) users.push_back(run.Ballot.Entries[k].UserNumber);
    return users;
  }

  VoteResult Vote(int16_t user) {
    VoteResult result;
    const VoteCast cast{user, kVoterUser, 'A', false, "", ""};
    EXPECT_EQ(RunKit([&] { result = RecordVote(run.Queue, cast, run.Config, run.Bbs); }), 0);
    return result;
  }
};

struct TwinCase {
  const char* name;
  std::vector<int16_t> file;  // 7 is the entry voted on
};

void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.name; }

class TwinBeforeAVote : public QueuePassTest, public ::testing::WithParamInterface<TwinCase> {};

// The fold moves the records after the twin down while the pass goes on: the vote must land on
// the entry where it stands after the fold, never on its old place.
TEST_P(TwinBeforeAVote, IsFoldedAndTheVoteLandsOnItsEntry) {
  bbs_.WriteQueue(Entries(GetParam().file));
  EXPECT_EQ(Vote(7).Outcome, VoteOutcome::Recorded);
  const std::vector<VoteRecord> after = bbs_.ReadQueue();
  ASSERT_EQ(UsersOf(after), (std::vector<int16_t>{6, 7, 8}));
  EXPECT_EQ(after[0].VoterCount, 0);
  EXPECT_EQ(after[1].VoterCount, 1);
  EXPECT_EQ(after[1].AbstainVotes, 1);
  EXPECT_EQ(after[2].VoterCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Queue, TwinBeforeAVote,
                         ::testing::Values(TwinCase{"TwinBeforeTheEntry", {6, 6, 7, 8}},
                                           TwinCase{"TheEntryTwice", {6, 7, 7, 8}},
                                           TwinCase{"TwinAfterTheEntry", {6, 7, 8, 8}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DamageCase {
  const char* name;
  std::vector<int16_t> file;
  std::vector<int16_t> after;  // the vote on 8 recorded too
  const char* logged;          // in KS_DEBUG.LOG
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class EqualNeighbours : public QueuePassTest, public ::testing::WithParamInterface<DamageCase> {};

// The door mends one half-done removal by itself and leaves any other copies for the sysop;
// either way the debug log says what it found.
TEST_P(EqualNeighbours, AreMendedOnlyAsAHalfDoneRemovalAndLogged) {
  Session.DebugLog = true;
  bbs_.WriteQueue(Entries(GetParam().file));
  EXPECT_EQ(Vote(8).Outcome, VoteOutcome::Recorded);
  EXPECT_EQ(QueuedUsers(), GetParam().after);
  EXPECT_EQ(bbs_.ReadQueue().back().VoterCount, 1);
  const std::string log = bbs_.ReadFile("KS_DEBUG.LOG");
  EXPECT_NE(log.find(GetParam().logged), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Queue, EqualNeighbours,
    ::testing::Values(DamageCase{"OnePair", {6, 7, 7, 8}, {6, 7, 8},
                                 "TNUV.DAT: queue entry 3 (User 7, user #7): a second copy"},
                      DamageCase{"ThreeInARow", {6, 7, 7, 7, 8}, {6, 7, 7, 7, 8},
                                 "TNUV.DAT: equal neighbouring records that are no half-done"},
                      // The pass reads 16 records at a time: the pair straddles two reads.
                      DamageCase{"OnePairAcrossTwoReads", UsersThen(10, 25, {25, 8}),
                                 UsersThen(10, 25, {8}),
                                 "TNUV.DAT: queue entry 17 (User 25, user #25): a second copy"},
                      DamageCase{"TwoPairsFarApart", UsersThen(10, 50, {50, 6, 6, 8}),
                                 UsersThen(10, 50, {50, 6, 6, 8}),
                                 "TNUV.DAT: equal neighbouring records that are no half-done"},
                      DamageCase{"OnePairLastOfAFile", UsersThen(10, 40, {8, 8}),
                                 UsersThen(10, 40, {8}),
                                 "TNUV.DAT: queue entry 33 (User 8, user #8): a second copy"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueuePassTest, BallotShowsATwinOnceWithTheRecordNumbersOfTheMendedFile) {
  bbs_.WriteQueue(Entries({6, 6, 7, 8}));
  ASSERT_EQ(RunKit([this] { RefreshBallot(run); }), 0);
  EXPECT_EQ(BallotUsers(), (std::vector<int16_t>{6, 7, 8}));
  for (int k = 0; k < run.Ballot.Count; ++k) EXPECT_EQ(run.Ballot.Entries[k].Record, k);
  EXPECT_EQ(QueuedUsers(), (std::vector<int16_t>{6, 7, 8}));
  EXPECT_EQ(run.CurrentRecord.UserNumber, 8);
}

// A full ballot stops the pass: a twin past it is a change the ballot does not need, and the
// next vote, whose pass runs to the end, finishes it before it writes.
TEST_F(QueuePassTest, TwinPastAFullBallotWaitsForTheNextVote) {
  std::vector<int16_t> users;
  for (int16_t user = 6; user < 6 + kBallotSize + 5; ++user) users.push_back(user);
  std::vector<int16_t> damaged = users;
  damaged.insert(damaged.end() - 2, damaged[damaged.size() - 3]);
  bbs_.WriteQueue(Entries(damaged));
  const std::string before = bbs_.ReadFile("TNUV.DAT");

  ASSERT_EQ(RunKit([this] { RefreshBallot(run); }), 0);
  EXPECT_EQ(BallotUsers(), std::vector<int16_t>(users.begin(), users.begin() + kBallotSize));
  EXPECT_EQ(bbs_.ReadFile("TNUV.DAT"), before);
  EXPECT_EQ(run.CurrentRecord.UserNumber, users.back());  // the last record, read by itself

  EXPECT_EQ(Vote(6).Outcome, VoteOutcome::Recorded);
  EXPECT_EQ(QueuedUsers(), users);
  EXPECT_EQ(bbs_.ReadQueue()[0].VoterCount, 1);
}

// Another node removed the first entry after the ballot was drawn: the ballot's record number
// now holds the next entry, and the dialogue must find its own entry by its key.
TEST_F(QueuePassTest, VoteDialogueFindsAnEntryThatMovedSinceTheBallot) {
  bbs_.WriteQueue(Entries({6, 7, 8}));
  ASSERT_EQ(RunKit([this] { RefreshBallot(run); }), 0);
  ASSERT_EQ(BallotUsers(), (std::vector<int16_t>{6, 7, 8}));
  bbs_.WriteQueue(Entries({7, 8}));

  // Answers no, vote Y, comment no.
  Fossil().QueueCallerKeys("nYn");
  ASSERT_EQ(RunKit([this] {
              OpenQueueFile(run.Queue);
              CastVote(run, 2);
            }),
            0);
  EXPECT_NE(CallerBytes().find("Card User 7"), std::string::npos) << CallerBytes();
  const std::vector<VoteRecord> after = bbs_.ReadQueue();
  ASSERT_EQ(UsersOf(after), (std::vector<int16_t>{7, 8}));
  EXPECT_EQ(after[0].YesVotes, 1);
  EXPECT_EQ(after[1].VoterCount, 0);
}

// The bytes the process has read so far, from any file or line.
long long BytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string field;
  long long value = -1;
  while (io >> field >> value) {
    if (field == "rchar:") return value;
  }
  return -1;
}

// From the menu choice to the next menu: the fresh copy for the dialogue, the vote's pass, the
// ballot drawn again. Reading the queue once more would show here as a whole file more.
TEST(DoorQueuePass, AWholeVoteReadsTheQueueFileOnce) {
  VoteBbs bbs;
  std::vector<VoteRecord> queue;
  for (int16_t i = 0; i < 300; ++i) queue.push_back(Entry(static_cast<int16_t>(1000 + i)));
  bbs.WriteQueue(queue);
  const auto queueBytes = static_cast<long long>(bbs.QueueFileSize());

  DoorProcess door(bbs.Door());
  door.ReadUntil("P2", kDoorTimeoutMs);
  door.Send("x");
  door.ReadUntil("P5", kDoorTimeoutMs);
  const std::size_t menuEnd = door.Received().size();
  const long long before = BytesRead(door.Pid());
  ASSERT_GE(before, 0) << "no /proc/" << door.Pid() << "/io";
  door.Send("1\rnyn");
  door.ReadUntil("P5", kDoorTimeoutMs, menuEnd);
  const long long during = BytesRead(door.Pid()) - before;
  door.Send("Q\r");
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 0);

  EXPECT_EQ(bbs.ReadQueue()[0].YesVotes, 1) << door.Received();
  EXPECT_GE(during, queueBytes);
  EXPECT_LT(during, queueBytes + queueBytes / 4) << "queue file " << queueBytes << " bytes";
}

}  // namespace
