// A lock that another process holds while the real door records a vote: the wait ends with
// the run on SIGTERM, and after 60 seconds (sped up by libfaketime) as a sharing violation.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/held_file_lock.h"
#include "vote_bbs.h"

namespace {

struct LockCase {
  const char* name;
  const char* lockedFile;  // relative to the door directory
  const char* errorName;   // as the standard-error line spells it
  int yesVotesBefore;      // 2: the vote validates, so USERS.DAT is written after TNUV.DAT
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

const LockCase kLockCases[] = {
    {"Queue", "TNUV.DAT", "TNUV.DAT", 0},
    {"UserFile", "DATA/USERS.DAT", "DATA\\USERS.DAT", 2},
};

class LockHeldElsewhere : public ::testing::TestWithParam<LockCase> {
 protected:
  // Starts a voter's door and takes it to the vote prompt; the lock is taken only then, since
  // the ballot is read under the queue lock too.
  void StartVoter(VoteBbs& bbs, const std::string& faketime) {
    bbs.WriteQueue({EntryWithVotes(kNewbieUser, GetParam().yesVotesBefore, 0, 0, {})});
    DoorProcessOptions options = bbs.Door();
    options.faketime = faketime;
    door_ = std::make_unique<DoorProcess>(options);
    ASSERT_TRUE(Contains(door_->ReadUntil("P2", kDoorTimeoutMs), "P2"));
    door_->Send("x1\rn");
    ASSERT_TRUE(Contains(door_->ReadUntil("P8", kDoorTimeoutMs), "P8"));
  }

  std::unique_ptr<DoorProcess> door_;
};

TEST_P(LockHeldElsewhere, SigtermEndsTheWaitAsACarrierLoss) {
  VoteBbs bbs;
  StartVoter(bbs, "");
  HeldFileLock lock(bbs.Path(GetParam().lockedFile));
  ASSERT_TRUE(lock.Held());
  const std::size_t from = door_->Received().size();
  door_->Send("Yn");  // the vote, then no comment: the door now writes
  // Still waiting a moment later: what the vote writes is not on the line yet.
  door_->ReadFor(500);
  EXPECT_TRUE(door_->Running());
  door_->Signal(SIGTERM);
  EXPECT_EQ(door_->Wait(kDoorTimeoutMs), 1);
  EXPECT_EQ(door_->StderrText(), "");
  EXPECT_FALSE(Contains(door_->Received().substr(from), "P19")) << "validated while locked";
  EXPECT_EQ(bbs.QueueFileSize() % kVoteRecordSize, 0u);
}

TEST_P(LockHeldElsewhere, SixtySecondsEndTheRunAsASharingViolation) {
  VoteBbs bbs;
  // Twenty times as fast: the minute of waiting takes three seconds.
  StartVoter(bbs, "@2026-01-01 10:00:00 x20");
  HeldFileLock lock(bbs.Path(GetParam().lockedFile));
  ASSERT_TRUE(lock.Held());
  door_->Send("Yn");
  EXPECT_EQ(door_->Wait(30000), 5);
  EXPECT_EQ(door_->StderrText(),
            std::string("tvote: ") + GetParam().errorName +
                ": sharing violation: another process has held it locked for 60 seconds "
                "(I/O error 5)\n");
  EXPECT_EQ(bbs.QueueFileSize() % kVoteRecordSize, 0u);
}

INSTANTIATE_TEST_SUITE_P(Door, LockHeldElsewhere, ::testing::ValuesIn(kLockCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
