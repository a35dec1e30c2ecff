#pragma once
// The Renegade BBS's own files: RENEGADE.DAT (paths and validation profiles), USERS.DAT
// (1567-byte user records), USERS.IDX (45-byte index records). The door changes only the bytes
// listed here and writes every other byte back as it read it. ValidateUser and DeleteUser each
// hold an exclusive lock on the file they change for its read-modify-write.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/limited_text.h"
#include "vote/vote_config.h"

// The files, looked up as DOS names.
constexpr std::string_view kBbsConfigFileName = "RENEGADE.DAT";
constexpr std::string_view kUsersFileName = "USERS.DAT";
constexpr std::string_view kIndexFileName = "USERS.IDX";

constexpr std::size_t kBbsConfigSize = 8461;
constexpr std::size_t kBbsUserSize = 1567;
constexpr std::size_t kUserIndexSize = 45;
constexpr std::size_t kValidationProfileSize = 55;
constexpr int kProfileCount = 26;  // one per letter A to Z
constexpr std::size_t kDataPathLength = 40;  // the field before AnswerPath holds 41 bytes
constexpr std::size_t kAnswerPathKept = 30;

namespace BbsConfigOffset {
constexpr std::size_t kDataPath = 0;
constexpr std::size_t kAnswerPath = 41;
constexpr std::size_t kProfiles = 7031;
}  // namespace BbsConfigOffset

namespace ProfileOffset {
constexpr std::size_t kLevel451 = 26;
constexpr std::size_t kLevel452 = 27;
constexpr std::size_t kLetterFlags = 28;
constexpr std::size_t kAccessFlags = 32;
constexpr std::size_t kAdjust421 = 35;
constexpr std::size_t kAdjust1551 = 37;
constexpr std::size_t kValue1559 = 41;
constexpr std::size_t kByte1563 = 43;
constexpr std::size_t kText352 = 46;
}  // namespace ProfileOffset

namespace UserOffset {
constexpr std::size_t kName = 0;
constexpr std::size_t kNote = 316;
constexpr std::size_t kText352 = 352;
constexpr std::size_t kAccessFlags = 370;
constexpr std::size_t kStatusFlags = 373;
constexpr std::size_t kLetterFlags = 375;
constexpr std::size_t kValue421 = 421;
constexpr std::size_t kLevel451 = 451;
constexpr std::size_t kLevel452 = 452;
constexpr std::size_t kValue1551 = 1551;
constexpr std::size_t kValue1559 = 1559;
constexpr std::size_t kByte1563 = 1563;
}  // namespace UserOffset

constexpr uint8_t kUserDeletedBit = 0x02;  // in the byte at UserOffset::kStatusFlags
constexpr std::size_t kIndexDeletedOffset = 40;

// A validation profile; the meaning of each value is the BBS's, the door copies or adds it.
struct ValidationProfile {
  uint8_t Level451 = 0;                   // copied to user offset 451
  uint8_t Level452 = 0;                   // copied to user offset 452
  std::array<uint8_t, 4> LetterFlags{};   // copied to user offsets 375-378
  std::array<uint8_t, 3> AccessFlags{};   // copied to user offsets 370-372
  int16_t Adjust421 = 0;                  // added to the 16-bit value at user offset 421
  int32_t Adjust1551 = 0;                 // added to the 32-bit value at user offset 1551
  uint16_t Value1559 = 0;                 // stored, widened to 32 bits, at user offset 1559
  uint8_t Byte1563 = 0;                   // copied to user offset 1563
  LimitedText<8> Text352;                 // copied to the text at user offset 352
};

struct BbsConfig {
  LimitedText<kDataPathLength> DataPath;    // directory of USERS.DAT and USERS.IDX, ends with a backslash
  LimitedText<255> AnswerPath;  // directory of NEWUSER.ASW
  std::array<ValidationProfile, kProfileCount> Profiles{};  // [0] is letter A
};

// `bytes` holds at least the record or profile size.
BbsConfig DecodeBbsConfig(std::span<const uint8_t> bytes);
void EncodeBbsConfig(const BbsConfig& config, std::span<uint8_t> bytes);
ValidationProfile DecodeValidationProfile(std::span<const uint8_t> bytes);
void EncodeValidationProfile(const ValidationProfile& profile, std::span<uint8_t> bytes);

// What LocateCaller takes from RENEGADE.DAT and keeps for the run.
struct BbsSettings {
  LimitedText<kDataPathLength> DataPath;
  LimitedText<kAnswerPathKept> AnswerPath;
  ValidationProfile Profile;  // the one ProfileLetter chooses
};
extern BbsSettings Bbs;

// The door refuses to start with a letter outside A to Z.
bool ProfileLetterValid(const VoteConfig& config);

// Edits of one record's bytes, touching only the listed bytes.
std::string UserRecordName(std::span<const uint8_t> user);
void ApplyValidation(std::span<uint8_t> user, const ValidationProfile& profile,
                     std::string_view note);
void MarkUserDeleted(std::span<uint8_t> user);
void MarkIndexDeleted(std::span<uint8_t> indexRecord);

// Reads RENEGADE.DAT into Bbs and finds the caller in USERS.DAT (CallerNumber). A caller not
// found (a match in record 0 included) sees prompt line 1 and the run ends with exit code 0.
void LocateCaller();
// Applies ValidationNote and Bbs.Profile to user `user` (a number below 1 changes nothing).
void ValidateUser(int16_t user);
// Marks user `user` deleted in USERS.DAT and in its two USERS.IDX records 2u - 1 and 2u
// (a number below 1 changes nothing).
void DeleteUser(int16_t user);
