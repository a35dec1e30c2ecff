#pragma once
// The settings of TVOTE.DAT that make the door misbehave: found by check, refused by set
// (unless forced), from this one list.

#include <string>
#include <string_view>
#include <vector>

#include "vote/vote_config.h"

struct SettingProblem {
  std::string text;                     // in plain words, with the fix
  std::vector<std::string_view> names;  // the settings involved
};

std::vector<SettingProblem> SettingProblems(const VoteConfig& config);
