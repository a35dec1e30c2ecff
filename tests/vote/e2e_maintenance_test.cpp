// Queue maintenance with the real door: from the program parameter and from the menu, the
// exact texts of a pass, answers that remove nothing, and the end of the run on an empty queue.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vote_bbs.h"

namespace {

// One pass: the cleared screen (homed on the caller's line), the numbered list, the prompt and
// the typed answer.
std::string Pass(const std::vector<std::string>& names, std::string_view answer) {
  // ESC[2J clears the screen and ESC[H homes the cursor. Since the comparison is byte for byte, a
  // change in the order or number of these sequences fails the tests.
  std::string text = "\x1b[2J\x1b[H\r\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += "[" + std::to_string(i + 1) + "] " + names[i] + "\r\n";
  }
  // The upper bound is the current number of names, so two names give [1-2] and an empty list
  // gives [1-0].
  text += "\r\nRemove Which user from Data File [1-" + std::to_string(names.size()) + "]:";
  return text + std::string(answer) + "\r\n";
}

constexpr char kRemoved[] = "\r\nRemoveing User......Done";

std::vector<VoteRecord> ThreeOpenEntries() {
  return {EntryWithVotes(kNewbieUser, 0, 0, 0, {}), EntryWithVotes(kQueuedUser, 0, 0, 0, {}),
          EntryWithVotes(kRecentUser, 0, 0, 0, {})};
}

// The first answer removes Quinn, entry 2 of 3. With two entries left, 0 and 4 both fall outside 1
// to 2 and only bring the list up again, as does a small q. Only the capital Q leaves for the
// menu, where the last Q ends the run.
TEST(DoorMaintenance, FromTheParameterRemovesTheChosenEntryThenTheMenuFollows) {
  VoteBbs bbs;
  bbs.WriteCaller(kSysopUser, kSysopLevel);
  bbs.WriteQueue(ThreeOpenEntries());
  const DoorRunResult run = RunDoorWithKeys(bbs, "x2\r0\r4\rq\rQ\rQ\r", {"*"});
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<std::string> all = {"Nick Newbie", "Quinn Queued", "Rita Recent"};
  const std::vector<std::string> left = {"Nick Newbie", "Rita Recent"};
  EXPECT_EQ(run.caller, std::string(kGreeting) + Pass(all, "2") + kRemoved + Pass(left, "0") +
                            Pass(left, "4") + Pass(left, "q") + Pass(left, "Q") +
                            "P13P4TOPMENU\r\n\r\n1) Nick Newbie\r\n2) Rita Recent\r\n\r\nP5Q\r\n");
  // The survivors keep their order, so Rita moves up from third place to second.
  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].UserNumber, kNewbieUser);
  EXPECT_EQ(queue[1].UserNumber, kRecentUser);
}

TEST(DoorMaintenance, RemovingTheOnlyEntryEndsTheRun) {
  VoteBbs bbs;
  bbs.WriteCaller(kSysopUser, kSysopLevel);
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
  // The Q is typed ahead but has no effect: the run ends as soon as the last entry is gone, before
  // another prompt could read it.
  const DoorRunResult run = RunDoorWithKeys(bbs, "x1\rQ\r", {"*"});
  EXPECT_EQ(run.exitCode, 0);
  // The output stops right after the removal text, so neither an empty list nor the menu is drawn.
  EXPECT_EQ(run.caller, std::string(kGreeting) + Pass({"Nick Newbie"}, "1") + kRemoved);
  EXPECT_EQ(bbs.QueueFileSize(), 0u);
}

TEST(DoorMaintenance, FromTheMenuTheBallotIsRebuiltAfterwards) {
  VoteBbs bbs;
  bbs.WriteCaller(kSysopUser, kSysopLevel);
  bbs.WriteQueue(ThreeOpenEntries());
  const DoorRunResult run = RunDoorWithKeys(bbs, "x*\r1\rQ\rQ\r");
  EXPECT_EQ(run.exitCode, 0);
  // After maintenance the menu comes back without the P13 and P4 that precede it at the start of a
  // run, and its numbering is fresh: Quinn, formerly 2, is now 1.
  EXPECT_TRUE(Contains(run.caller,
                       "P5*\r\n" +
                           Pass({"Nick Newbie", "Quinn Queued", "Rita Recent"}, "1") + kRemoved +
                           Pass({"Quinn Queued", "Rita Recent"}, "Q") +
                           "TOPMENU\r\n\r\n1) Quinn Queued\r\n2) Rita Recent\r\n\r\nP5Q\r\n"))
      << run.caller;
  EXPECT_EQ(bbs.ReadQueue().size(), 2u);
}

TEST(DoorMaintenance, AnEmptyQueueShowsBoundZeroAndAnyAnswerButQEndsTheRun) {
  VoteBbs bbs;
  bbs.WriteCaller(kSysopUser, kSysopLevel);
  bbs.WriteQueue({});
  const DoorRunResult run = RunDoorWithKeys(bbs, "x1\rQ\r", {"*"});
  EXPECT_EQ(run.exitCode, 0);
  // No removal text follows the answer, since there was no entry to remove, and the menu is never
  // reached.
  EXPECT_EQ(run.caller, std::string(kGreeting) + Pass({}, "1"));
}

TEST(DoorMaintenance, AnEmptyQueueLeftWithQGoesOnToTheMenu) {
  VoteBbs bbs;
  bbs.WriteCaller(kSysopUser, kSysopLevel);
  bbs.WriteQueue({});
  const DoorRunResult run = RunDoorWithKeys(bbs, "xQ\r", {"*"});
  EXPECT_EQ(run.exitCode, 0);
  // With nothing to vote on, P3 appears in place of P4 and the menu, and the run ends without
  // another key.
  EXPECT_EQ(run.caller, std::string(kGreeting) + Pass({}, "Q") + "P13P3");
}

// A parameter that is not exactly one asterisk asks for nothing.
TEST(DoorMaintenance, OtherParametersAreIgnored) {
  for (const char* parameter : {"**", "x*", "*x"}) {
    VoteBbs bbs;
    bbs.WriteCaller(kSysopUser, kSysopLevel);
    bbs.WriteQueue(ThreeOpenEntries());
    const DoorRunResult run = RunDoorWithKeys(bbs, "xQ\r", {parameter});
    EXPECT_EQ(run.exitCode, 0);
    // Seven is the length of "P13P4TO". A maintenance pass would put its clear-screen sequence at
    // this position instead.
    EXPECT_EQ(run.caller.substr(0, std::string(kGreeting).size() + 7),
              std::string(kGreeting) + "P13P4TO")
        << parameter;
  }
}

}  // namespace
