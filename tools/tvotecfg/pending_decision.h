#pragma once
// A queue entry whose counts have reached a threshold but that is still queued. At the
// threshold, a door stopped (killed, power lost) between writing the deciding vote and
// finishing it: the user files may be half changed, and no later vote decides it again, since
// the door decides on equality. Past the threshold, the sysop lowered it meanwhile.
// Finishing a decision uses the door's own DeleteUser, ValidateUser, decisions log and queue
// removal, under the queue lock, and does only what is not yet on disk (validation adds to
// some fields, so it must not run twice; a decision logged already is not logged again).

#include <cstdint>
#include <string>

#include "tools/tvotecfg/user_base.h"
#include "vote/vote_config.h"
#include "vote/vote_queue.h"
#include "vote/vote_record.h"

struct PendingDecision {
  VoteDecision kind = VoteDecision::None;
  bool begun = false;    // equal to a threshold: the door's decision, left unfinished
  bool applied = false;  // the user files already show it; only the removal is left
  std::string state;     // what the user files show of it, in words
  std::string blocker;   // why it cannot be finished now ("" when it can)
};

// The decision the entry's counts call for under `config`, at or past a threshold.
PendingDecision FindPendingDecision(const VoteRecord& entry, const VoteConfig& config,
                                    const UserBase& users);

// "deletion" or "validation".
std::string DecisionName(VoteDecision kind);

// Finishes the decision of the entry of `userNumber` as the door would, re-read under the
// queue lock: only a begun one unless `pastToo`. Afterwards `said` tells what was done or why
// nothing was; true when the entry was decided and removed.
bool FinishDecision(int16_t userNumber, const VoteConfig& config, bool pastToo, std::string& said);
