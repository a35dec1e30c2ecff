#include "vote/vote_record.h"

#include <algorithm>

#include "vote/record_bytes.h"

namespace {

namespace Off = VoteRecordOffset;

std::size_t CommentAt(int index) { return Off::kComments + Off::kCommentStride * index; }
std::size_t VoterAt(int index) { return Off::kVoters + Off::kVoterStride * index; }
std::size_t AuthorAt(int index) { return Off::kCommentAuthors + Off::kAuthorStride * index; }

}  // namespace

VoteRecord DecodeVoteRecord(std::span<const uint8_t> bytes) {
  VoteRecord record;
  record.YesVotes = GetInt16(bytes, Off::kYesVotes);
  record.NoVotes = GetInt16(bytes, Off::kNoVotes);
  record.AbstainVotes = GetInt16(bytes, Off::kAbstainVotes);
  // Counts beyond the stored entries (a corrupt file) would index past the tables.
  record.VoterCount =
      std::clamp<int16_t>(GetInt16(bytes, Off::kVoterCount), 0, kMaxVoters);
  record.CommentCount =
      std::clamp<int16_t>(GetInt16(bytes, Off::kCommentCount), 0, kMaxComments);
  record.UserNumber = GetInt16(bytes, Off::kUserNumber);
  for (int k = 0; k < kMaxComments; ++k) {
    record.Comments[k] = GetText(bytes, CommentAt(k), kCommentLength);
    record.CommentAuthors[k] = GetText(bytes, AuthorAt(k), kMaxTextLength);
  }
  for (int k = 0; k < kMaxVoters; ++k) record.Voters[k] = GetInt16(bytes, VoterAt(k));
  record.NewUserName = GetText(bytes, Off::kNewUserName, kMaxTextLength);
  return record;
}

void EncodeVoteRecord(const VoteRecord& record, std::span<uint8_t> bytes) {
  PutInt16(bytes, Off::kYesVotes, record.YesVotes);
  PutInt16(bytes, Off::kNoVotes, record.NoVotes);
  PutInt16(bytes, Off::kAbstainVotes, record.AbstainVotes);
  PutInt16(bytes, Off::kVoterCount, record.VoterCount);
  PutInt16(bytes, Off::kCommentCount, record.CommentCount);
  PutInt16(bytes, Off::kUserNumber, record.UserNumber);
  for (int k = 0; k < kMaxComments; ++k) {
    PutText(bytes, CommentAt(k), record.Comments[k], kCommentLength);
    PutText(bytes, AuthorAt(k), record.CommentAuthors[k], kMaxTextLength);
  }
  for (int k = 0; k < kMaxVoters; ++k) PutInt16(bytes, VoterAt(k), record.Voters[k]);
  PutText(bytes, Off::kNewUserName, record.NewUserName, kMaxTextLength);
}

bool HasVoted(const VoteRecord& record, int16_t caller) {
  int used = std::clamp<int>(record.VoterCount, 0, kMaxVoters);
  return std::find(record.Voters.begin(), record.Voters.begin() + used, caller) !=
         record.Voters.begin() + used;
}
