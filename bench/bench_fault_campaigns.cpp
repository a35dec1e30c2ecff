// The long fault campaigns: at least 500 doors killed at random moments, 32 doors at once for
// several rounds, hostile callers for several rounds, and every broken file for every road.
// Each row's figure is the number of problems found (reference 0).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "faults/fault_scenarios.h"

namespace {

void Report(const std::string& campaign, const FaultReport& report) {
  for (const std::string& mended : report.repaired)
    std::fprintf(stderr, "%s: found and mended by tvotecfg check --repair: %s\n", campaign.c_str(),
                 mended.c_str());
  for (const std::string& problem : report.problems)
    std::fprintf(stderr, "%s: %s\n", campaign.c_str(), problem.c_str());
  const std::string row = campaign + " (" + std::to_string(report.runs) + " runs, " +
                          std::to_string(report.kills) + " kills, " +
                          std::to_string(report.inputs) + " inputs, " +
                          std::to_string(report.repairs) + " repairs)";
  PrintRow(row, static_cast<double>(report.problems.size()), "problems", 0, "no problem",
           report.problems.empty());
}

}  // namespace

int main() {
  const char* seedText = std::getenv("BENCH_SEED");
  const uint32_t seed = seedText != nullptr ? static_cast<uint32_t>(std::atoll(seedText)) : 1;
  Report("fault: kills at random moments", RunCrashCampaign(500, 4, seed));
  Report("fault: 32 doors at once on one queue", RunLoadCampaign(32, Repeats(10)));
  Report("fault: hostile callers", RunHostileCampaign(Repeats(10), 100000, seed));
  Report("fault: broken files, every road", RunBrokenFilesCampaign(seed, true));
  return 0;
}
