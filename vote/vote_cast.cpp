/*
 * Applies one cast to a VoteRecord in memory, the key's count first, then the voter, then any
 * comment; storing the changed record is left to the caller.
 */
#include "vote/vote_cast.h"

#include <cctype>

void CountVoteKey(VoteRecord& entry, char key) {
  switch (std::toupper(static_cast<unsigned char>(key))) {
    case 'Y':
      ++entry.YesVotes;
      break;
    case 'N':
      ++entry.NoVotes;
      break;
    default:
      ++entry.AbstainVotes;
      break;
  }
}

bool ApplyVote(VoteRecord& entry, const VoteCast& cast) {
  CountVoteKey(entry, cast.Key);
  // With 3 voters stored, slot 3 is filled and the count becomes 4.
  entry.Voters[entry.VoterCount] = cast.Voter;
  ++entry.VoterCount;
  if (!cast.WithComment) return true;
  if (entry.CommentCount >= kMaxComments) return false;
  entry.Comments[entry.CommentCount] = cast.Comment;
  entry.CommentAuthors[entry.CommentCount] = cast.Author;
  ++entry.CommentCount;
  return true;
}
