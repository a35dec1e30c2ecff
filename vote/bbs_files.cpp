/*
 * Finds the caller in the BBS's user file and carries a vote's outcome into that file, by
 * validating a user or marking one deleted. The configuration record comes first: it gives the
 * data directory in which the user files are opened, and the profile that the vote configuration's
 * letter picks. Decoding, encoding and field changes work on plain byte spans and touch no file,
 * while the functions that open files wrap them. Changes to a user or index record are made under
 * that file's lock, from the read to the write.
 */
#include "vote/bbs_files.h"

#include <algorithm>
#include <vector>

#include "door/session/wait_polls.h"
#include "platform/files/dos_file.h"
#include "util/text_helpers.h"

namespace {

using RecordBytes = std::vector<uint8_t>;

// Users read with one call while the caller is looked for.
constexpr int32_t kUsersPerRead = 64;

// Opens a BBS user file in the data directory; one that cannot be opened is fatal.
void OpenUserFile(RecordFile& file, const BbsSettings& bbs, std::string_view name,
                  std::size_t recordSize) {
  std::string path = bbs.DataPath.str() + std::string(name);
  const DosResult error = OpenRecordFile(file, path, recordSize);
  if (!error.Ok()) FatalFileError(path, error);
}

// One record read, changed and written back under the file's lock.
template <typename Change>
void ChangeRecord(RecordFile& file, int32_t record, Change change) {
  // The whole record is read and written back, so bytes that `change` leaves alone keep their
  // values. The caller must already hold the lock, or a write by another node between the two
  // calls would be lost.
  RecordBytes bytes(file.recordSize);
  ReadRecord(file, record, bytes);
  change(std::span<uint8_t>(bytes));
  WriteRecord(file, record, bytes);
}

}  // namespace

ValidationProfile DecodeValidationProfile(std::span<const uint8_t> bytes) {
  namespace F = ProfileField;
  ValidationProfile profile;
  profile.SecurityLevel = GetField(bytes, F::kSecurityLevel);
  profile.DownloadSecurityLevel = GetField(bytes, F::kDownloadSecurityLevel);
  std::ranges::copy(GetField(bytes, F::kArFlags), profile.ArFlags.begin());
  std::ranges::copy(GetField(bytes, F::kAcFlags), profile.AcFlags.begin());
  profile.FilePoints = GetField(bytes, F::kFilePoints);
  profile.Credit = GetField(bytes, F::kCredit);
  profile.Expiration = GetField(bytes, F::kExpiration);
  profile.ExpireTo = GetField(bytes, F::kExpireTo);
  profile.StartMenu = GetField(bytes, F::kStartMenu);
  return profile;
}

void EncodeValidationProfile(const ValidationProfile& profile, std::span<uint8_t> bytes) {
  namespace F = ProfileField;
  PutField(bytes, F::kSecurityLevel, profile.SecurityLevel);
  PutField(bytes, F::kDownloadSecurityLevel, profile.DownloadSecurityLevel);
  PutField(bytes, F::kArFlags, profile.ArFlags);
  PutField(bytes, F::kAcFlags, profile.AcFlags);
  PutField(bytes, F::kFilePoints, profile.FilePoints);
  PutField(bytes, F::kCredit, profile.Credit);
  PutField(bytes, F::kExpiration, profile.Expiration);
  PutField(bytes, F::kExpireTo, profile.ExpireTo);
  PutField(bytes, F::kStartMenu, profile.StartMenu);
}

BbsConfig DecodeBbsConfig(std::span<const uint8_t> bytes) {
  namespace F = BbsConfigField;
  BbsConfig config;
  config.DataPath = GetField(bytes, F::kDataPath);
  config.AnswerPath = GetField(bytes, F::kAnswerPath);
  // Each profile is decoded from its own slice of the configuration record, so entry 0 belongs to
  // letter A and entry 25 to Z.
  for (std::size_t i = 0; i < F::kProfiles.count; ++i) {
    config.Profiles[i] = DecodeValidationProfile(GetField(bytes, F::kProfiles, i));
  }
  return config;
}

void EncodeBbsConfig(const BbsConfig& config, std::span<uint8_t> bytes) {
  namespace F = BbsConfigField;
  PutField(bytes, F::kDataPath, config.DataPath);
  PutField(bytes, F::kAnswerPath, config.AnswerPath);
  for (std::size_t i = 0; i < F::kProfiles.count; ++i) {
    EncodeValidationProfile(config.Profiles[i], FieldBytes(bytes, F::kProfiles, i));
  }
}

// Capitals only: 'c' is invalid, as no upper-casing is done here.
bool ProfileLetterValid(const VoteConfig& config) {
  return config.ProfileLetter >= 'A' && config.ProfileLetter <= 'Z';
}

std::string UserRecordName(std::span<const uint8_t> user) {
  return GetField(user, UserField::kName);
}

// Levels, flags, expiry, menu and note replace what the user had, while file points and credit are
// added to it. Applying a profile twice therefore adds its points and credit twice, unless the
// caller resets them first.
void ApplyValidation(std::span<uint8_t> user, const ValidationProfile& profile,
                     std::string_view note) {
  namespace F = UserField;
  PutField(user, F::kSecurityLevel, profile.SecurityLevel);
  PutField(user, F::kDownloadSecurityLevel, profile.DownloadSecurityLevel);
  PutField(user, F::kArFlags, profile.ArFlags);
  PutField(user, F::kAcFlags, profile.AcFlags);
  // The additions wrap around within their width, as the BBS's own arithmetic does.
  PutField(user, F::kFilePoints,
           static_cast<int16_t>(static_cast<uint16_t>(GetField(user, F::kFilePoints)) +
                                static_cast<uint16_t>(profile.FilePoints)));
  PutField(user, F::kCredit,
           static_cast<int32_t>(static_cast<uint32_t>(GetField(user, F::kCredit)) +
                                static_cast<uint32_t>(profile.Credit)));
  // The braces widen the value to the 32 bits stored here, and would not compile for a type that
  // could lose part of it.
  PutField(user, F::kExpiration, uint32_t{profile.Expiration});
  PutField(user, F::kExpireTo, profile.ExpireTo);
  PutField(user, F::kStartMenu, profile.StartMenu);
  PutField(user, F::kNote, note);
}

AddedFields ReadAddedFields(std::span<const uint8_t> user) {
  return {GetField(user, UserField::kFilePoints), GetField(user, UserField::kCredit)};
}

void MarkUserDeleted(std::span<uint8_t> user) {
  // Setting the bit with OR keeps the other status flags, and marking a deleted user again changes
  // nothing.
  PutField(user, UserField::kStatusFlags,
           static_cast<uint16_t>(GetField(user, UserField::kStatusFlags) | kUserDeletedBit));
}

void MarkIndexDeleted(std::span<uint8_t> indexRecord) {
  PutField(indexRecord, UserIndexField::kDeleted, true);
}

BbsConfig ReadBbsConfig() {
  RecordFile file;
  const DosResult error = OpenRecordFile(file, kBbsConfigFileName, kBbsConfigSize);
  // Opened without the data directory in front, since that path is known only once this record is
  // decoded.
  if (!error.Ok()) FatalFileError(kBbsConfigFileName, error);
  RecordBytes bytes(kBbsConfigSize);
  ReadRecord(file, 0, bytes);
  return DecodeBbsConfig(bytes);
}

BbsSettings DeriveBbsSettings(const BbsConfig& config, const VoteConfig& voteConfig) {
  BbsSettings bbs;
  // An invalid letter is refused at start-up; no profile is taken for it here.
  bbs.Profile = ProfileLetterValid(voteConfig)
                    ? config.Profiles[static_cast<std::size_t>(voteConfig.ProfileLetter - 'A')]
                    : ValidationProfile{};
  bbs.AnswerPath = config.AnswerPath.str();
  bbs.DataPath = config.DataPath.str();
  return bbs;
}

BbsSettings ReadBbsSettings(const VoteConfig& voteConfig) {
  return DeriveBbsSettings(ReadBbsConfig(), voteConfig);
}

// Both names go through UpperText, which changes a to z only, so case is ignored for those letters
// and other bytes must match exactly. The lowest matching record decides.
std::optional<int16_t> FindCaller(const BbsSettings& bbs, std::string_view userName) {
  const std::string key = UpperText(userName);
  RecordFile users;
  OpenUserFile(users, bbs, kUsersFileName, kBbsUserSize);
  // A caller's number is 16-bit: records beyond its range cannot be a caller.
  const int32_t count = std::min<int32_t>(RecordCount(users), INT16_MAX + 1);
  // A run of records is read at a time, so a large user base is scanned at the disk's speed.
  RecordBytes block(kBbsUserSize * kUsersPerRead);
  for (int32_t first = 0; first < count; first += kUsersPerRead) {
    // The last run may be shorter: 150 records are read as 64, 64 and 22, and the rest of the
    // block keeps stale bytes that the inner loop does not reach.
    const int32_t inBlock = std::min<int32_t>(kUsersPerRead, count - first);
    ReadRecord(users, first, std::span(block).first(kBbsUserSize * inBlock));
    for (int32_t k = 0; k < inBlock; ++k) {
      if (UpperText(UserRecordName(std::span(block).subspan(kBbsUserSize * k, kBbsUserSize))) !=
          key) {
        continue;
      }
      // Record 0 is no caller: the first match there counts as not found, as does no match.
      if (first + k == 0) return std::nullopt;
      return static_cast<int16_t>(first + k);
    }
  }
  return std::nullopt;
}

std::optional<LocatedCaller> LocateCaller(const VoteConfig& config, std::string_view userName) {
  LocatedCaller located;
  // The settings must come first, because FindCaller opens the user file in the directory they
  // name.
  located.Bbs = ReadBbsSettings(config);
  const std::optional<int16_t> number = FindCaller(located.Bbs, userName);
  if (!number) return std::nullopt;
  located.CallerNumber = *number;
  return located;
}

void ValidateUser(const BbsSettings& bbs, const VoteConfig& config, int16_t user) {
  // This base returns the stored amounts unchanged, so the profile's points and credit are added
  // to what the user has now.
  ValidateUser(bbs, config, user, [](const AddedFields& read) { return read; });
}

void ValidateUser(const BbsSettings& bbs, const VoteConfig& config, int16_t user,
                  const ValidationBase& base) {
  // Record 0 is no caller and negative numbers are no records, so nothing is opened for them.
  if (user < 1) return;
  RecordFile users;
  OpenUserFile(users, bbs, kUsersFileName, kBbsUserSize);
  RecordFileLock lock(users, PollWhileLockWaits);
  const std::string note = CutText(config.ValidationNote.str(), kValidationNoteUsed);
  ChangeRecord(users, user, [&](std::span<uint8_t> bytes) {
    // The base sees the amounts read under the lock and says what to add to. With 150 points
    // stored, a base of 100 and a profile of 50, the user ends at 150 rather than 200. Both fields
    // must be put back before ApplyValidation, which reads them from the record.
    const AddedFields from = base(ReadAddedFields(bytes));
    PutField(bytes, UserField::kFilePoints, from.FilePoints);
    PutField(bytes, UserField::kCredit, from.Credit);
    ApplyValidation(bytes, bbs.Profile, note);
  });
}

void DeleteUser(const BbsSettings& bbs, int16_t user) {
  if (user < 1) return;
  {
    RecordFile users;
    OpenUserFile(users, bbs, kUsersFileName, kBbsUserSize);
    RecordFileLock lock(users, PollWhileLockWaits);
    ChangeRecord(users, user, MarkUserDeleted);
  }
  RecordFile index;
  OpenUserFile(index, bbs, kIndexFileName, kUserIndexSize);
  RecordFileLock lock(index, PollWhileLockWaits);
  // The user's two index records lie side by side, and both are marked under one lock.
  const int32_t first = FirstIndexRecord(user);
  ChangeRecord(index, first, MarkIndexDeleted);
  ChangeRecord(index, first + 1, MarkIndexDeleted);
}
