// A vote the caller was told was counted stays counted when the run ends at the comment: a
// hang-up, SIGTERM, the time limit or inactivity at the comment question or while the comment
// is typed leaves the vote on disk without the comment, and a threshold it reached is decided.

#include <time.h>

#include <csignal>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "support/held_file_lock.h"
#include "vote_bbs.h"

namespace {

enum class RunEnd { HangUp, Terminate, TimeLimit, Inactivity };

struct KeptCase {
  const char* name;
  char voteKey;
  int yesBefore, noBefore;
  const char* afterKey;  // what the caller types after the vote key before the run ends
  const char* waitFor;   // the echo the door has sent when the run ends
  RunEnd end;
  int exitCode;
  enum { Open, Validated, Deleted } outcome;
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

// The run's clock starts 20 seconds before a minute change, with 2 minutes left: the first poll
// leaves 1, the minute change ends the run, long after the caller has reached the comment.
constexpr char kClockNearTheMinute[] = "@2026-01-01 10:00:40";
constexpr int kShortCallMinutes = 2;
// A minute a second: the caller idle at the question is dropped after about five seconds.
constexpr char kFastClock[] = "@2026-01-01 10:00:00 x60";
constexpr int kClockEndWaitMs = 60000;

class DoorVoteKept : public ::testing::TestWithParam<KeptCase> {};

TEST_P(DoorVoteKept, VoteIsOnDiskWithoutTheUnfinishedComment) {
  const KeptCase& c = GetParam();
  VoteBbs bbs;
  std::vector<int16_t> voters;
  for (int v = 0; v < c.yesBefore + c.noBefore; ++v) voters.push_back(static_cast<int16_t>(6 + v));
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, c.yesBefore, c.noBefore, 0, voters),
                  EntryWithVotes(kQueuedUser, 0, 0, 0, {})});
  DoorProcessOptions options = bbs.Door();
  if (c.end == RunEnd::TimeLimit) {
    bbs.WriteCaller(kVoterUser, kVoterLevel, kShortCallMinutes);
    options.faketime = kClockNearTheMinute;
  }
  if (c.end == RunEnd::Inactivity) options.faketime = kFastClock;

  DoorProcess door(options);
  ASSERT_TRUE(Contains(door.ReadUntil("P2", kDoorTimeoutMs), "P2"));
  // Past the greeting, ballot entry 1, no answers, the vote key.
  door.Send(std::string("x1\rn") + c.voteKey + c.afterKey);
  ASSERT_TRUE(Contains(door.ReadUntil(c.waitFor, kDoorTimeoutMs), c.waitFor)) << door.Received();
  switch (c.end) {
    case RunEnd::HangUp: door.CloseCaller(); break;
    case RunEnd::Terminate: door.Signal(SIGTERM); break;
    case RunEnd::TimeLimit:
    case RunEnd::Inactivity: break;
  }
  const bool clockEnds = c.end == RunEnd::TimeLimit || c.end == RunEnd::Inactivity;
  EXPECT_EQ(door.Wait(clockEnds ? kClockEndWaitMs : kDoorTimeoutMs), c.exitCode);

  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  const std::vector<uint8_t> user = bbs.ReadUserRecord("DATA", kNewbieUser);
  std::vector<uint8_t> untouched =
      BbsFixture::PatternUserRecord(kNewbieUser, VoteUserNames()[kNewbieUser]);
  if (c.outcome == KeptCase::Open) {
    ASSERT_EQ(queue.size(), 2u);
    const VoteRecord& nick = queue[0];
    EXPECT_EQ(nick.YesVotes, c.yesBefore + (c.voteKey == 'Y'));
    EXPECT_EQ(nick.NoVotes, c.noBefore + (c.voteKey == 'N'));
    EXPECT_EQ(nick.AbstainVotes, c.voteKey == 'A' ? 1 : 0);
    ASSERT_EQ(nick.VoterCount, static_cast<int16_t>(voters.size() + 1));
    EXPECT_EQ(nick.Voters[voters.size()], kVoterUser);
    EXPECT_EQ(nick.CommentCount, 0);
    EXPECT_EQ(user, untouched);
  } else {
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].UserNumber, kQueuedUser);
    if (c.outcome == KeptCase::Deleted) {
      untouched[373] |= 0x02;
      EXPECT_EQ(user, untouched);
      EXPECT_EQ(bbs.ReadIndexRecord("DATA", 2 * kNewbieUser)[40], 1);
    } else {
      EXPECT_EQ(UserRecordName(std::span<const uint8_t>(user).subspan(316)),
                "Voted in by the members of this fin");
    }
  }
  EXPECT_EQ(queue.back().VoterCount, 0);  // the other entry is left alone
}

INSTANTIATE_TEST_SUITE_P(
    Door, DoorVoteKept,
    ::testing::Values(
        KeptCase{"HangUpAtTheCommentQuestion", 'A', 0, 0, "", "P9", RunEnd::HangUp, 1,
                 KeptCase::Open},
        KeptCase{"HangUpAtTheCommentQuestionStillValidates", 'Y', 2, 0, "", "P9",
                 RunEnd::HangUp, 1, KeptCase::Validated},
        KeptCase{"HangUpWhileTypingTheComment", 'N', 0, 1, "yhalf a comm", "P11half a comm",
                 RunEnd::HangUp, 1, KeptCase::Deleted},
        KeptCase{"TerminatedWhileTypingTheComment", 'Y', 0, 0, "yhalf a comm", "P11half a comm",
                 RunEnd::Terminate, 1, KeptCase::Open},
        KeptCase{"TimeLimitWhileTypingTheComment", 'N', 0, 0, "yhalf a comm", "P11half a comm",
                 RunEnd::TimeLimit, 2, KeptCase::Open},
        KeptCase{"TimeLimitWhileTypingTheCommentStillDeletes", 'N', 0, 1, "yhalf a comm",
                 "P11half a comm", RunEnd::TimeLimit, 2, KeptCase::Deleted},
        KeptCase{"InactivityAtTheCommentQuestionStillValidates", 'Y', 2, 0, "", "P9",
                 RunEnd::Inactivity, 3, KeptCase::Validated}),
    ::testing::PrintToStringParamName());

// Another node holds the queue while the caller hangs up: the vote is written once it is free.
TEST(DoorVoteKeptAfterHangUp, WaitsForTheQueueLockThatAnotherNodeHolds) {
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
  DoorProcess door(bbs.Door());
  ASSERT_TRUE(Contains(door.ReadUntil("P2", kDoorTimeoutMs), "P2"));
  door.Send("x1\rnY");
  ASSERT_TRUE(Contains(door.ReadUntil("P9", kDoorTimeoutMs), "P9"));
  HeldFileLock lock(bbs.Path("TNUV.DAT"));
  ASSERT_TRUE(lock.Held());
  door.CloseCaller();
  const timespec moment{0, 500'000'000L};
  nanosleep(&moment, nullptr);
  EXPECT_TRUE(door.Running());
  lock.Release();
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 1);
  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].YesVotes, 1);
  EXPECT_EQ(queue[0].VoterCount, 1);
  EXPECT_EQ(queue[0].Voters[0], kVoterUser);
}

}  // namespace
