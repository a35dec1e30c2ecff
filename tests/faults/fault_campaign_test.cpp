// Quick fault campaigns against the real door: kills at random moments, many doors at once,
// hostile callers and broken files. Longer versions of the same campaigns run under make bench.

#include <gtest/gtest.h>

#include <string>

#include "faults/fault_scenarios.h"

namespace {

void ExpectNoProblems(const FaultReport& report) {
  std::string all;
  for (const std::string& problem : report.problems) all += problem + "\n";
  EXPECT_TRUE(report.problems.empty()) << report.problems.size() << " problems in "
                                       << report.runs << " runs:\n" << all;
  ::testing::Test::RecordProperty("runs", report.runs);
  ::testing::Test::RecordProperty("kills", report.kills);
  ::testing::Test::RecordProperty("inputs", report.inputs);
}

TEST(FaultCampaign, DoorsKilledAtRandomMomentsLeaveWholeRecordsAndUntouchedUserBytes) {
  const FaultReport report = RunCrashCampaign(50, 4, 20261222);
  EXPECT_GE(report.kills, 50);
  ExpectNoProblems(report);
}

TEST(FaultCampaign, ThirtyTwoDoorsVotingAtOnceLoseNoVote) {
  ExpectNoProblems(RunLoadCampaign(32, 1));
}

TEST(FaultCampaign, HostileCallersNeverCrashOrHangTheDoor) {
  ExpectNoProblems(RunHostileCampaign(1, 100000, 7));
}

TEST(FaultCampaign, BrokenFilesEndWithTheirMessageOrAnIoError) {
  ExpectNoProblems(RunBrokenFilesCampaign(11, false));
}

}  // namespace
