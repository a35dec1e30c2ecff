// The queue's repair rules as a plain function on byte fixtures: what the door may mend on its
// own (one half-done removal, nothing else) and what tvotecfg check --repair mends; and the
// plan written to a real file.

#include <fcntl.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bbs_fixture.h"
#include "support/kit_test.h"
#include "vote/queue_repair.h"

namespace {

// Entry `user` with one voter of its own, so that entries of different users never merge.
RecordBytes Entry(int16_t user) {
  VoteRecord record = BbsFixture::QueueEntry(user, "User " + std::to_string(user));
  record.YesVotes = 1;
  record.VoterCount = 1;
  record.Voters[0] = static_cast<int16_t>(100 + user);
  RecordBytes bytes(kVoteRecordSize);
  EncodeVoteRecord(record, bytes);
  return bytes;
}

// The queue a list of user numbers describes, one Entry each (equal numbers: equal records).
std::vector<RecordBytes> Queue(const std::vector<int16_t>& users) {
  std::vector<RecordBytes> records;
  for (int16_t user : users) records.push_back(Entry(user));
  return records;
}

std::vector<int16_t> Users(const std::vector<RecordBytes>& records) {
  std::vector<int16_t> users;
  for (const RecordBytes& r : records) users.push_back(GetField(r, VoteRecordField::kUserNumber));
  return users;
}

struct RepairCase {
  const char* name;
  std::vector<int16_t> file;
  std::vector<int16_t> byTheDoor;    // after the HalfDoneRemoval plan
  std::vector<int16_t> byTheTool;    // after the Everything plan
};

void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

class QueueRepairRules : public ::testing::TestWithParam<RepairCase> {};

TEST_P(QueueRepairRules, TheDoorFinishesOneHalfDoneRemovalOnlyAndTheToolMergesCopies) {
  const RepairCase& c = GetParam();
  const std::vector<RecordBytes> records = Queue(c.file);

  const QueueRepair door = PlanQueueRepair(records, {}, RepairScope::HalfDoneRemoval);
  EXPECT_EQ(Users(door.Records), c.byTheDoor);
  EXPECT_EQ(door.Done.empty(), c.byTheDoor == c.file) << testing::PrintToString(door.Done);

  const QueueRepair tool = PlanQueueRepair(records, {}, RepairScope::Everything);
  EXPECT_EQ(Users(tool.Records), c.byTheTool);
  // What is kept is a record as stored, byte for byte: copies hold the same votes.
  for (const RecordBytes& kept : tool.Records) {
    EXPECT_EQ(kept, Entry(GetField(kept, VoteRecordField::kUserNumber)));
  }
}

std::vector<int16_t> Many(int16_t user, int times) { return std::vector<int16_t>(times, user); }

INSTANTIATE_TEST_SUITE_P(
    Queues, QueueRepairRules,
    ::testing::Values(
        RepairCase{"SoundQueue", {6, 7, 8}, {6, 7, 8}, {6, 7, 8}},
        RepairCase{"OnePairAtTheStart", {6, 6, 7, 8}, {6, 7, 8}, {6, 7, 8}},
        RepairCase{"OnePairAtTheEnd", {6, 7, 8, 8}, {6, 7, 8}, {6, 7, 8}},
        // One user queued several times: no removal leaves that, so the door keeps it all.
        RepairCase{"ThreeEqualInARow", {6, 7, 7, 7, 8}, {6, 7, 7, 7, 8}, {6, 7, 8}},
        RepairCase{"TwoPairs", {6, 6, 7, 7}, {6, 6, 7, 7}, {6, 7}},
        RepairCase{"EqualButApart", {6, 7, 6}, {6, 7, 6}, {6, 7}},
        RepairCase{"ThreeHundredEqual", Many(6, 300), Many(6, 300), {6}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QueueRepair, TheDoorLeavesEveryOtherDamageForTheSysop) {
  std::vector<RecordBytes> records = Queue({6, 7, 7, 8});
  PutField(records[0], VoteRecordField::kCommentCount, int16_t{99});
  const std::vector<uint8_t> tail(100, 0);

  const QueueRepair door = PlanQueueRepair(records, tail, RepairScope::HalfDoneRemoval);
  EXPECT_EQ(Users(door.Records), (std::vector<int16_t>{6, 7, 8}));
  EXPECT_EQ(door.Records[0], records[0]);
  ASSERT_EQ(door.Done.size(), 1u);
  EXPECT_NE(door.Done[0].find("queue entry 3 (User 7, user #7)"), std::string::npos)
      << door.Done[0];

  const QueueRepair tool = PlanQueueRepair(records, tail, RepairScope::Everything);
  ASSERT_EQ(tool.Records.size(), 3u);
  EXPECT_EQ(GetField(tool.Records[0], VoteRecordField::kCommentCount), 0);
  ASSERT_EQ(tool.Done.size(), 3u) << testing::PrintToString(tool.Done);
  EXPECT_NE(tool.Done[0].find("the last 100 bytes"), std::string::npos);
  EXPECT_NE(tool.Done[2].find("comment count 99 set to 0"), std::string::npos);
}

TEST(QueueRepair, AWholeLastRecordShortOfItsTextsIsPaddedAndKept) {
  const RecordBytes last = Entry(9);
  const std::span<const uint8_t> tail(last.data(), kVoteRecordSize - 1);
  const QueueRepair tool = PlanQueueRepair(Queue({6}), tail, RepairScope::Everything);
  EXPECT_EQ(tool.Records, (std::vector<RecordBytes>{Entry(6), last}));
  const QueueRepair door = PlanQueueRepair(Queue({6}), tail, RepairScope::HalfDoneRemoval);
  EXPECT_EQ(door.Records, Queue({6}));
  EXPECT_TRUE(door.Done.empty());
}

// Comment k of a merge fixture: "text k" by "Author k".
std::string CommentText(int k) { return "text " + std::to_string(k); }
std::string CommentAuthor(int k) { return "Author " + std::to_string(k); }

// An entry of user 6 with one vote by `voter` and the comments numbered `comments`.
RecordBytes EntryWithComments(int16_t voter, const std::vector<int>& comments) {
  VoteRecord record = BbsFixture::QueueEntry(6, "User 6");
  record.YesVotes = 1;
  record.VoterCount = 1;
  record.Voters[0] = voter;
  record.CommentCount = static_cast<int16_t>(comments.size());
  for (std::size_t i = 0; i < comments.size(); ++i) {
    record.Comments[i] = CommentText(comments[i]);
    record.CommentAuthors[i] = CommentAuthor(comments[i]);
  }
  RecordBytes bytes(kVoteRecordSize);
  EncodeVoteRecord(record, bytes);
  return bytes;
}

std::vector<int> Numbers(int from, int to) {
  std::vector<int> numbers;
  for (int k = from; k <= to; ++k) numbers.push_back(k);
  return numbers;
}

struct CommentMergeCase {
  const char* name;
  std::vector<int> first, second;  // the comments of the user's two entries, in file order
  std::vector<int> merged;         // the merged entry's comments; empty: no merge
};

void PrintTo(const CommentMergeCase& c, std::ostream* os) { *os << c.name; }

class CommentMerge : public ::testing::TestWithParam<CommentMergeCase> {};

// A comment held by both entries counts once; a merge that would hold more than the record's
// twenty is not made, so no comment is lost.
TEST_P(CommentMerge, KeepsEveryCommentOnceOrLeavesBothEntries) {
  const CommentMergeCase& c = GetParam();
  const std::vector<RecordBytes> records = {EntryWithComments(101, c.first),
                                            EntryWithComments(102, c.second)};
  const QueueRepair tool = PlanQueueRepair(records, {}, RepairScope::Everything);
  if (c.merged.empty()) {
    EXPECT_EQ(tool.Records, records);
    EXPECT_TRUE(tool.Done.empty()) << testing::PrintToString(tool.Done);
    return;
  }
  ASSERT_EQ(tool.Records.size(), 1u);
  const VoteRecord merged = DecodeVoteRecord(tool.Records[0]);
  EXPECT_EQ(merged.VoterCount, 2);
  EXPECT_EQ(merged.YesVotes, 2);
  std::vector<std::string> texts, authors, expectedTexts, expectedAuthors;
  for (int k = 0; k < merged.CommentCount; ++k) {
    texts.push_back(merged.Comments[k].str());
    authors.push_back(merged.CommentAuthors[k].str());
  }
  for (int k : c.merged) {
    expectedTexts.push_back(CommentText(k));
    expectedAuthors.push_back(CommentAuthor(k));
  }
  EXPECT_EQ(texts, expectedTexts);
  EXPECT_EQ(authors, expectedAuthors);
}

INSTANTIATE_TEST_SUITE_P(
    Comments, CommentMerge,
    ::testing::Values(
        CommentMergeCase{"TwentyBetweenThem", Numbers(1, 12), Numbers(13, 20), Numbers(1, 20)},
        // Thirty stored, ten of them in both: the first entry's fifteen, then the five new.
        CommentMergeCase{"ThirtyOfWhichTenSharedMakeTwenty", Numbers(1, 15), Numbers(6, 20),
                         Numbers(1, 20)},
        CommentMergeCase{"TwentyOneBetweenThem", Numbers(1, 15), Numbers(16, 21), {}},
        CommentMergeCase{"TwoFullEntries", Numbers(1, 20), Numbers(21, 40), {}}),
    [](const auto& info) { return std::string(info.param.name); });

class QueueRepairFile : public KitTest {};

TEST_F(QueueRepairFile, ThePlanIsWrittenOverTheFileAndItsTailCut) {
  BbsFixture bbs;
  ScopedCurrentDir cwd(bbs.Dir());
  const std::vector<RecordBytes> before = Queue({6, 7, 7, 8});
  std::string bytes;
  for (const RecordBytes& r : before) bytes.append(r.begin(), r.end());
  bbs.WriteFile("TNUV.DAT", bytes + std::string(10, 'z'));

  RecordFile file;
  ASSERT_EQ(OpenRecordFile(file, "TNUV.DAT", kVoteRecordSize), kDosOk);
  const QueueRepair plan = PlanQueueRepair(before, {}, RepairScope::HalfDoneRemoval);
  ASSERT_EQ(RunKit([&] { ApplyQueueRepair(file, before, plan); }), 0);
  CloseRecordFile(file);

  std::string expected;
  for (const RecordBytes& r : Queue({6, 7, 8})) expected.append(r.begin(), r.end());
  EXPECT_EQ(bbs.ReadFile("TNUV.DAT"), expected);
}

}  // namespace
