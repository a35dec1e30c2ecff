#pragma once
// One caller's vote on one queue entry, and what it does to the entry: the dialogue's copy and
// the record written under the queue lock take it through the same ApplyVote.

#include <cstdint>
#include <string>

#include "vote/vote_record.h"

struct VoteCast {
  int16_t UserNumber = 0;  // the entry voted on, by its key
  int16_t Voter = 0;       // the caller's record number in USERS.DAT
  char Key = 'A';          // 'Y' or 'N' (either case); any other key counts as 'A'
  bool WithComment = false;
  std::string Comment;  // cut to 60 characters
  std::string Author;   // cut to 255 characters
};

// The key's count alone, one up.
void CountVoteKey(VoteRecord& entry, char key);

// The whole vote on `entry`, which must have room for one more voter: the key counted, the
// voter appended, and the comment when the cast has one and the entry holds fewer than 20.
// False when a comment was given but had no room (the vote still counts).
bool ApplyVote(VoteRecord& entry, const VoteCast& cast);
