#include "vote/bbs_files.h"

#include <algorithm>
#include <vector>

#include "door/comm/exit_path.h"
#include "door/session/door_session.h"
#include "platform/dos_file.h"
#include "platform/halt.h"
#include "util/text_helpers.h"
#include "vote/prompts.h"
#include "vote/record_bytes.h"
#include "vote/run_state.h"

BbsSettings Bbs;

namespace {

constexpr std::size_t kProfileTextLength = 8;
constexpr std::size_t kUserNoteLength = 35;
constexpr int kNotFoundLine = 1;

using RecordBytes = std::vector<uint8_t>;

// Users read with one call while the caller is looked for.
constexpr int32_t kUsersPerRead = 64;

std::span<const uint8_t> ProfileBytes(std::span<const uint8_t> config, int index) {
  return config.subspan(BbsConfigOffset::kProfiles + kValidationProfileSize * index,
                        kValidationProfileSize);
}

// Opens a BBS user file in the data directory; one that cannot be opened is fatal.
void OpenUserFile(RecordFile& file, std::string_view name, std::size_t recordSize) {
  std::string path = Bbs.DataPath.str() + std::string(name);
  int error = OpenRecordFile(file, path, recordSize);
  if (error != kDosOk) FatalFileError(path, error);
}

// One record read, changed and written back under the file's lock.
template <typename Change>
void ChangeRecord(RecordFile& file, int32_t record, Change change) {
  RecordBytes bytes(file.recordSize);
  ReadRecord(file, record, bytes);
  change(std::span<uint8_t>(bytes));
  WriteRecord(file, record, bytes);
}

}  // namespace

ValidationProfile DecodeValidationProfile(std::span<const uint8_t> bytes) {
  namespace Off = ProfileOffset;
  ValidationProfile profile;
  profile.Level451 = bytes[Off::kLevel451];
  profile.Level452 = bytes[Off::kLevel452];
  std::copy_n(bytes.begin() + Off::kLetterFlags, profile.LetterFlags.size(),
              profile.LetterFlags.begin());
  std::copy_n(bytes.begin() + Off::kAccessFlags, profile.AccessFlags.size(),
              profile.AccessFlags.begin());
  profile.Adjust421 = GetInt16(bytes, Off::kAdjust421);
  profile.Adjust1551 = GetInt32(bytes, Off::kAdjust1551);
  profile.Value1559 = GetUint16(bytes, Off::kValue1559);
  profile.Byte1563 = bytes[Off::kByte1563];
  profile.Text352 = GetText(bytes, Off::kText352, kProfileTextLength);
  return profile;
}

void EncodeValidationProfile(const ValidationProfile& profile, std::span<uint8_t> bytes) {
  namespace Off = ProfileOffset;
  bytes[Off::kLevel451] = profile.Level451;
  bytes[Off::kLevel452] = profile.Level452;
  std::copy(profile.LetterFlags.begin(), profile.LetterFlags.end(),
            bytes.begin() + Off::kLetterFlags);
  std::copy(profile.AccessFlags.begin(), profile.AccessFlags.end(),
            bytes.begin() + Off::kAccessFlags);
  PutInt16(bytes, Off::kAdjust421, profile.Adjust421);
  PutInt32(bytes, Off::kAdjust1551, profile.Adjust1551);
  PutUint16(bytes, Off::kValue1559, profile.Value1559);
  bytes[Off::kByte1563] = profile.Byte1563;
  PutText(bytes, Off::kText352, profile.Text352, kProfileTextLength);
}

BbsConfig DecodeBbsConfig(std::span<const uint8_t> bytes) {
  BbsConfig config;
  config.DataPath = GetText(bytes, BbsConfigOffset::kDataPath, kDataPathLength);
  config.AnswerPath = GetText(bytes, BbsConfigOffset::kAnswerPath, kMaxTextLength);
  for (int i = 0; i < kProfileCount; ++i) {
    config.Profiles[i] = DecodeValidationProfile(ProfileBytes(bytes, i));
  }
  return config;
}

void EncodeBbsConfig(const BbsConfig& config, std::span<uint8_t> bytes) {
  PutText(bytes, BbsConfigOffset::kDataPath, config.DataPath, kDataPathLength);
  PutText(bytes, BbsConfigOffset::kAnswerPath, config.AnswerPath, kMaxTextLength);
  for (int i = 0; i < kProfileCount; ++i) {
    EncodeValidationProfile(config.Profiles[i],
                            bytes.subspan(BbsConfigOffset::kProfiles + kValidationProfileSize * i,
                                          kValidationProfileSize));
  }
}

bool ProfileLetterValid(const VoteConfig& config) {
  return config.ProfileLetter >= 'A' && config.ProfileLetter <= 'Z';
}

std::string UserRecordName(std::span<const uint8_t> user) {
  return GetText(user, UserOffset::kName, kMaxTextLength);
}

void ApplyValidation(std::span<uint8_t> user, const ValidationProfile& profile,
                     std::string_view note) {
  namespace Off = UserOffset;
  user[Off::kLevel451] = profile.Level451;
  user[Off::kLevel452] = profile.Level452;
  std::copy(profile.LetterFlags.begin(), profile.LetterFlags.end(),
            user.begin() + Off::kLetterFlags);
  std::copy(profile.AccessFlags.begin(), profile.AccessFlags.end(),
            user.begin() + Off::kAccessFlags);
  // The additions wrap around within their width, as the BBS's own arithmetic does.
  PutUint16(user, Off::kValue421,
            static_cast<uint16_t>(GetUint16(user, Off::kValue421) +
                                  static_cast<uint16_t>(profile.Adjust421)));
  PutUint32(user, Off::kValue1551,
            GetUint32(user, Off::kValue1551) + static_cast<uint32_t>(profile.Adjust1551));
  PutUint32(user, Off::kValue1559, profile.Value1559);
  user[Off::kByte1563] = profile.Byte1563;
  PutText(user, Off::kText352, profile.Text352, kProfileTextLength);
  PutText(user, Off::kNote, note, kUserNoteLength);
}

void MarkUserDeleted(std::span<uint8_t> user) { user[UserOffset::kStatusFlags] |= kUserDeletedBit; }

void MarkIndexDeleted(std::span<uint8_t> indexRecord) { indexRecord[kIndexDeletedOffset] = 1; }

void LocateCaller() {
  {
    RecordFile file;
    int error = OpenRecordFile(file, kBbsConfigFileName, kBbsConfigSize);
    if (error != kDosOk) FatalFileError(kBbsConfigFileName, error);
    RecordBytes bytes(kBbsConfigSize);
    ReadRecord(file, 0, bytes);
    BbsConfig config = DecodeBbsConfig(bytes);
    // An invalid letter is refused at start-up; no profile is taken for it here.
    Bbs.Profile = ProfileLetterValid(Config) ? config.Profiles[Config.ProfileLetter - 'A']
                                             : ValidationProfile{};
    Bbs.AnswerPath = config.AnswerPath.str();
    Bbs.DataPath = config.DataPath.str();
  }

  const std::string key = UpperText(Session.UserName.str());
  CallerNumber = 0;
  RecordFile users;
  OpenUserFile(users, kUsersFileName, kBbsUserSize);
  // CallerNumber is 16-bit: records beyond its range cannot be a caller.
  const int32_t count = std::min<int32_t>(RecordCount(users), INT16_MAX + 1);
  // A run of records is read at a time, so a large user base is scanned at the disk's speed.
  int32_t match = -1;
  RecordBytes block(kBbsUserSize * kUsersPerRead);
  for (int32_t first = 0; first < count && match < 0; first += kUsersPerRead) {
    const int32_t inBlock = std::min<int32_t>(kUsersPerRead, count - first);
    ReadRecord(users, first, std::span(block).first(kBbsUserSize * inBlock));
    for (int32_t k = 0; k < inBlock && match < 0; ++k) {
      if (UpperText(UserRecordName(std::span(block).subspan(kBbsUserSize * k, kBbsUserSize))) ==
          key) {
        match = first + k;
      }
    }
  }
  if (match > 0) CallerNumber = static_cast<int16_t>(match);
  // Record 0 is no caller: a match there counts as not found, as does no match.
  if (CallerNumber == 0) {
    ShowPromptLine(kNotFoundLine);
    ReportTermination(static_cast<uint8_t>(TerminationReason::Normal));
    DoorShutdown();
    Halt(0);
  }
  CloseRecordFile(users);
}

void ValidateUser(int16_t user) {
  if (user < 1) return;
  RecordFile users;
  OpenUserFile(users, kUsersFileName, kBbsUserSize);
  RecordFileLock lock(users);
  const std::string note = CutText(Config.ValidationNote.str(), kValidationNoteUsed);
  ChangeRecord(users, user, [&](std::span<uint8_t> bytes) {
    ApplyValidation(bytes, Bbs.Profile, note);
  });
}

void DeleteUser(int16_t user) {
  if (user < 1) return;
  {
    RecordFile users;
    OpenUserFile(users, kUsersFileName, kBbsUserSize);
    RecordFileLock lock(users);
    ChangeRecord(users, user, MarkUserDeleted);
  }
  RecordFile index;
  OpenUserFile(index, kIndexFileName, kUserIndexSize);
  RecordFileLock lock(index);
  const int32_t first = 2 * static_cast<int32_t>(user) - 1;
  ChangeRecord(index, first, MarkIndexDeleted);
  ChangeRecord(index, first + 1, MarkIndexDeleted);
}
