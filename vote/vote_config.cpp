/*
 * Converts between the 342-byte configuration record and a VoteConfig. Loading from disk runs
 * through ReadVoteConfigRecord, which fetches raw bytes, and then DecodeVoteConfig;
 * VoteConfigFromBytes decodes bytes already in memory. Encoding touches the known fields alone, so
 * a write back should start from the bytes that were read.
 */
#include "vote/vote_config.h"

#include "platform/files/dos_file.h"

namespace {

namespace F = VoteConfigField;

}  // namespace

VoteConfig DecodeVoteConfig(std::span<const uint8_t> record) {
  VoteConfig config;
  config.NewUserLevel = GetField(record, F::kNewUserLevel);
  config.YesVotesNeeded = GetField(record, F::kYesVotesNeeded);
  config.NoVotesNeeded = GetField(record, F::kNoVotesNeeded);
  config.SysopLevel = GetField(record, F::kSysopLevel);
  config.AllowAnswers = GetField(record, F::kAllowAnswers);
  config.AllowComments = GetField(record, F::kAllowComments);
  config.ValidationNote = GetField(record, F::kValidationNote);
  config.ProfileLetter = GetField(record, F::kProfileLetter);
  return config;
}

void EncodeVoteConfig(const VoteConfig& config, std::span<uint8_t> record) {
  PutField(record, F::kNewUserLevel, config.NewUserLevel);
  PutField(record, F::kYesVotesNeeded, config.YesVotesNeeded);
  PutField(record, F::kNoVotesNeeded, config.NoVotesNeeded);
  PutField(record, F::kSysopLevel, config.SysopLevel);
  PutField(record, F::kAllowAnswers, config.AllowAnswers);
  PutField(record, F::kAllowComments, config.AllowComments);
  PutField(record, F::kValidationNote, config.ValidationNote);
  PutField(record, F::kProfileLetter, config.ProfileLetter);
}

std::optional<VoteConfig> VoteConfigFromBytes(std::span<const uint8_t> file) {
  // 341 bytes give nothing; from 342 on, the first 342 are decoded and the rest ignored.
  if (file.size() < kVoteConfigSize) return std::nullopt;
  return DecodeVoteConfig(file.first(kVoteConfigSize));
}

VoteConfigRecord ReadVoteConfigRecord(RecordFile& file) {
  VoteConfigRecord read;
  read.opened = OpenRecordFile(file, kConfigFileName, kVoteConfigSize);
  // shortFile is still false here, so it means something only once the open has succeeded; Read()
  // checks both.
  if (!read.opened.Ok()) return read;
  read.shortFile = RecordCount(file) < 1;
  if (!read.shortFile) ReadRecord(file, 0, read.bytes);
  return read;
}

std::optional<VoteConfig> LoadVoteConfig(int* openError) {
  RecordFile file;
  const VoteConfigRecord read = ReadVoteConfigRecord(file);
  // Stored before the early return, so the caller learns why the open failed.
  if (openError != nullptr) *openError = read.opened.dosError;
  if (!read.opened.Ok()) return std::nullopt;
  // As a read past the end of the file.
  if (read.shortFile) FatalFileError(kConfigFileName, kDosDiskRead);
  return DecodeVoteConfig(read.bytes);
}
