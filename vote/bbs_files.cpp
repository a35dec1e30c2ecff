#include "vote/bbs_files.h"

BbsSettings Bbs;

BbsConfig DecodeBbsConfig(std::span<const uint8_t>) { return {}; }
void EncodeBbsConfig(const BbsConfig&, std::span<uint8_t>) {}
ValidationProfile DecodeValidationProfile(std::span<const uint8_t>) { return {}; }
void EncodeValidationProfile(const ValidationProfile&, std::span<uint8_t>) {}
bool ProfileLetterValid(const VoteConfig&) { return true; }
std::string UserRecordName(std::span<const uint8_t>) { return {}; }
void ApplyValidation(std::span<uint8_t>, const ValidationProfile&, std::string_view) {}
void MarkUserDeleted(std::span<uint8_t>) {}
void MarkIndexDeleted(std::span<uint8_t>) {}
void LocateCaller() {}
void ValidateUser(int16_t) {}
void DeleteUser(int16_t) {}
