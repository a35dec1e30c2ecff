#include "vote/vote_record.h"

VoteRecord DecodeVoteRecord(std::span<const uint8_t>) { return {}; }
void EncodeVoteRecord(const VoteRecord&, std::span<uint8_t>) {}
bool HasVoted(const VoteRecord&, int16_t) { return false; }
