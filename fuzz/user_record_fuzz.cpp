// USERS.DAT and USERS.IDX records: the name reads from any bytes, and validating or deleting
// changes only the bytes the door owns in the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "vote/bbs_files.h"
#include "vote/vote_config.h"

namespace {

// The bytes validation may change: name text at 352, note text at 316 and the profile fields.
bool ValidationMayChange(std::size_t offset) {
  if (offset >= UserOffset::kNote && offset < UserOffset::kNote + kValidationNoteUsed + 1)
    return true;
  if (offset >= UserOffset::kText352 && offset < UserOffset::kText352 + 9) return true;
  if (offset >= UserOffset::kAccessFlags && offset < UserOffset::kAccessFlags + 3) return true;
  if (offset >= UserOffset::kLetterFlags && offset < UserOffset::kLetterFlags + 4) return true;
  if (offset >= UserOffset::kValue421 && offset < UserOffset::kValue421 + 2) return true;
  if (offset == UserOffset::kLevel451 || offset == UserOffset::kLevel452) return true;
  if (offset >= UserOffset::kValue1551 && offset < UserOffset::kValue1551 + 4) return true;
  if (offset >= UserOffset::kValue1559 && offset < UserOffset::kValue1559 + 4) return true;
  return offset == UserOffset::kByte1563;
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
    if (deleted[offset] != user[offset] && offset != UserOffset::kStatusFlags) std::abort();

  std::vector<uint8_t> index(user.begin(), user.begin() + kUserIndexSize);
  std::vector<uint8_t> indexDeleted = index;
  MarkIndexDeleted(indexDeleted);
  for (std::size_t offset = 0; offset < kUserIndexSize; ++offset)
    if (indexDeleted[offset] != index[offset] && offset != kIndexDeletedOffset) std::abort();
  return 0;
}
