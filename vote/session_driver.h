#pragma once
// The voting door's run for one caller, and the screen helpers the menu shares with it.

#include <string_view>

struct VoteRun;

// The whole run: start-up, greeting, the new-user or voter road, the end. Ends through Halt.
// `run` must outlive the halt: the session's exit hook still writes a held vote from it.
void RunVoteDoor(VoteRun& run, std::string_view firstParameter);

// Shows a screen file through ShowFile; a missing file is reported by ShowFile itself.
void ShowScreen(std::string_view fileName);
// Shows the file only when it opens read/write; false (and nothing shown) otherwise.
bool ShowIfPresent(std::string_view fileName);
// VOTEWEL1.ANS, VOTEWEL2.ANS, ... up to VOTEWEL40.ANS, stopping at the first absent one.
void ShowWelcome();
