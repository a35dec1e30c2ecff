/*
 * Checks the voting queue in TNUV.DAT, from the bytes of one record up to several processes
 * writing at once. The codec tests work on a byte buffer alone. The others write a queue file, run
 * the queue functions inside the kit through RunKit or RunDoor, then read the file back, so they
 * judge what reached the disk as well as what was returned. The fixtures build on each other:
 * RecordVoteTest adds user files and vote thresholds to the queue helpers of QueueTest. Many
 * expected numbers rest on the vote counts that WriteThree stores.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "vote/record_bytes.h"
#include "vote_test.h"

namespace {

class QueueTest : public VoteTest {
 protected:
  static constexpr int16_t kCaller = 9;
  static constexpr std::string_view kCallerName = "New Person";

  // FindOrAddQueueEntry for the caller, inside the kit; its exit code.
  int FindOrAdd() {
    // The exit code is what the tests assert first, because queued is assigned only if the call
    // returns; after an early exit it still holds its former value.
    return RunKit([this] { queued = FindOrAddQueueEntry(run.Queue, kCaller, kCallerName); });
  }

  // Three queued users 21, 22, 23 with distinct counts.
  void WriteThree() {
    std::vector<VoteRecord> records;
    for (int16_t i = 0; i < 3; ++i) {
      VoteRecord r = BbsFixture::QueueEntry(static_cast<int16_t>(21 + i), "User " + std::to_string(i));
      // User 21 starts with 0 yes votes, 22 with 1 and 23 with 2, all with no voters listed. The
      // threshold tests count on from these numbers, so changing them shifts which vote triggers.
      r.YesVotes = i;
      records.push_back(r);
    }
    bbs.WriteQueue(records);
  }

  std::vector<int16_t> QueuedUsers() const {
    std::vector<int16_t> users;
    for (const VoteRecord& r : bbs.ReadQueue()) users.push_back(r.UserNumber);
    return users;
  }

  QueueEntry queued;
};

// The offsets follow from the field sizes: six 16-bit numbers fill bytes 0 to 11, twenty comments
// of 61 bytes (length byte plus 60) run from 12 to 1231, fifty voters of 2 bytes from 1232 to
// 1331, the name of 256 bytes starts at 1332 and the authors, 256 bytes each, at 1588.
TEST(VoteRecordCodec, FieldsSitAtTheirOffsets) {
  VoteRecord record;
  record.YesVotes = 0x0102;
  record.NoVotes = 0x0304;
  record.AbstainVotes = 0x0506;
  record.VoterCount = 2;
  record.CommentCount = 1;
  record.UserNumber = -2;
  record.Comments[0] = "Nice";
  record.Comments[19] = std::string(70, 'c');
  record.Voters[0] = 0x0A0B;
  record.Voters[49] = 7;
  record.NewUserName = "Ann";
  record.CommentAuthors[0] = "Bo";
  record.CommentAuthors[19] = "Zed";
  // Filled with a value no field here produces, so that a byte the encoder skips can be told from
  // one it writes.
  std::vector<uint8_t> bytes(kVoteRecordSize, 0xCC);
  EncodeVoteRecord(record, bytes);

  // Numbers are stored low byte first: 0x0102 becomes 02 01, and -2 becomes FE FF. The closing 4
  // is the length byte of "Nice".
  const std::vector<uint8_t> head = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 2, 0,
                                     1,    0,    0xFE, 0xFF, 4};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 13), head);
  EXPECT_EQ(std::string(bytes.begin() + 13, bytes.begin() + 17), "Nice");
  EXPECT_EQ(bytes[12 + 61 * 19], 60);  // a comment keeps 60 characters
  EXPECT_EQ(bytes[1232], 0x0B);
  EXPECT_EQ(bytes[1233], 0x0A);
  // Voter 49 takes the last two bytes of the list, 1330 and 1331, directly before the name's
  // length byte.
  EXPECT_EQ(GetInt16(bytes, 1232 + 98), 7);
  EXPECT_EQ(bytes[1332], 3);
  EXPECT_EQ(std::string(bytes.begin() + 1333, bytes.begin() + 1336), "Ann");
  EXPECT_EQ(bytes[1588], 2);
  EXPECT_EQ(std::string(bytes.begin() + 1589, bytes.begin() + 1591), "Bo");
  EXPECT_EQ(bytes[1588 + 256 * 19], 3);
  // "Nice" ends at byte 16, so 17 is the first unused byte of that comment's room.
  EXPECT_EQ(bytes[17], 0xCC);  // bytes after a text are left alone

  VoteRecord back = DecodeVoteRecord(bytes);
  EXPECT_EQ(back.YesVotes, 0x0102);
  EXPECT_EQ(back.UserNumber, -2);
  EXPECT_EQ(back.Comments[0], "Nice");
  EXPECT_EQ(back.Comments[19], std::string(60, 'c'));
  EXPECT_EQ(back.Voters[0], 0x0A0B);
  EXPECT_EQ(back.Voters[49], 7);
  EXPECT_EQ(back.NewUserName, "Ann");
  EXPECT_EQ(back.CommentAuthors[19], "Zed");
  EXPECT_EQ(back.VoterCount, 2);
  EXPECT_EQ(back.CommentCount, 1);
}

// Decoding has to bring every count and length into range, since they are used as loop limits and
// sizes. A negative count becomes 0 and one too large becomes the capacity. A length byte of 255
// is cut to 60 for a comment but is valid in full for an author.
TEST(VoteRecordCodec, CorruptCountsAndLengthsAreBounded) {
  std::vector<uint8_t> bytes(kVoteRecordSize, 0xFF);  // every length byte 255, counts -1
  VoteRecord record = DecodeVoteRecord(bytes);
  EXPECT_EQ(record.VoterCount, 0);
  EXPECT_EQ(record.CommentCount, 0);
  EXPECT_EQ(record.Comments[19].size(), 60u);
  EXPECT_EQ(record.CommentAuthors[19].size(), 255u);

  // Offsets 6 and 8 are the voter and comment counts. The voter list is still all 0xFF, so each of
  // the fifty voters now counted reads as -1, which is why -1 has voted and 3 has not.
  PutInt16(bytes, 6, 300);
  PutInt16(bytes, 8, 99);
  record = DecodeVoteRecord(bytes);
  EXPECT_EQ(record.VoterCount, 50);
  EXPECT_EQ(record.CommentCount, 20);
  EXPECT_TRUE(HasVoted(record, -1));
  EXPECT_FALSE(HasVoted(record, 3));
}

// Voter 6 is in the array but past VoterCount, as a leftover would be, and must not count as
// having voted.
TEST(VoteRecordCodec, HasVotedLooksOnlyAtTheUsedVoters) {
  VoteRecord record;
  record.Voters = {};
  record.Voters[0] = 5;
  record.Voters[1] = 6;
  record.VoterCount = 1;
  EXPECT_TRUE(HasVoted(record, 5));
  EXPECT_FALSE(HasVoted(record, 6));
}

TEST_F(QueueTest, MissingFileIsCreatedWithTheCaller) {
  ASSERT_EQ(FindOrAdd(), 0);
  EXPECT_TRUE(queued.NewlyQueued);
  ASSERT_EQ(bbs.QueueFileSize(), kVoteRecordSize);
  VoteRecord entry = bbs.ReadQueue()[0];
  EXPECT_EQ(entry.UserNumber, 9);
  EXPECT_EQ(entry.NewUserName, "New Person");
  EXPECT_EQ(entry.VoterCount, 0);
  EXPECT_EQ(queued.Entry.UserNumber, 9);
  EXPECT_EQ(queued.Entry.NewUserName, "New Person");
  EXPECT_FALSE(IsOpen(run.Queue));  // the file it created is closed again
}

TEST_F(QueueTest, EmptyFileGetsTheCallerAsRecordZero) {
  bbs.WriteFile("TNUV.DAT", "");
  ASSERT_EQ(FindOrAdd(), 0);
  EXPECT_TRUE(queued.NewlyQueued);
  EXPECT_EQ(QueuedUsers(), std::vector<int16_t>{9});
}

TEST_F(QueueTest, QueuedCallerIsFoundAndNothingIsWritten) {
  VoteRecord own = BbsFixture::QueueEntry(9, "New Person");
  own.YesVotes = 2;
  own.NoVotes = 1;
  bbs.WriteQueue({BbsFixture::QueueEntry(4, "Other"), own, BbsFixture::QueueEntry(5, "Last")});
  const std::string before = bbs.ReadFile("TNUV.DAT");
  // Set beforehand, so that the false expected below must come from the call and not from the
  // initial value.
  queued.NewlyQueued = true;
  ASSERT_EQ(FindOrAdd(), 0);
  EXPECT_FALSE(queued.NewlyQueued);
  EXPECT_EQ(queued.Entry.UserNumber, 9);
  EXPECT_EQ(queued.Entry.YesVotes, 2);
  EXPECT_EQ(queued.Entry.NoVotes, 1);
  EXPECT_EQ(bbs.ReadFile("TNUV.DAT"), before);
  // An entry that was found leaves the queue file open, whereas creating the file ends with it
  // closed.
  EXPECT_TRUE(IsOpen(run.Queue));
}

// The new record starts at the next whole multiple of the record size, not at the end of the file.
// With one record and 100 stray bytes it lands at offset kVoteRecordSize and covers them;
// appending after them would put it out of step with the record grid.
TEST_F(QueueTest, TrailingPartialRecordIsOverwrittenByTheNextAppend) {
  bbs.WriteQueue({BbsFixture::QueueEntry(4, "Other")});
  bbs.WriteFile("TNUV.DAT", bbs.ReadFile("TNUV.DAT") + std::string(100, 'z'));
  ASSERT_EQ(FindOrAdd(), 0);
  EXPECT_EQ(bbs.QueueFileSize(), 2 * kVoteRecordSize);
  EXPECT_EQ(QueuedUsers(), (std::vector<int16_t>{4, 9}));
}

// The file exists but may not be written. OpenQueueFile reports this by returning false, while
// FindOrAddQueueEntry ends the kit with exit code 5.
TEST_F(QueueTest, ReadOnlyQueueCannotBeOpened) {
  bbs.WriteQueue({});
  ASSERT_EQ(chmod(bbs.Path("TNUV.DAT").c_str(), 0444), 0);
  EXPECT_FALSE(OpenQueueFile(run.Queue));
  EXPECT_EQ(FindOrAdd(), 5);
}

// A record number counted from 0 and the users left after removing it. The numbers -1 and 3 lie
// just outside a queue of three and must change nothing.
struct RemoveCase {
  int16_t record;
  std::vector<int16_t> left;
};

class RemoveQueueEntryTest : public QueueTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveQueueEntryTest, RemovesOneRecordAndKeepsTheOrder) {
  WriteThree();
  ASSERT_TRUE(OpenQueueFile(run.Queue));
  ASSERT_EQ(RunKit([this] { RemoveQueueEntry(run.Queue, GetParam().record); }), 0);
  EXPECT_EQ(QueuedUsers(), GetParam().left);
  EXPECT_EQ(bbs.QueueFileSize(), GetParam().left.size() * kVoteRecordSize);
}

INSTANTIATE_TEST_SUITE_P(Positions, RemoveQueueEntryTest,
                         ::testing::Values(RemoveCase{0, {22, 23}}, RemoveCase{1, {21, 23}},
                                           RemoveCase{2, {21, 22}}, RemoveCase{-1, {21, 22, 23}},
                                           RemoveCase{3, {21, 22, 23}}),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in a parameter
                           // name, so the minus sign of -1 cannot go in as it is.
                           return "Record_" + CaseName(std::to_string(info.param.record));
                         });

TEST_F(QueueTest, RemovingTheOnlyRecordLeavesAnEmptyFile) {
  bbs.WriteQueue({BbsFixture::QueueEntry(4, "Only")});
  ASSERT_TRUE(OpenQueueFile(run.Queue));
  ASSERT_EQ(RunKit([this] { RemoveQueueEntry(run.Queue, 0); }), 0);
  EXPECT_EQ(bbs.QueueFileSize(), 0u);
}

TEST_F(QueueTest, MovedRecordsKeepTheirBytesExactly) {
  std::string bytes;
  for (int r = 0; r < 2; ++r) {
    std::vector<uint8_t> record = BbsFixture::PatternUserRecord(r, "x");
    // The filler differs per record and belongs to no sensible text, so a removal that rebuilt the
    // record from its decoded fields instead of moving the raw bytes would show up below.
    record.resize(kVoteRecordSize, static_cast<uint8_t>(r + 1));
    PutField(record, VoteRecordField::kVoterCount, int16_t{0});
    PutField(record, VoteRecordField::kCommentCount, int16_t{0});
    bytes.append(record.begin(), record.end());
  }
  bbs.WriteFile("TNUV.DAT", bytes);
  ASSERT_TRUE(OpenQueueFile(run.Queue));
  ASSERT_EQ(RunKit([this] { RemoveQueueEntry(run.Queue, 0); }), 0);
  EXPECT_EQ(bbs.ReadFile("TNUV.DAT"), bytes.substr(kVoteRecordSize));
}

// The second call looks for a user who has already gone: it returns false and leaves the other
// entries alone.
TEST_F(QueueTest, RemoveByUserFindsTheEntryWhereverItNowStands) {
  WriteThree();
  ASSERT_TRUE(OpenQueueFile(run.Queue));
  bool removed = false;
  ASSERT_EQ(RunKit([&] { removed = RemoveQueueUser(run.Queue, 23); }), 0);
  EXPECT_TRUE(removed);
  ASSERT_EQ(RunKit([&] { removed = RemoveQueueUser(run.Queue, 23); }), 0);
  EXPECT_FALSE(removed);
  EXPECT_EQ(QueuedUsers(), (std::vector<int16_t>{21, 22}));
}

// What a node killed in the middle of removing entry 0 of 21, 22, 23, 24 leaves behind: the
// moves done so far, the record moved last still in its old place, and the file not yet cut.
TEST_F(QueueTest, TheNextLockFinishesARemovalThatACrashCutShort) {
  const auto entry = [](int16_t user) {
    return BbsFixture::QueueEntry(user, "User " + std::to_string(user));
  };
  // Removal copies each later record one place down: 22 over 21, then 23 over the old 22, then 24
  // over the old 23. Stopped after any of these copies, the file holds one pair of equal
  // neighbours, and dropping one of the pair completes the removal.
  for (const auto& interrupted :
       {std::vector<int16_t>{22, 22, 23, 24}, std::vector<int16_t>{22, 23, 23, 24},
        std::vector<int16_t>{22, 23, 24, 24}}) {
    std::vector<VoteRecord> records;
    for (int16_t user : interrupted) records.push_back(entry(user));
    bbs.WriteQueue(records);
    ASSERT_TRUE(OpenQueueFile(run.Queue));
    // The caller is not in the queue, so the search has to go through all of it, and the new entry
    // must land behind the mended records.
    ASSERT_EQ(FindOrAdd(), 0);
    EXPECT_EQ(QueuedUsers(), (std::vector<int16_t>{22, 23, 24, 9}));
    CloseQueueFile(run.Queue);
  }
  // A longer queue, the twins far down it.
  std::vector<int16_t> users;
  for (int16_t user = 100; user < 140; ++user) users.push_back(user);
  std::vector<VoteRecord> records;
  for (int16_t user : users) records.push_back(entry(user));
  // User 115 stands at index 15, so the copy goes to index 16. It is built with the same name,
  // which makes the two records equal.
  records.insert(records.begin() + 16, entry(115));  // across two reads of the scan
  bbs.WriteQueue(records);
  ASSERT_TRUE(OpenQueueFile(run.Queue));
  ASSERT_EQ(FindOrAdd(), 0);
  users.push_back(9);
  EXPECT_EQ(QueuedUsers(), users);
}

class RecordVoteTest : public QueueTest {
 protected:
  void SetUp() override {
    QueueTest::SetUp();
    run.Config.YesVotesNeeded = 2;
    run.Config.NoVotesNeeded = 2;
    run.Config.ValidationNote = "Validated by vote";
    // The door is given a DOS path, while the fixture's helpers name the same directory DATA.
    run.Bbs.DataPath = "DATA\\";
    std::vector<std::string> names;
    for (int u = 0; u < 30; ++u) names.push_back("Person " + std::to_string(u));
    bbs.WriteUsers("DATA", names);
    bbs.WriteUserIndex("DATA", 61);
  }

  // Casts one vote as RecordVote receives it. The comment counts only when withComment is set, and
  // the voter's name is derived from the number, so voter 5 signs as "Voter 5".
  VoteResult Vote(int16_t user, int16_t voter, char key, std::string comment = {},
                  bool withComment = false) {
    VoteResult result;
    VoteCast cast{user, voter, key, withComment, comment, "Voter " + std::to_string(voter)};
    EXPECT_EQ(RunKit([&] { result = RecordVote(run.Queue, cast, run.Config, run.Bbs); }), 0);
    return result;
  }

  std::vector<uint8_t> UntouchedUser(int u) const {
    return BbsFixture::PatternUserRecord(u, "Person " + std::to_string(u));
  }
  // Deleted: bit 1 of byte 373 set, every other byte as it was.
  bool UserDeleted(int u) const {
    std::vector<uint8_t> expected = UntouchedUser(u);
    expected[373] |= 2;
    // The whole record is compared, so a validation note written by mistake makes this false as
    // well.
    return bbs.ReadUserRecord("DATA", u) == expected;
  }
  bool UserValidated(int u) const {
    // The note sits at offset 316 of the user record; cutting off the bytes before it lets
    // UserRecordName read it as it would a name.
    return UserRecordName(std::span<const uint8_t>(bbs.ReadUserRecord("DATA", u)).subspan(316)) ==
           "Validated by vote";
  }
};

TEST_F(RecordVoteTest, VoteAndCommentAreWrittenToTheEntry) {
  WriteThree();
  // A lower-case key counts like its capital. User 22 goes from 0 to 1 no votes, one short of the
  // 2 needed, so the entry stays in the queue and can be read back.
  VoteResult result = Vote(22, 5, 'n', "Looks fine", true);
  EXPECT_EQ(result.Outcome, VoteOutcome::Recorded);
  EXPECT_EQ(result.NoVotes, 1);
  EXPECT_FALSE(result.Deleted || result.Validated || result.CommentDropped);
  VoteRecord entry = bbs.ReadQueue()[1];
  EXPECT_EQ(entry.NoVotes, 1);
  EXPECT_EQ(entry.VoterCount, 1);
  EXPECT_EQ(entry.Voters[0], 5);
  EXPECT_EQ(entry.CommentCount, 1);
  EXPECT_EQ(entry.Comments[0], "Looks fine");
  EXPECT_EQ(entry.CommentAuthors[0], "Voter 5");
  EXPECT_EQ(result.Entry.UserNumber, 22);  // the entry as written
  EXPECT_EQ(result.Entry.NoVotes, 1);
  EXPECT_EQ(result.Entry.Comments[0], "Looks fine");
  // Another voter is needed here, as a second vote by 5 would be refused.
  EXPECT_EQ(Vote(22, 6, 'A').Outcome, VoteOutcome::Recorded);
  EXPECT_EQ(bbs.ReadQueue()[1].AbstainVotes, 1);
}

TEST_F(RecordVoteTest, RefusedVotesRecordNothing) {
  VoteRecord voted = BbsFixture::QueueEntry(21, "Voted");
  voted.VoterCount = 1;
  // One more no vote would reach the threshold of 2, so if the repeated vote below were counted,
  // user 21 would be deleted. The check of the user record at the end guards against that.
  voted.NoVotes = 1;
  voted.Voters[0] = 5;
  VoteRecord full = BbsFixture::QueueEntry(22, "Full");
  full.VoterCount = 50;
  full.AbstainVotes = 50;
  // The voters are 100 to 149, so voter 5 is refused because the list is full and not for having
  // voted before.
  for (int k = 0; k < 50; ++k) full.Voters[k] = static_cast<int16_t>(100 + k);
  bbs.WriteQueue({voted, full});
  const std::string before = bbs.ReadFile("TNUV.DAT");

  EXPECT_EQ(Vote(29, 5, 'Y').Outcome, VoteOutcome::EntryGone);
  EXPECT_EQ(Vote(21, 5, 'N').Outcome, VoteOutcome::AlreadyVoted);
  EXPECT_EQ(Vote(22, 5, 'Y').Outcome, VoteOutcome::VotersFull);
  EXPECT_EQ(bbs.ReadFile("TNUV.DAT"), before);
  EXPECT_EQ(bbs.ReadUserRecord("DATA", 21), UntouchedUser(21));
}

TEST_F(RecordVoteTest, TwentyFirstCommentIsDroppedButTheVoteCounts) {
  VoteRecord entry = BbsFixture::QueueEntry(21, "Talked about");
  // The count alone makes the comment list full; the texts can stay empty.
  entry.CommentCount = 20;
  bbs.WriteQueue({entry});
  VoteResult result = Vote(21, 5, 'A', "one more", true);
  EXPECT_EQ(result.Outcome, VoteOutcome::Recorded);
  EXPECT_TRUE(result.CommentDropped);
  EXPECT_EQ(bbs.ReadQueue()[0].CommentCount, 20);
  EXPECT_EQ(bbs.ReadQueue()[0].VoterCount, 1);
}

TEST_F(RecordVoteTest, VotesFromStaleCopiesBothCountTowardsTheThreshold) {
  WriteThree();  // user 22 has one yes vote
  // The stored yes vote plus the first new one make 2, which must not trigger yet; the second
  // makes 3 and does.
  run.Config.YesVotesNeeded = 3;
  // Both voters saw one yes vote when they chose the entry; each vote lands on the fresh copy.
  EXPECT_FALSE(Vote(22, 5, 'Y').Validated);
  VoteResult second = Vote(22, 6, 'Y');
  EXPECT_TRUE(second.Validated);
  EXPECT_FALSE(second.Deleted);
  EXPECT_EQ(second.YesVotes, 3);
  EXPECT_TRUE(UserValidated(22));
  EXPECT_EQ(QueuedUsers(), (std::vector<int16_t>{21, 23}));
  // The entry as written, though it has left the queue.
  EXPECT_EQ(second.Entry.UserNumber, 22);
  EXPECT_EQ(second.Entry.YesVotes, 3);
}

TEST_F(RecordVoteTest, NoThresholdDeletesTheUser) {
  WriteThree();
  // User 21 starts with no no votes, so the first makes 1 and the second reaches the 2 set in
  // SetUp.
  EXPECT_FALSE(Vote(21, 5, 'N').Deleted);
  VoteResult result = Vote(21, 6, 'N');
  EXPECT_TRUE(result.Deleted);
  EXPECT_FALSE(result.Validated);
  EXPECT_TRUE(UserDeleted(21));
  // Deleting the user must also mark byte 40 in the index records 41 and 42, not just the user
  // record.
  EXPECT_EQ(bbs.ReadIndexRecord("DATA", 41)[40], 1);
  EXPECT_EQ(bbs.ReadIndexRecord("DATA", 42)[40], 1);
  EXPECT_EQ(QueuedUsers(), (std::vector<int16_t>{22, 23}));
}

TEST_F(RecordVoteTest, BothThresholdsDeleteOnlyAndRemoveOnce) {
  WriteThree();
  run.Config.YesVotesNeeded = 1;  // user 22 already has one yes vote
  run.Config.NoVotesNeeded = 0;   // and no no votes: an A vote meets both
  // An abstention changes neither count, yet both are compared after it: 1 yes equals 1 and 0 no
  // equals 0. Deletion wins over validation.
  VoteResult result = Vote(22, 5, 'A');
  EXPECT_TRUE(result.Deleted);
  EXPECT_FALSE(result.Validated);
  EXPECT_TRUE(UserDeleted(22));
  EXPECT_FALSE(UserValidated(22));
  // Once entry 1 is removed, user 23 moves into its place, so a second removal at the same place
  // would take the wrong user.
  EXPECT_EQ(QueuedUsers(), (std::vector<int16_t>{21, 23}));
}

// A threshold triggers only when the count after the vote equals it, not when it is above: 2 yes
// votes become 3 against a threshold of 2, and nothing happens.
TEST_F(RecordVoteTest, CountAlreadyPastItsThresholdDoesNotTriggerAgain) {
  WriteThree();  // user 23 has two yes votes
  run.Config.YesVotesNeeded = 2;
  VoteResult result = Vote(23, 5, 'Y');
  EXPECT_FALSE(result.Validated);
  EXPECT_EQ(result.YesVotes, 3);
  EXPECT_FALSE(UserValidated(23));
  EXPECT_EQ(QueuedUsers().size(), 3u);
}

// Several nodes at once: the lock keeps every vote and every queued user exactly once.
TEST_F(RecordVoteTest, ConcurrentNodesLoseNoVoteAndQueueNoOneTwice) {
  // Thresholds out of reach keep the shared entry in the queue for the whole run.
  run.Config.YesVotesNeeded = 100;
  run.Config.NoVotesNeeded = 100;
  bbs.WriteQueue({BbsFixture::QueueEntry(21, "Popular")});
  // Eight nodes with five votes each make 40 voters, which fits in the fifty places; more than ten
  // nodes would have votes refused as full.
  constexpr int kNodes = 8;
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; ++node) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A descriptor inherited through fork shares its file position with the parent and the other
      // children, so each child drops it and works on one it opens itself.
      CloseQueueFile(run.Queue);
      int code = RunDoor([this, node] {
        for (int round = 0; round < 5; ++round) {
          // Voter numbers are 0 to 4 for node 0, 10 to 14 for node 1 and so on, all different, so
          // no vote is refused as a repeat. The users added next are the same 300 to 304 in every
          // node, so the nodes compete to queue them.
          RecordVote(run.Queue, {21, static_cast<int16_t>(node * 10 + round), 'A', false, "", ""},
                     run.Config, run.Bbs);
          FindOrAddQueueEntry(run.Queue, static_cast<int16_t>(300 + round),
                              "Twin " + std::to_string(round));
        }
      });
      // Leaves without returning into the test runner, which would otherwise go on running in the
      // child. The parent learns of a failure only through this exit code.
      _exit(code);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<VoteRecord> queue = bbs.ReadQueue();
  // The shared entry and the five added users, each queued once although eight nodes tried.
  ASSERT_EQ(queue.size(), 6u);
  EXPECT_EQ(queue[0].VoterCount, kNodes * 5);
  EXPECT_EQ(queue[0].AbstainVotes, kNodes * 5);
  // The order is fixed whichever node wins: a node adds 301 only after its own call for 300 has
  // returned, so 300 is already queued by then, and likewise for the rest.
  for (int round = 0; round < 5; ++round) EXPECT_EQ(queue[1 + round].UserNumber, 300 + round);
}

}  // namespace
