#pragma once
// The voting door's run for one caller.

#include <string_view>

struct VoteRun;

// The whole run: start-up, greeting, the new-user or voter road, the end. Ends through Halt.
// `run` must outlive the halt: the session's exit hook still writes a held vote from it.
void RunVoteDoor(VoteRun& run, std::string_view firstParameter);
