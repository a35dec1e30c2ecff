// A lock that another process holds while the real door records a vote the caller was told
// counted. The run may end meanwhile (SIGTERM, SIGHUP, the line closed, the time limit): its end
// still writes the vote and finishes its decision, waiting for the lock within a bound of its
// own. After 60 seconds (sped up by libfaketime) each wait ends as a sharing violation, and
// what is left undone is what tvotecfg check reports and --repair finishes.

#include <signal.h>
#include <time.h>

#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "support/held_file_lock.h"
#include "tvotecfg/tool_process.h"
#include "vote_bbs.h"

namespace {

struct LockCase {
  const char* name;
  const char* lockedFile;  // relative to the door directory
  const char* errorName;   // as the standard-error line spells it
};

// Nick has 2 of 3 yes votes: the caller's yes validates him, so USERS.DAT is written after
// TNUV.DAT.
const LockCase kLockCases[] = {
    {"Queue", "TNUV.DAT", "TNUV.DAT"},
    {"UserFile", "DATA/USERS.DAT", "DATA\\USERS.DAT"},
};

enum class RunEnd { Terminate, HangUpSignal, LineClosed, TimeLimit };

struct EndCase {
  const char* name;
  RunEnd end;
  int exitCode;
};

const EndCase kEndCases[] = {
    {"Sigterm", RunEnd::Terminate, 1},
    {"Sighup", RunEnd::HangUpSignal, 1},
    {"LineClosed", RunEnd::LineClosed, 1},
    {"TimeLimit", RunEnd::TimeLimit, 2},
};

// The stopped clock of the time-limit road: the first poll leaves 1 of 2 minutes, the test's
// move to the next minute leaves none.
constexpr char kClockStart[] = "2026-01-01 10:00:10";
constexpr char kClockNextMinute[] = "2026-01-01 10:01:10";

void PauseMs(long ms) {
  const timespec pause{ms / 1000, (ms % 1000) * 1'000'000L};
  nanosleep(&pause, nullptr);
}

class DoorVoteUnderLock : public ::testing::Test {
 protected:
  // Starts Vera's door and takes her to the vote key; the lock is taken only then, since the
  // ballot is read under the queue lock too.
  void StartVoter(DoorProcessOptions options) {
    bbs_.WriteQueue({EntryWithVotes(kNewbieUser, 2, 0, 0, {6, 7}),
                     EntryWithVotes(kQueuedUser, 0, 0, 0, {})});
    door_ = std::make_unique<DoorProcess>(options);
    ASSERT_TRUE(Contains(door_->ReadUntil("P2", kDoorTimeoutMs), "P2"));
    door_->Send("x1\rn");
    ASSERT_TRUE(Contains(door_->ReadUntil("P8", kDoorTimeoutMs), "P8"));
  }

  // Nick validated once, his entry gone, the decision logged once; Quinn left alone.
  void ExpectValidatedOnce() {
    const std::vector<VoteRecord> queue = bbs_.ReadQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].UserNumber, kQueuedUser);
    EXPECT_EQ(bbs_.ReadUserRecord("DATA", kNewbieUser), ValidatedOnce(kNewbieUser));
    EXPECT_EQ(LogLinesWith(bbs_, " validated user=3 "), 1);
    EXPECT_EQ(LogLinesWith(bbs_, "by=6,7,2 "), 1);
  }

  VoteBbs bbs_;
  std::unique_ptr<DoorProcess> door_;
};

class LockHeldWhileTheRunEnds
    : public DoorVoteUnderLock,
      public ::testing::WithParamInterface<std::tuple<LockCase, EndCase>> {};

TEST_P(LockHeldWhileTheRunEnds, TheEndOfTheRunWritesTheVoteAndDecidesIt) {
  const auto& [lockCase, endCase] = GetParam();
  DoorProcessOptions options = bbs_.Door();
  if (endCase.end == RunEnd::TimeLimit) {
    bbs_.WriteCaller(kVoterUser, kVoterLevel, 2);
    SetFaketimeFile(bbs_.Path("clock"), kClockStart);
    options.faketimeFile = bbs_.Path("clock");
  }
  StartVoter(options);
  HeldFileLock lock(bbs_.Path(lockCase.lockedFile));
  ASSERT_TRUE(lock.Held());
  const std::size_t from = door_->Received().size();
  door_->Send("Y");  // the vote: the door says it counted and asks for a comment
  ASSERT_TRUE(Contains(door_->ReadUntil("P9", kDoorTimeoutMs, from), "P15 yes 3")) << door_->Received();
  door_->Send("n");  // no comment: the door now writes, and waits
  door_->ReadFor(300);
  switch (endCase.end) {
    case RunEnd::Terminate: door_->Signal(SIGTERM); break;
    case RunEnd::HangUpSignal: door_->Signal(SIGHUP); break;
    case RunEnd::LineClosed: door_->CloseCaller(); break;
    case RunEnd::TimeLimit: SetFaketimeFile(bbs_.Path("clock"), kClockNextMinute); break;
  }
  // The run has ended (the exit code below says how) and its end still waits for the lock. A
  // signal or the clock is seen at the next try for the lock; the line is looked at only every
  // 64 tries while output waits to be sent.
  PauseMs(endCase.end == RunEnd::LineClosed ? 2500 : 700);
  EXPECT_TRUE(door_->Running());
  lock.Release();
  EXPECT_EQ(door_->Wait(kDoorTimeoutMs), endCase.exitCode);
  EXPECT_EQ(door_->StderrText(), "");
  ExpectValidatedOnce();
}

INSTANTIATE_TEST_SUITE_P(
    Door, LockHeldWhileTheRunEnds,
    ::testing::Combine(::testing::ValuesIn(kLockCases), ::testing::ValuesIn(kEndCases)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

class LockNeverReleased : public DoorVoteUnderLock,
                          public ::testing::WithParamInterface<LockCase> {};

// Both the vote's own wait and the end of the run's give up after 60 seconds. A vote that never
// reached the queue is lost, and said so; one whose decision was begun is left for the sysop,
// whose check reports it and whose --repair finishes it.
TEST_P(LockNeverReleased, SixtySecondsEndEachWaitAsASharingViolation) {
  DoorProcessOptions options = bbs_.Door();
  options.faketime = "@2026-01-01 10:00:00 x20";  // each minute of waiting takes three seconds
  StartVoter(options);
  HeldFileLock lock(bbs_.Path(GetParam().lockedFile));
  ASSERT_TRUE(lock.Held());
  door_->Send("Yn");
  EXPECT_EQ(door_->Wait(30000), 5);
  const std::string line = std::string("tvote: ") + GetParam().errorName +
                           ": sharing violation: another process has held it locked for 60 "
                           "seconds (I/O error 5)\n";
  EXPECT_EQ(door_->StderrText(), line + line);
  EXPECT_EQ(bbs_.QueueFileSize() % kVoteRecordSize, 0u);
  lock.Release();

  const ToolResult check = RunTool({"check", "-d", bbs_.Dir()});
  const bool begun = std::string(GetParam().name) == "UserFile";
  EXPECT_EQ(Contains(check.out, "queue entry 1 (Nick Newbie, user #3) has a validation begun by "
                                "a door that stopped before it was through; the user is not "
                                "validated yet [--repair mends this]"),
            begun)
      << check.out;
  if (!begun) {
    EXPECT_EQ(bbs_.ReadQueue()[0].VoterCount, 2);  // the vote never reached the queue
    return;
  }
  const ToolResult repaired = RunTool({"check", "-d", bbs_.Dir(), "--repair"});
  EXPECT_TRUE(Contains(repaired.out, "mended:  the validation of Nick Newbie (user #3) finished"))
      << repaired.out;
  ExpectValidatedOnce();
}

INSTANTIATE_TEST_SUITE_P(Door, LockNeverReleased, ::testing::ValuesIn(kLockCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
