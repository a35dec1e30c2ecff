#pragma once
// The voter's top menu: the ballot of open new users, the vote dialogue and the vote card.

struct VoteRun;

void TopMenu(VoteRun& run);
// The run's ballot, from the queue as it stands now.
void RefreshBallot(VoteRun& run);
// Votes on ballot entry n (1..run.Ballot.Count).
void CastVote(VoteRun& run, int n);
