#include "vote/vote_config.h"

VoteConfig Config;

VoteConfig DecodeVoteConfig(std::span<const uint8_t>) { return {}; }
void EncodeVoteConfig(const VoteConfig&, std::span<uint8_t>) {}
bool LoadVoteConfig() { return false; }
