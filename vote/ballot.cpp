/*
 * Decides, one queue record per call, whether it joins the ballot and whether the pass reads on.
 */
#include "vote/ballot.h"

bool AddToBallot(BallotList& ballot, int32_t record, std::span<const uint8_t> bytes,
                 int16_t callerNumber) {
  if (ballot.Count >= kBallotSize) return false;
  if (!HasVoted(bytes, callerNumber) && StoredVoterCount(bytes) < kMaxVoters) {
    ballot.Entries[ballot.Count] = {static_cast<int16_t>(record),
                                    GetField(bytes, VoteRecordField::kUserNumber),
                                    GetField(bytes, VoteRecordField::kNewUserName)};
    ++ballot.Count;
  }
  // A skipped record still gives true; the twentieth entry gives false at once.
  return ballot.Count < kBallotSize;
}
