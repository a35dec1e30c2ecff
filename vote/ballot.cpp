#include "vote/ballot.h"

bool OpenToCaller(const VoteRecord& record, int16_t callerNumber) {
  return !HasVoted(record, callerNumber) && record.VoterCount < kMaxVoters;
}

BallotList BuildBallot(const std::vector<VoteRecord>& queue, int16_t callerNumber) {
  BallotList ballot;
  for (std::size_t i = 0; i < queue.size() && ballot.Count < kBallotSize; ++i) {
    if (!OpenToCaller(queue[i], callerNumber)) continue;
    ballot.Entries[ballot.Count] = {static_cast<int16_t>(i), queue[i].UserNumber,
                                    queue[i].NewUserName};
    ++ballot.Count;
  }
  return ballot;
}
