/*
 * Defines the run-wide values, with numbers zero and the flag false.
 */
#include "vote/run_state.h"

int16_t CallerLevel = 0;
int16_t CallerNumber = 0;
bool NewlyQueued = false;
int16_t BallotCount = 0;
VoteRecord CurrentRecord;
