// The new-user road of the real door: queueing, the vote statistics, the welcome screens and
// the level that divides new users from voters.

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "vote_bbs.h"

namespace {

// The single key answers the pause of the greeting. A caller who is not yet in the queue gets no
// heading, no statistics and no second pause.
TEST(DoorNewUser, FirstCallQueuesTheCallerAndShowsAddedScreenOnly) {
  VoteBbs bbs;
  bbs.WriteCaller(kNewbieUser, kNewUserLevel);
  const DoorRunResult run = RunDoorWithKeys(bbs, "x");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.caller, std::string(kGreeting) + "ADDEDNUV\r\n");

  const std::vector<VoteRecord> queue = bbs.ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].UserNumber, kNewbieUser);
  EXPECT_EQ(queue[0].NewUserName, "Nick Newbie");
  EXPECT_EQ(queue[0].VoterCount, 0);
  // The file holds exactly one record, with nothing before or after it.
  EXPECT_EQ(bbs.QueueFileSize(), kVoteRecordSize);
}

TEST(DoorNewUser, QueuedCallerSeesHeadingAndStatisticsExactly) {
  VoteBbs bbs;
  // Nick is deliberately the second entry, so the door has to find him by user and not take the
  // first record. His five voters match the counts 1 + 1 + 3, of which the screen shows only the
  // first two.
  bbs.WriteQueue({EntryWithVotes(kQueuedUser, 0, 0, 0, {}),
                  EntryWithVotes(kNewbieUser, 1, 1, 3, {kSysopUser, kVoterUser, 6, 7, 8})});
  bbs.WriteCaller(kNewbieUser, kNewUserLevel);
  // The x answers the greeting's pause and the y the one after the statistics.
  const DoorRunResult run = RunDoorWithKeys(bbs, "xy");
  EXPECT_EQ(run.exitCode, 0);
  // The final P2 is the pause prompt. Each of its two characters is wiped by a backspace, a space
  // and a backspace once the key arrives.
  EXPECT_EQ(run.caller, std::string(kGreeting) +
                            "P12 Nick Newbie\r\n"
                            "\r\n"
                            "Yes Votes to Valiadate :3       Yes Votes you Have :1\r\n"
                            "No Votes to Delete     :2       No Votes You Have  :1\r\n"
                            "\r\n"
                            "P2\b \b\b \b");
  // Still two entries: a caller already queued is not added a second time.
  EXPECT_EQ(bbs.ReadQueue().size(), 2u);
}

// The new-user level itself still counts as new, so one level more is the lowest that gets the
// voting menu. Such a caller is not queued either, which is why the queue stays at one entry.
TEST(DoorNewUser, OneLevelAboveTheNewUserLevelIsAVoter) {
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kQueuedUser, 0, 0, 0, {})});
  bbs.WriteCaller(kNewbieUser, kNewUserLevel + 1);
  const DoorRunResult run = RunDoorWithKeys(bbs, "xQ\r");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.caller, std::string(kGreeting) + "P13P4TOPMENU\r\n\r\n1) Quinn Queued\r\n\r\nP5Q\r\n");
  EXPECT_EQ(bbs.ReadQueue().size(), 1u);
}

struct WelcomeCase {
  const char* name;
  std::vector<int> present;   // VOTEWELn.ANS files written
  std::vector<int> readOnly;  // of those, the ones without write permission
  std::string shown;          // what the caller sees between line 21 and the pause
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of its raw bytes.
void PrintTo(const WelcomeCase& c, std::ostream* os) { *os << c.name; }

class DoorWelcome : public ::testing::TestWithParam<WelcomeCase> {};

TEST_P(DoorWelcome, ShowsScreensUpToTheFirstAbsentOne) {
  const WelcomeCase& c = GetParam();
  VoteBbs bbs;
  bbs.WriteCaller(kNewbieUser, kNewUserLevel);
  for (int n : c.present) {
    const std::string name = "VOTEWEL" + std::to_string(n) + ".ANS";
    // Each screen ends in a bare CR, yet the caller is expected to receive CR LF, as WelcomeLines
    // spells it.
    bbs.WriteFile(name, "W" + std::to_string(n) + "\r");
  }
  // Permissions are taken away only after all the screens are written.
  for (int n : c.readOnly) {
    const std::string name = "VOTEWEL" + std::to_string(n) + ".ANS";
    ASSERT_EQ(chmod(bbs.Path(name).c_str(), 0444), 0);
  }
  const DoorRunResult run = RunDoorWithKeys(bbs, "x");
  EXPECT_EQ(run.exitCode, 0);
  // The greeting is spelled out here because the welcome screens fall inside it, between P21 and
  // the pause.
  EXPECT_EQ(run.caller, "P21\r\n" + c.shown + "P2\b \b\b \bADDEDNUV\r\n");
}

// Both ends are included, so 1 to 2 gives the lines of W1 and W2.
std::string WelcomeLines(int from, int to) {
  std::string lines;
  for (int n = from; n <= to; ++n) lines += "W" + std::to_string(n) + "\r\n";
  return lines;
}

std::vector<int> Numbers(int from, int to) {
  std::vector<int> list;
  for (int n = from; n <= to; ++n) list.push_back(n);
  return list;
}

// A gap hides everything behind it: with 1, 2 and 4 present, 4 is not shown, and a read-only 2
// hides 3 as well. The last case writes 41 screens and expects 40, which pins the upper limit.
INSTANTIATE_TEST_SUITE_P(
    Door, DoorWelcome,
    ::testing::Values(WelcomeCase{"None", {}, {}, ""},
                      WelcomeCase{"StopsAtTheGap", {1, 2, 4}, {}, WelcomeLines(1, 2)},
                      WelcomeCase{"FirstAbsent", {2, 3}, {}, ""},
                      WelcomeCase{"ReadOnlyCountsAsAbsent", {1, 2, 3}, {2}, WelcomeLines(1, 1)},
                      WelcomeCase{"FortyAtMost", Numbers(1, 41), {}, WelcomeLines(1, 40)}),
    [](const ::testing::TestParamInfo<WelcomeCase>& info) { return std::string(info.param.name); });

TEST(DoorNewUser, MaintenanceParameterBelowSysopLevelPassesSilently) {
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kQueuedUser, 0, 0, 0, {})});
  bbs.WriteCaller(kNewbieUser, kNewUserLevel);
  const DoorRunResult run = RunDoorWithKeys(bbs, "x", {"*"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.caller, std::string(kGreeting) + "ADDEDNUV\r\n");
  // Quinn and the newly added caller: the asterisk neither opened maintenance nor kept the caller
  // from being queued.
  EXPECT_EQ(bbs.ReadQueue().size(), 2u);
}

}  // namespace
