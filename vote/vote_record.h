#pragma once
// One entry of the vote queue TNUV.DAT: 6708 bytes, little-endian numbers, texts as a length
// byte and the characters. Decoding bounds every count and length, so a corrupt file never
// reads past a field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "util/limited_text.h"
#include "vote/record_layout.h"

// The queue file, looked up as a DOS name.
constexpr std::string_view kQueueFileName = "TNUV.DAT";

constexpr std::size_t kVoteRecordSize = 6708;
constexpr int kMaxVoters = 50;
constexpr int kMaxComments = 20;
constexpr std::size_t kCommentLength = 60;

// The record, field by field; the encoder, the decoder and the sysop's tool read this one table.
namespace VoteRecordField {
inline constexpr Int16Field kYesVotes{"YesVotes", 0};
inline constexpr Int16Field kNoVotes{"NoVotes", 2};
inline constexpr Int16Field kAbstainVotes{"AbstainVotes", 4};
inline constexpr Int16Field kVoterCount{"VoterCount", 6};
inline constexpr Int16Field kCommentCount{"CommentCount", 8};
inline constexpr Int16Field kUserNumber{"UserNumber", 10};
inline constexpr TextField kComments{"Comments", 12, kCommentLength, kMaxComments};
inline constexpr Int16Field kVoters{"Voters", 1232, kMaxVoters};
inline constexpr TextField kNewUserName{"NewUserName", 1332, kMaxTextLength};
inline constexpr TextField kCommentAuthors{"CommentAuthors", 1588, kMaxTextLength, kMaxComments};
}  // namespace VoteRecordField

inline constexpr auto kVoteRecordLayout = std::to_array<FieldSpec>({
    VoteRecordField::kYesVotes, VoteRecordField::kNoVotes, VoteRecordField::kAbstainVotes,
    VoteRecordField::kVoterCount, VoteRecordField::kCommentCount, VoteRecordField::kUserNumber,
    VoteRecordField::kComments, VoteRecordField::kVoters, VoteRecordField::kNewUserName,
    VoteRecordField::kCommentAuthors,
});
static_assert(LayoutIsContiguous(kVoteRecordLayout));
static_assert(LayoutEnd(kVoteRecordLayout) == kVoteRecordSize);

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

// The same two facts read from a record's bytes alone, for passes that decode nothing else.
int16_t StoredVoterCount(std::span<const uint8_t> bytes);  // bounded as the decoder bounds it
bool HasVoted(std::span<const uint8_t> bytes, int16_t caller);
