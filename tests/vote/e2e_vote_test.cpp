// Voting with the real door: the ballot, the card, answers and comments, the three vote keys,
// a comment, and what a decided vote does to the BBS's user files.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "vote_bbs.h"

namespace {

// AskYesNo's answer and its erasure of the prompt (2 characters) and the answer.
std::string Answered(std::string_view prompt, char answer) {
  // Each "\b \b" steps back, blanks and steps back again, one per character: for "P6" and 'Y'
  // three of them clear Y, 6 and P. The fixed count of three fits two-character prompts only;
  // "P10" would need a fourth.
  return std::string(prompt) + answer + "\b \b\b \b\b \b";
}

// Each "User:" line opens the block for one name. Quinn's block is there to show that output for
// Nick stops before "Not this", and "|14" shows that a color code in an answer is translated.
constexpr char kAnswers[] =
    "User: Nick Newbie\r\nQ1 answer |14yellow\r\nQ2 answer\r\nUser: Quinn Queued\r\nNot this\r\n";

// Adds to a little-endian 16-bit field modulo 65536, so a negative `add` works as a borrow across
// both bytes: 00 01 (256) with -1 gives 256 + 65535 = 65791, which is cut to 255 and stored as FF
// 00.
void Add16(std::vector<uint8_t>& bytes, std::size_t at, int16_t add) {
  const auto value = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
  const auto sum = static_cast<uint16_t>(value + static_cast<uint16_t>(add));
  bytes[at] = static_cast<uint8_t>(sum);
  bytes[at + 1] = static_cast<uint8_t>(sum >> 8);
}

// Stores the low byte first and overwrites all four bytes, so 0xFEDC becomes DC FE 00 00.
void Put32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The cast comes before the shift because a byte of 0x80 or more shifted by 24 would not fit a
// signed int.
uint32_t Get32(const std::vector<uint8_t>& bytes, std::size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

// Writes a length byte and then the characters, with no padding: bytes behind the text keep their
// old values, so a comparison with the result also demands that the door leaves them alone. The
// caller must pass a text that fits its field and a length that fits one byte.
void PutText(std::vector<uint8_t>& bytes, std::size_t at, std::string_view text) {
  bytes[at] = static_cast<uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[at + 1 + i] = static_cast<uint8_t>(text[i]);
}

// The keys in order: x passes the greeting, 1 and CR pick the entry, y shows the answers, y shows
// the comments, Y votes, y accepts the comment question, then come the comment with CR and Q with
// CR at the menu. One yes vote is stored beforehand, so this one makes two and decides nothing.
TEST(DoorVote, YesVoteWithAnswersCommentsAndANewComment) {
  VoteBbs bbs;
  VoteRecord nick = EntryWithVotes(kNewbieUser, 1, 0, 0, {kSysopUser});
  nick.CommentCount = 1;
  nick.Comments[0] = "Seems nice";
  nick.CommentAuthors[0] = "Sam Sysop";
  bbs.WriteQueue({nick, EntryWithVotes(kQueuedUser, 0, 0, 0, {})});
  bbs.WriteAnswers("DATA", kAnswers);

  const DoorRunResult run = RunDoorWithKeys(bbs, "x1\ryyYyGreat guy\rQ\r");
  EXPECT_EQ(run.exitCode, 0);
  // The whole output is compared, so an extra or missing line break fails too. The card shows the
  // counts before the vote (Y1), the confirmation those after it (yes 2). The typed y is echoed as
  // Y, and "|14" turns into an escape sequence in the answer but is expected unchanged at the end
  // of the card. Nick is gone from the second menu, so Quinn moves up to number 1.
  EXPECT_EQ(run.caller, std::string(kGreeting) +
                            "P13P4TOPMENU\r\n\r\n1) Nick Newbie\r\n2) Quinn Queued\r\n\r\nP51\r\n" +
                            "Card Nick Newbie\r\nY1 N0 A0 M1 C1|14\r\n\r\n" +
                            Answered("P6", 'Y') +
                            "Q1 answer \x1b[1;33;40myellow\r\nQ2 answer\r\n" +
                            Answered("P7", 'Y') + "Sam Sysop said Seems nice\r\n" +
                            "P8\r\nP15 yes 2\r\n\r\n" + Answered("P9", 'Y') +
                            "\r\nP10\r\nP11Great guy\r\n" +
                            "TOPMENU\r\n\r\n1) Quinn Queued\r\n\r\nP5Q\r\n");

  // The new voter and comment are appended at index 1; the voter at index 0 must stay where it
  // was.
  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].YesVotes, 2);
  EXPECT_EQ(queue[0].VoterCount, 2);
  EXPECT_EQ(queue[0].Voters[0], kSysopUser);
  EXPECT_EQ(queue[0].Voters[1], kVoterUser);
  EXPECT_EQ(queue[0].CommentCount, 2);
  EXPECT_EQ(queue[0].Comments[1], "Great guy");
  EXPECT_EQ(queue[0].CommentAuthors[1], "Vera Voter");
  EXPECT_EQ(queue[1].VoterCount, 0);
}

// The key to send, the line expected right after the vote prompt, and the three counts expected
// afterwards on an entry that starts with none.
struct VoteKeyCase {
  char key;
  const char* confirmation;
  int yes, no, abstain;
};

class DoorVoteKey : public ::testing::TestWithParam<VoteKeyCase> {};

TEST_P(DoorVoteKey, CountsTheVoteAndIgnoresOtherKeys) {
  const VoteKeyCase& c = GetParam();
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {}),
                  EntryWithVotes(kQueuedUser, 0, 0, 0, {})});
  // Answers no; z, q and 1 are no vote keys; then the key; no comment; quit.
  const DoorRunResult run = RunDoorWithKeys(bbs, std::string("x1\rnzq1") + c.key + "nQ\r");
  EXPECT_EQ(run.exitCode, 0);
  // The confirmation must follow "P8\r\n" directly, which also proves that z, q and 1 were not
  // echoed and did not repeat the prompt.
  EXPECT_TRUE(Contains(run.caller, std::string("P8\r\n") + c.confirmation + "\r\n\r\n" +
                                       Answered("P9", 'N') + "TOPMENU"))
      << run.caller;
  const VoteRecord entry = bbs.ReadQueue()[0];
  EXPECT_EQ(entry.YesVotes, c.yes);
  EXPECT_EQ(entry.NoVotes, c.no);
  EXPECT_EQ(entry.AbstainVotes, c.abstain);
  EXPECT_EQ(entry.VoterCount, 1);
  EXPECT_EQ(entry.Voters[0], kVoterUser);
  EXPECT_EQ(entry.CommentCount, 0);
}

// Y is sent in upper case, n and a in lower case, so both forms of key are covered. GoogleTest
// needs a distinct name for each case, here built from the key.
INSTANTIATE_TEST_SUITE_P(Door, DoorVoteKey,
                         ::testing::Values(VoteKeyCase{'Y', "P15 yes 1", 1, 0, 0},
                                           VoteKeyCase{'n', "P16 no 1", 0, 1, 0},
                                           VoteKeyCase{'a', "P17 abstain 1", 0, 0, 1}),
                         [](const auto& info) { return CaseName(std::string(1, info.param.key)); });

// The entry holds two yes votes and the third decides it. The decision line is expected after the
// comment question has been answered, not straight after the vote.
TEST(DoorVote, ReachingTheYesVotesValidatesWithTheProfileAndRemovesTheEntry) {
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 2, 0, 0, {kSysopUser, 6}),
                  EntryWithVotes(kQueuedUser, 0, 0, 0, {})});
  const DoorRunResult run = RunDoorWithKeys(bbs, "x1\rnYnQ\r");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Contains(run.caller, Answered("P9", 'N') + "P19 validating Nick Newbie\r\nTOPMENU"))
      << run.caller;
  EXPECT_FALSE(Contains(run.caller, "P20"));

  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].UserNumber, kQueuedUser);

  // The expectation starts from the untouched pattern record and changes only the bytes below, so
  // the final comparison also catches a write to any other byte of the record.
  std::vector<uint8_t> expected =
      BbsFixture::PatternUserRecord(kNewbieUser, VoteUserNames()[kNewbieUser]);
  // The text has 35 characters: with its length byte at 316 it fills 317 to 351 and ends right
  // before the next text at 352.
  PutText(expected, 316, "Voted in by the members of this fin");
  PutText(expected, 352, "VOTED");
  expected[370] = 0x81;
  expected[371] = 0x42;
  expected[372] = 0x24;
  expected[375] = 0x02;
  expected[376] = 0x00;
  expected[377] = 0x10;
  expected[378] = 0x01;
  // This field and the one at 1551 are changed relative to their old contents, while the others
  // are overwritten, so the pattern's own values matter here.
  Add16(expected, 421, -1);
  expected[451] = 60;
  expected[452] = 61;
  Put32(expected, 1551, Get32(expected, 1551) + 1000);
  // Fills 1559 to 1562, including two zero high bytes; 1563 is a separate byte.
  Put32(expected, 1559, 0xFEDC);
  expected[1563] = 7;
  EXPECT_EQ(bbs.ReadUserRecord("DATA", kNewbieUser), expected);
  // Nobody else's record changes.
  EXPECT_EQ(bbs.ReadUserRecord("DATA", kQueuedUser),
            BbsFixture::PatternUserRecord(kQueuedUser, VoteUserNames()[kQueuedUser]));
}

// Nick is second in the queue and so is picked with 2. He has one no vote, and the second one
// decides.
TEST(DoorVote, ReachingTheNoVotesMarksTheUserDeletedInBothUserFiles) {
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kQueuedUser, 0, 0, 0, {}),
                  EntryWithVotes(kNewbieUser, 0, 1, 0, {kSysopUser})});
  const DoorRunResult run = RunDoorWithKeys(bbs, "x2\rnNnQ\r");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Contains(run.caller, Answered("P9", 'N') + "P20 deleting Nick Newbie\r\nTOPMENU"))
      << run.caller;
  EXPECT_FALSE(Contains(run.caller, "P19"));
  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].UserNumber, kQueuedUser);

  std::vector<uint8_t> user =
      BbsFixture::PatternUserRecord(kNewbieUser, VoteUserNames()[kNewbieUser]);
  // A single bit is set by OR, so the other bits of the byte and the rest of the user record must
  // survive the deletion.
  user[373] |= 0x02;
  EXPECT_EQ(bbs.ReadUserRecord("DATA", kNewbieUser), user);
  // User n owns index records 2n-1 and 2n. The loop also reads one neighbor on each side: for n =
  // 5 it covers 8 to 11 and expects a change in 9 and 10 only.
  for (int record = 2 * kNewbieUser - 2; record <= 2 * kNewbieUser + 1; ++record) {
    std::vector<uint8_t> index = BbsFixture::PatternIndexRecord(record);
    const bool ownRecord = record == 2 * kNewbieUser - 1 || record == 2 * kNewbieUser;
    if (ownRecord) index[40] = 1;
    EXPECT_EQ(bbs.ReadIndexRecord("DATA", record), index) << "index record " << record;
  }
}

// Three yes votes are enough to validate, as the step from 2 to 3 shows above. Here the count goes
// from 3 to 4: the vote is stored, but the entry stays queued and the user record is unchanged. No
// Q is sent, because the caller has then voted on the only entry and the door ends by itself.
TEST(DoorVote, ACountAlreadyPastItsThresholdDoesNotDecideAgain) {
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 3, 0, 0, {kSysopUser, 6, 7})});
  const DoorRunResult run = RunDoorWithKeys(bbs, "x1\rnYn");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(Contains(run.caller, "P19"));
  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].YesVotes, 4);
  EXPECT_EQ(bbs.ReadUserRecord("DATA", kNewbieUser),
            BbsFixture::PatternUserRecord(kNewbieUser, VoteUserNames()[kNewbieUser]));
}

// The only key is for the greeting; the output must end at P3 without a menu.
TEST(DoorVote, AVoterWithNothingLeftGetsLineThreeAndNoMenu) {
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 1, 0, 0, {kVoterUser})});
  const DoorRunResult run = RunDoorWithKeys(bbs, "x");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.caller, std::string(kGreeting) + "P13P3");
}

TEST(DoorVote, MissingCardIsReportedAndTheVoteGoesOn) {
  VoteBbs bbs;
  // The result is asserted so that the test cannot pass on a card that was never there.
  ASSERT_EQ(unlink(bbs.Path("NUV3.ANS").c_str()), 0);
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
  const DoorRunResult run = RunDoorWithKeys(bbs, "x1\rnAn");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Contains(run.caller, "P51\r\nNUV3.ANS Missing, Please inform SysOp\r\n\r\nP6"))
      << run.caller;
  EXPECT_EQ(bbs.ReadQueue()[0].AbstainVotes, 1);
}

}  // namespace

namespace {

// Counts and lengths far outside their fields, and a trailing part of a record.
TEST(DoorVote, CorruptQueueRecordsNeitherCrashNorSpreadToOtherEntries) {
  VoteBbs bbs;
  // A signed 16-bit field reads as -1 in the first record and as 32639 (0x7F7F) in the second,
  // which covers negative counts as well as counts that are too large.
  std::string bytes(kVoteRecordSize, '\xFF');
  bytes += std::string(kVoteRecordSize, '\x7F');
  std::string good(kVoteRecordSize, '\0');
  {
    std::vector<uint8_t> encoded(kVoteRecordSize);
    // The third record comes from the real encoder, so it is valid and shows whether damage
    // spreads.
    EncodeVoteRecord(EntryWithVotes(kQueuedUser, 0, 0, 0, {}), encoded);
    good.assign(encoded.begin(), encoded.end());
  }
  // The 100 bytes at the end are less than a record and must not count as a fourth entry.
  bbs.WriteFile("TNUV.DAT", bytes + good + std::string(100, '\x7F'));
  VoteConfig config = VoteBbs::Config();
  // With answers and comments switched off, the key script needs only the vote key for the entry.
  config.AllowAnswers = false;
  config.AllowComments = false;
  bbs.WriteVoteConfig(config);
  // Maintenance needs sysop level; a voter's request for it is ignored.
  bbs.WriteCaller(kSysopUser, kSysopLevel);
  // Maintenance lists the three, then a vote on the first open entry, then quit.
  const DoorRunResult run = RunDoorWithKeys(bbs, "xQ\r1\rAQ\r", {"*"});
  EXPECT_EQ(run.exitCode, 0) << run.caller;
  // The range [1-3] shows that both damaged records are listed and the partial one is not.
  EXPECT_TRUE(Contains(run.caller, "[3] Quinn Queued\r\n\r\nRemove Which user from Data File [1-3]:"));
  // Whichever entry took the vote, the file must still hold three records with Quinn's in third
  // place.
  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  ASSERT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue[2].UserNumber, kQueuedUser);
}

}  // namespace
