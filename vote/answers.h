#pragma once
// A new user's answers to the BBS questionnaire, from NEWUSER.ASW in the answer directory.

#include <string_view>

// The file, looked up as a DOS name.
constexpr std::string_view kAnswerFileName = "NEWUSER.ASW";

struct VoteRun;

// Shows every block of NEWUSER.ASW (in the run's answer directory) that begins "User: " + name.
void ShowAnswers(const VoteRun& run, std::string_view name);
