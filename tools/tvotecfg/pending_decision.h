#pragma once
// A queue entry with a threshold decision to finish or to make, as the sysop's tool sees it.
// A decision its record shows begun (vote/decision_mark.h) was made by a door that stopped
// before it was through: check --repair and queue decide finish it where it stopped. An entry
// whose counts merely stand at or past a threshold has no decision on disk (a threshold set
// since, a door that predates the mark): only queue decide, asked by the sysop, decides it.
// Either way the door's own steps do the work under the queue lock, and the user files are
// changed once.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tools/tvotecfg/user_base.h"
#include "vote/decision_mark.h"
#include "vote/vote_config.h"
#include "vote/vote_queue.h"
#include "vote/vote_record.h"

struct PendingDecision {
  VoteDecision kind = VoteDecision::None;
  std::optional<DecisionMark> begun;  // the mark the record shows: a decision to finish
  bool pastThreshold = false;  // not begun: a count past its threshold (else equal to it)
  bool looksDone = false;      // not begun: the user record already holds what it would set
  std::string state;           // begun: what is done of it, in words
  std::string blocker;         // why it cannot be carried out now ("" when it can)
};

// The decision the entry of `record` (its bytes) has begun, or else the one its counts call
// for under `config`, at or past a threshold; kind None when there is neither.
PendingDecision FindPendingDecision(std::span<const uint8_t> record, const VoteConfig& config,
                                    const UserBase& users);
// The same for an entry already decoded, with the mark its record shows.
PendingDecision FindPendingDecision(const VoteRecord& entry,
                                    const std::optional<DecisionMark>& begun,
                                    const VoteConfig& config, const UserBase& users);

// "deletion" or "validation".
std::string DecisionName(VoteDecision kind);

// Carries out the decision on the entry of `userNumber`, re-read under the queue lock: the one
// its record shows begun, or, when `startToo`, the one its counts call for. Afterwards `said`
// tells what was done or why nothing was; true when the entry was decided and removed.
bool FinishDecision(int16_t userNumber, const VoteConfig& config, bool startToo, std::string& said);
