// USERS.DAT and USERS.IDX records: the name reads from any bytes, and validating or deleting
// changes only the bytes the door owns in the record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "vote/bbs_files.h"
#include "vote/vote_config.h"

namespace {

// The bytes validation may change: the note, the start menu and the profile's fields.
bool ValidationMayChange(std::size_t offset) {
  namespace F = UserField;
  for (const FieldSpec& field : std::to_array<FieldSpec>(
           {F::kNote, F::kStartMenu, F::kAcFlags, F::kArFlags, F::kFilePoints,
            F::kSecurityLevel, F::kDownloadSecurityLevel, F::kCredit, F::kExpiration, F::kExpireTo})) {
    if (field.Covers(offset)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<uint8_t> profileBytes = input.ConsumeBytes<uint8_t>(kValidationProfileSize);
  profileBytes.resize(kValidationProfileSize);
  const ValidationProfile profile = DecodeValidationProfile(profileBytes);
  const std::string note = input.ConsumeRandomLengthString(300);
  std::vector<uint8_t> user = input.ConsumeRemainingBytes<uint8_t>();
  user.resize(kBbsUserSize);

  (void)UserRecordName(user);
  std::vector<uint8_t> validated = user;
  ApplyValidation(validated, profile, note);
  for (std::size_t offset = 0; offset < kBbsUserSize; ++offset)
    if (validated[offset] != user[offset] && !ValidationMayChange(offset)) std::abort();

  std::vector<uint8_t> deleted = user;
  MarkUserDeleted(deleted);
  for (std::size_t offset = 0; offset < kBbsUserSize; ++offset)
    if (deleted[offset] != user[offset] && offset != UserField::kStatusFlags.offset) std::abort();

  std::vector<uint8_t> index(user.begin(), user.begin() + kUserIndexSize);
  std::vector<uint8_t> indexDeleted = index;
  MarkIndexDeleted(indexDeleted);
  for (std::size_t offset = 0; offset < kUserIndexSize; ++offset)
    if (indexDeleted[offset] != index[offset] && offset != UserIndexField::kDeleted.offset) std::abort();
  return 0;
}
