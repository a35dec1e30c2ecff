#pragma once
// TVOTE.DAT: the door's one configuration record.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "util/limited_text.h"

// The file, looked up as a DOS name.
constexpr std::string_view kConfigFileName = "TVOTE.DAT";

constexpr std::size_t kVoteConfigSize = 342;
// Only this much of ValidationNote goes into a validated user's record.
constexpr std::size_t kValidationNoteUsed = 35;

namespace VoteConfigOffset {
constexpr std::size_t kNewUserLevel = 0;
constexpr std::size_t kYesVotesNeeded = 2;
constexpr std::size_t kNoVotesNeeded = 4;
constexpr std::size_t kSysopLevel = 10;
constexpr std::size_t kAllowAnswers = 12;
constexpr std::size_t kAllowComments = 13;
constexpr std::size_t kValidationNote = 21;
constexpr std::size_t kProfileLetter = 312;
}  // namespace VoteConfigOffset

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

extern VoteConfig Config;

// `record` holds at least kVoteConfigSize bytes.
VoteConfig DecodeVoteConfig(std::span<const uint8_t> record);
// Writes the fields into `record`; every other byte (and what follows the note) is kept.
void EncodeVoteConfig(const VoteConfig& config, std::span<uint8_t> record);

// Reads record 0 of TVOTE.DAT into Config. False when the file cannot be opened for reading
// and writing (a read-only file counts as absent; `openError`, when given, then says why); a
// file shorter than a record is fatal.
bool LoadVoteConfig(int* openError = nullptr);
