#pragma once
// The ballot: the queue entries the caller may still vote on, at most 20, in queue order.

#include <array>
#include <cstdint>
#include <span>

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

// One step of the pass that draws the ballot: adds queue record `record` (its bytes) when it is
// open to `callerNumber` (not voted on yet, room left for the vote), reading only the fields
// the ballot needs. False once the ballot is full: the pass need read no further.
bool AddToBallot(BallotList& ballot, int32_t record, std::span<const uint8_t> bytes,
                 int16_t callerNumber);
