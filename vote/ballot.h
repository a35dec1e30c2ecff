#pragma once
// The ballot: the queue entries the caller may still vote on, at most 20, in queue order.

#include <array>
#include <cstdint>
#include <vector>

#include "util/limited_text.h"
#include "vote/vote_record.h"

// One new user the caller may still vote on; the user number finds the entry again at record
// time, since another node may have moved or removed it meanwhile.
struct BallotEntry {
  int16_t Record = 0;
  int16_t UserNumber = 0;
  LimitedText<255> Name;
};

constexpr int kBallotSize = 20;

struct BallotList {
  std::array<BallotEntry, kBallotSize> Entries{};  // entry n (1..Count) is Entries[n - 1]
  int16_t Count = 0;                               // shown by prompt code NU
};

// An entry the caller can still vote on: not voted yet, and room left for the vote.
bool OpenToCaller(const VoteRecord& record, int16_t callerNumber);

// The first kBallotSize entries of `queue` open to `callerNumber`.
BallotList BuildBallot(const std::vector<VoteRecord>& queue, int16_t callerNumber);
