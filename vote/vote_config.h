#pragma once
// TVOTE.DAT: the door's one configuration record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/files/dos_file.h"
#include "util/limited_text.h"
#include "vote/record_layout.h"

// The file, looked up as a DOS name.
constexpr std::string_view kConfigFileName = "TVOTE.DAT";

constexpr std::size_t kVoteConfigSize = 342;
// Only this much of ValidationNote goes into a validated user's record.
constexpr std::size_t kValidationNoteUsed = 35;

// The fields the door reads; the bytes between them are the file's own and are kept.
namespace VoteConfigField {
inline constexpr Int16Field kNewUserLevel{"NewUserLevel", 0};
inline constexpr Int16Field kYesVotesNeeded{"YesVotesNeeded", 2};
inline constexpr Int16Field kNoVotesNeeded{"NoVotesNeeded", 4};
inline constexpr Int16Field kSysopLevel{"SysopLevel", 10};
inline constexpr FlagField kAllowAnswers{"AllowAnswers", 12};
inline constexpr FlagField kAllowComments{"AllowComments", 13};
inline constexpr TextField kValidationNote{"ValidationNote", 21, kMaxTextLength};
inline constexpr CharField kProfileLetter{"ProfileLetter", 312};
}  // namespace VoteConfigField

inline constexpr auto kVoteConfigLayout = std::to_array<FieldSpec>({
    VoteConfigField::kNewUserLevel, VoteConfigField::kYesVotesNeeded,
    VoteConfigField::kNoVotesNeeded, VoteConfigField::kSysopLevel, VoteConfigField::kAllowAnswers,
    VoteConfigField::kAllowComments, VoteConfigField::kValidationNote,
    VoteConfigField::kProfileLetter,
});
static_assert(LayoutIsOrdered(kVoteConfigLayout));
static_assert(LayoutEnd(kVoteConfigLayout) <= kVoteConfigSize);

struct VoteConfig {
  int16_t NewUserLevel = 0;    // at most this level: a new user
  int16_t YesVotesNeeded = 0;  // yes votes equal to this: validated
  int16_t NoVotesNeeded = 0;   // no votes equal to this: deleted
  int16_t SysopLevel = 0;      // at least this level: may maintain the queue
  bool AllowAnswers = false;
  bool AllowComments = false;
  LimitedText<255> ValidationNote;
  char ProfileLetter = 'A';  // the BBS validation profile, 'A' to 'Z'
};

// `record` holds at least kVoteConfigSize bytes.
VoteConfig DecodeVoteConfig(std::span<const uint8_t> record);
// Writes the fields into `record`; every other byte (and what follows the note) is kept.
void EncodeVoteConfig(const VoteConfig& config, std::span<uint8_t> record);

// The configuration in a whole file's bytes; nothing when they are shorter than its record.
std::optional<VoteConfig> VoteConfigFromBytes(std::span<const uint8_t> file);

// Record 0 of TVOTE.DAT, read from the file opened read/write.
struct VoteConfigRecord {
  DosResult opened;        // the open's outcome
  bool shortFile = false;  // opened, but shorter than its record: nothing read
  std::array<uint8_t, kVoteConfigSize> bytes{};
  bool Read() const { return opened.Ok() && !shortFile; }
};
// Opens TVOTE.DAT read/write as `file` (left open for a write back) and reads record 0; a read
// error is fatal, nothing else is.
VoteConfigRecord ReadVoteConfigRecord(RecordFile& file);

// Record 0 of TVOTE.DAT. Nothing when the file cannot be opened for reading and writing (a
// read-only file counts as absent; `openError`, when given, then says why); a file shorter
// than a record is fatal.
std::optional<VoteConfig> LoadVoteConfig(int* openError = nullptr);
