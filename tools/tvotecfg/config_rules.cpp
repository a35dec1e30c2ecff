/*
 * Tests a decoded configuration rule by rule and returns one finding for each broken rule; several
 * can apply at once, and an empty list means none does. The names in a finding must be spelt as
 * the set command spells its settings, since it matches them to decide what to refuse.
 */
#include "tools/tvotecfg/config_rules.h"

#include <utility>

#include "vote/vote_queue.h"

std::vector<SettingProblem> SettingProblems(const VoteConfig& config) {
  std::vector<SettingProblem> problems;
  for (const auto& [name, value] : {std::pair{"yes-votes", config.YesVotesNeeded},
                                    std::pair{"no-votes", config.NoVotesNeeded}}) {
    if (!ThresholdReachable(value)) {
      problems.push_back({std::string(name) + " is " + std::to_string(value) +
                              ": no entry can reach it (an entry holds 1 to 50 voters)",
                          {name}});
    }
  }
  // Security levels run from 0 up.
  if (config.NewUserLevel < 0) {
    problems.push_back({"new-user-level is " + std::to_string(config.NewUserLevel) +
                            ": no caller's level is that low, so nobody is queued",
                        {"new-user-level"}});
  }
  if (config.SysopLevel < 0) {
    problems.push_back({"sysop-level is " + std::to_string(config.SysopLevel) +
                            ": every caller's level is at least that, so every caller may "
                            "remove queue entries",
                        {"sysop-level"}});
  }
  // Equal levels count as a problem too: with both at 50, a caller of level 50 is a new user (at
  // or below) and may maintain the queue (at or above).
  if (config.SysopLevel <= config.NewUserLevel) {
    problems.push_back({"sysop-level " + std::to_string(config.SysopLevel) +
                            " is not above new-user-level " + std::to_string(config.NewUserLevel) +
                            ": new users could remove queue entries",
                        {"sysop-level", "new-user-level"}});
  }
  return problems;
}
