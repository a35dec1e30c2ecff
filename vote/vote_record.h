#pragma once
// One entry of the vote queue TNUV.DAT: 6708 bytes, little-endian numbers, texts as a length
// byte and the characters. Decoding bounds every count and length, so a corrupt file never
// reads past a field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "util/limited_text.h"

constexpr std::size_t kVoteRecordSize = 6708;
constexpr int kMaxVoters = 50;
constexpr int kMaxComments = 20;
constexpr std::size_t kCommentLength = 60;

// Where each field sits in the record; the encoder and the decoder read this one table.
namespace VoteRecordOffset {
constexpr std::size_t kYesVotes = 0;
constexpr std::size_t kNoVotes = 2;
constexpr std::size_t kAbstainVotes = 4;
constexpr std::size_t kVoterCount = 6;
constexpr std::size_t kCommentCount = 8;
constexpr std::size_t kUserNumber = 10;
constexpr std::size_t kComments = 12;
constexpr std::size_t kCommentStride = 61;
constexpr std::size_t kVoters = 1232;
constexpr std::size_t kVoterStride = 2;
constexpr std::size_t kNewUserName = 1332;
constexpr std::size_t kCommentAuthors = 1588;
constexpr std::size_t kAuthorStride = 256;
}  // namespace VoteRecordOffset

struct VoteRecord {
  int16_t YesVotes = 0;
  int16_t NoVotes = 0;
  int16_t AbstainVotes = 0;
  int16_t VoterCount = 0;    // entries used in Voters, 0 to 50
  int16_t CommentCount = 0;  // entries used in Comments and CommentAuthors, 0 to 20
  int16_t UserNumber = 0;    // the new user's record number in USERS.DAT; the entry's key
  std::array<LimitedText<kCommentLength>, kMaxComments> Comments{};  // comment k at [k - 1]
  std::array<int16_t, kMaxVoters> Voters{};                         // voter k at [k - 1]
  LimitedText<255> NewUserName;
  std::array<LimitedText<255>, kMaxComments> CommentAuthors{};  // author k at [k - 1]
};

// `bytes` holds at least kVoteRecordSize bytes.
VoteRecord DecodeVoteRecord(std::span<const uint8_t> bytes);
// Writes every field into `bytes` (at least kVoteRecordSize); bytes after a text stay as given.
void EncodeVoteRecord(const VoteRecord& record, std::span<uint8_t> bytes);

// True when `caller` is among the entry's first VoterCount voters.
bool HasVoted(const VoteRecord& record, int16_t caller);
