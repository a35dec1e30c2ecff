/*
 * Converts a vote queue entry between its stored bytes and a VoteRecord, and tells whether a
 * caller has already voted on it. Both directions go through the same field table, so offsets and
 * sizes cannot drift apart. Counts are bounded on reading, and voter slots past the count never
 * match a caller.
 */
#include "vote/vote_record.h"

#include <algorithm>

namespace {

namespace F = VoteRecordField;

}  // namespace

VoteRecord DecodeVoteRecord(std::span<const uint8_t> bytes) {
  VoteRecord record;
  record.YesVotes = GetField(bytes, F::kYesVotes);
  record.NoVotes = GetField(bytes, F::kNoVotes);
  record.AbstainVotes = GetField(bytes, F::kAbstainVotes);
  // Counts beyond the stored entries (a corrupt file) would index past the tables.
  record.VoterCount = StoredVoterCount(bytes);
  record.CommentCount = std::clamp<int16_t>(GetField(bytes, F::kCommentCount), 0, kMaxComments);
  record.UserNumber = GetField(bytes, F::kUserNumber);
  // Every slot is copied, not just the first CommentCount, so encoding the record again keeps the
  // later ones.
  for (std::size_t k = 0; k < F::kComments.count; ++k) {
    record.Comments[k] = GetField(bytes, F::kComments, k);
    record.CommentAuthors[k] = GetField(bytes, F::kCommentAuthors, k);
  }
  for (std::size_t k = 0; k < F::kVoters.count; ++k) record.Voters[k] = GetField(bytes, F::kVoters, k);
  record.NewUserName = GetField(bytes, F::kNewUserName);
  return record;
}

void EncodeVoteRecord(const VoteRecord& record, std::span<uint8_t> bytes) {
  PutField(bytes, F::kYesVotes, record.YesVotes);
  PutField(bytes, F::kNoVotes, record.NoVotes);
  PutField(bytes, F::kAbstainVotes, record.AbstainVotes);
  // Counts are written as held, without bounding: a VoterCount of 60 is stored as 60 and decodes
  // as 50.
  PutField(bytes, F::kVoterCount, record.VoterCount);
  PutField(bytes, F::kCommentCount, record.CommentCount);
  PutField(bytes, F::kUserNumber, record.UserNumber);
  for (std::size_t k = 0; k < F::kComments.count; ++k) {
    PutField(bytes, F::kComments, record.Comments[k], k);
    PutField(bytes, F::kCommentAuthors, record.CommentAuthors[k], k);
  }
  for (std::size_t k = 0; k < F::kVoters.count; ++k) PutField(bytes, F::kVoters, record.Voters[k], k);
  PutField(bytes, F::kNewUserName, record.NewUserName);
}

bool HasVoted(const VoteRecord& record, int16_t caller) {
  // A record need not come from the decoder, so the count is bounded again to keep the search
  // inside Voters.
  int used = std::clamp<int>(record.VoterCount, 0, kMaxVoters);
  return std::find(record.Voters.begin(), record.Voters.begin() + used, caller) !=
         record.Voters.begin() + used;
}

int16_t StoredVoterCount(std::span<const uint8_t> bytes) {
  // A stored -1 gives 0 and 300 gives 50.
  return std::clamp<int16_t>(GetField(bytes, F::kVoterCount), 0, kMaxVoters);
}

bool HasVoted(std::span<const uint8_t> bytes, int16_t caller) {
  const int16_t used = StoredVoterCount(bytes);
  for (int16_t k = 0; k < used; ++k) {
    if (GetField(bytes, F::kVoters, static_cast<std::size_t>(k)) == caller) return true;
  }
  return false;
}
