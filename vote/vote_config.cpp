#include "vote/vote_config.h"

#include <array>

#include "platform/dos_file.h"
#include "vote/record_bytes.h"

VoteConfig Config;

namespace {

namespace Off = VoteConfigOffset;

}  // namespace

VoteConfig DecodeVoteConfig(std::span<const uint8_t> record) {
  VoteConfig config;
  config.NewUserLevel = GetInt16(record, Off::kNewUserLevel);
  config.YesVotesNeeded = GetInt16(record, Off::kYesVotesNeeded);
  config.NoVotesNeeded = GetInt16(record, Off::kNoVotesNeeded);
  config.SysopLevel = GetInt16(record, Off::kSysopLevel);
  config.AllowAnswers = record[Off::kAllowAnswers] != 0;
  config.AllowComments = record[Off::kAllowComments] != 0;
  config.ValidationNote = GetText(record, Off::kValidationNote, kMaxTextLength);
  config.ProfileLetter = static_cast<char>(record[Off::kProfileLetter]);
  return config;
}

void EncodeVoteConfig(const VoteConfig& config, std::span<uint8_t> record) {
  PutInt16(record, Off::kNewUserLevel, config.NewUserLevel);
  PutInt16(record, Off::kYesVotesNeeded, config.YesVotesNeeded);
  PutInt16(record, Off::kNoVotesNeeded, config.NoVotesNeeded);
  PutInt16(record, Off::kSysopLevel, config.SysopLevel);
  record[Off::kAllowAnswers] = config.AllowAnswers ? 1 : 0;
  record[Off::kAllowComments] = config.AllowComments ? 1 : 0;
  PutText(record, Off::kValidationNote, config.ValidationNote, kMaxTextLength);
  record[Off::kProfileLetter] = static_cast<uint8_t>(config.ProfileLetter);
}

bool LoadVoteConfig(int* openError) {
  RecordFile file;
  const int error = OpenRecordFile(file, kConfigFileName, kVoteConfigSize);
  if (openError != nullptr) *openError = error;
  if (error != kDosOk) return false;
  std::array<uint8_t, kVoteConfigSize> record{};
  ReadRecord(file, 0, record);
  Config = DecodeVoteConfig(record);
  CloseRecordFile(file);
  return true;
}
