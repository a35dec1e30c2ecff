#pragma once
// The voting door's run-wide values.

#include <cstdint>

#include "vote/vote_record.h"

extern int16_t CallerLevel;   // the caller's security level, taken after the welcome screens
extern int16_t CallerNumber;  // the caller's record in USERS.DAT; 0 means not found
extern bool NewlyQueued;      // this run has just added the caller to the queue
extern int16_t BallotCount;   // entries the caller may still vote on (prompt code NU)
extern VoteRecord CurrentRecord;  // the queue record last read or written
