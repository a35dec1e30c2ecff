#pragma once
// The voter's top menu: the ballot of open new users, the vote dialogue and the vote card.

#include <array>
#include <cstdint>

#include "util/limited_text.h"

// One new user the caller may still vote on; the user number finds the entry again at record
// time, since another node may have moved or removed it meanwhile.
struct BallotEntry {
  int16_t Record = 0;
  int16_t UserNumber = 0;
  LimitedText<255> Name;
};

constexpr int kBallotSize = 20;

// Ballot entry n (1..BallotCount) is Ballot[n - 1].
extern std::array<BallotEntry, kBallotSize> Ballot;

void TopMenu();
void BuildBallot();
void CastVote(int n);
void ShowVoteCard();
