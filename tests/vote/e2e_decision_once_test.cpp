// A door killed in the middle of a validation leaves it begun in the queue entry; whoever
// finishes it (the next voter's door, tvotecfg queue decide, tvotecfg check --repair) does
// only what is left: the user record is validated once and the decision logged once. The door
// is stopped where it waits for a lock the test holds, and killed there; the states between
// two of its writes, which no lock stops it in, are written as such a kill leaves them.

#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "support/held_file_lock.h"
#include "tvotecfg/tool_process.h"
#include "vote/decision_mark.h"
#include "vote_bbs.h"

namespace {

struct KillCase {
  const char* name;
  const char* heldFile;   // the lock the door waits for when it is killed
  DecisionStep killedAt;  // what its entry shows then
  bool keepValuesBefore;  // rewritten as a kill one write later leaves it
  bool userChanged;       // USERS.DAT holds the validation after the kill
};

const KillCase kKills[] = {
    {"BeforeTheUserFile", "DATA/USERS.DAT", DecisionStep::Begun, false, false},
    {"AfterKeepingTheValuesItAddsTo", "DATA/USERS.DAT", DecisionStep::Begun, true, false},
    {"BetweenTheUserFileAndItsStep", "TVOTE.LOG", DecisionStep::UserFilesDone, true, true},
    {"AfterTheUserFileBeforeTheLog", "TVOTE.LOG", DecisionStep::UserFilesDone, false, true},
};

enum class Finisher { NextVoter, QueueDecide, CheckRepair };

struct FinisherCase {
  const char* name;
  Finisher finisher;
};

const FinisherCase kFinishers[] = {
    {"NextVoter", Finisher::NextVoter},
    {"QueueDecide", Finisher::QueueDecide},
    {"CheckRepair", Finisher::CheckRepair},
};

constexpr int kNextVoter = 8;

std::vector<uint8_t> FirstRecord(const VoteBbs& bbs) {
  const std::string queue = bbs.ReadFile("TNUV.DAT");
  return {queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(std::min(queue.size(), kVoteRecordSize))};
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class DecisionKilled : public ::testing::TestWithParam<std::tuple<KillCase, FinisherCase>> {
 protected:
  // Vera's yes brings Nick to 3 of 3; the door is killed at `kill`.
  void VoteAndKill(const KillCase& kill) {
    bbs_.WriteQueue({EntryWithVotes(kNewbieUser, 2, 0, 0, {6, 7}),
                     EntryWithVotes(kQueuedUser, 0, 0, 0, {})});
    bbs_.WriteFile("TVOTE.LOG", "");
    HeldFileLock lock(bbs_.Path(kill.heldFile));
    ASSERT_TRUE(lock.Held());
    DoorProcess door(bbs_.Door());
    ASSERT_TRUE(Contains(door.ReadUntil("P2", kDoorTimeoutMs), "P2"));
    door.Send("x1\rn");
    ASSERT_TRUE(Contains(door.ReadUntil("P8", kDoorTimeoutMs), "P8"));
    door.Send("Y");
    ASSERT_TRUE(Contains(door.ReadUntil("P9", kDoorTimeoutMs), "P9"));
    door.Send("n");
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::optional<DecisionMark> mark = ReadDecisionMark(FirstRecord(bbs_));
          return mark && mark->Step == kill.killedAt;
        },
        kDoorTimeoutMs))
        << "the door never got there";
    door.Signal(SIGKILL);
    door.Wait(kDoorTimeoutMs);
    if (kill.keepValuesBefore) {
      // The values the door keeps before it writes USERS.DAT: the user's as they were.
      DecisionMark mark{VoteDecision::Validate, DecisionStep::Validating,
                        ReadAddedFields(BbsFixture::PatternUserRecord(kNewbieUser, "Nick Newbie"))};
      std::string queue = bbs_.ReadFile("TNUV.DAT");
      ASSERT_TRUE(WriteDecisionMark(std::span(reinterpret_cast<uint8_t*>(queue.data()), kVoteRecordSize), mark));
      bbs_.WriteFile("TNUV.DAT", queue);
    }
  }

  VoteBbs bbs_;
};

TEST_P(DecisionKilled, IsFinishedOnceByWhoeverComesNext) {
  const auto& [kill, finisher] = GetParam();
  VoteAndKill(kill);
  if (HasFatalFailure()) return;
  const std::vector<uint8_t> untouched = BbsFixture::PatternUserRecord(kNewbieUser, "Nick Newbie");
  EXPECT_EQ(bbs_.ReadUserRecord("DATA", kNewbieUser),
            kill.userChanged ? ValidatedOnce(kNewbieUser) : untouched);
  EXPECT_EQ(LogLinesWith(bbs_, " validated "), 0);

  switch (finisher.finisher) {
    case Finisher::NextVoter: {
      bbs_.WriteCaller(kNextVoter, kVoterLevel);
      DoorProcess door(bbs_.Door());
      ASSERT_TRUE(Contains(door.ReadUntil("P2", kDoorTimeoutMs), "P2"));
      door.Send("x1\r");
      ASSERT_TRUE(Contains(door.ReadUntil("That new user's vote has already closed.", kDoorTimeoutMs),
                           "That new user's vote has already closed."))
          << door.Received();
      ASSERT_TRUE(Contains(door.ReadUntil("1) Quinn Queued", kDoorTimeoutMs), "1) Quinn Queued"));
      door.Send("Q\r");
      EXPECT_EQ(door.Wait(kDoorTimeoutMs), 0);
      break;
    }
    case Finisher::QueueDecide: {
      const ToolResult decided = RunTool({"queue", "-d", bbs_.Dir(), "decide", "1"});
      EXPECT_EQ(decided.code, 0) << decided.out << decided.err;
      break;
    }
    case Finisher::CheckRepair: {
      const ToolResult found = RunTool({"check", "-d", bbs_.Dir()});
      EXPECT_TRUE(Contains(found.out, "queue entry 1 (Nick Newbie, user #3) has a validation begun"))
          << found.out;
      const ToolResult repaired = RunTool({"check", "-d", bbs_.Dir(), "--repair"});
      EXPECT_TRUE(Contains(repaired.out, "mended:  the validation of Nick Newbie (user #3) finished"))
          << repaired.out;
      break;
    }
  }
  const std::vector<VoteRecord> queue = bbs_.ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].UserNumber, kQueuedUser);
  EXPECT_EQ(bbs_.ReadUserRecord("DATA", kNewbieUser), ValidatedOnce(kNewbieUser));
  EXPECT_EQ(LogLinesWith(bbs_, " validated user=3 "), 1) << bbs_.ReadFile("TVOTE.LOG");
  EXPECT_EQ(LogLinesWith(bbs_, "by=6,7,2 "), 1);
  // Once finished, nothing is left to finish.
  EXPECT_FALSE(Contains(RunTool({"check", "-d", bbs_.Dir(), "--repair"}).out, "finished"));
}

INSTANTIATE_TEST_SUITE_P(
    Door, DecisionKilled, ::testing::Combine(::testing::ValuesIn(kKills), ::testing::ValuesIn(kFinishers)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
