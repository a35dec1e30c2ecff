#pragma once
// The Renegade BBS's own files: RENEGADE.DAT (paths and validation profiles), USERS.DAT
// (1567-byte user records), USERS.IDX (45-byte index records). The door changes only the bytes
// listed here and writes every other byte back as it read it. ValidateUser and DeleteUser each
// hold an exclusive lock on the file they change for its read-modify-write.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/limited_text.h"
#include "vote/record_layout.h"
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
constexpr std::size_t kAnswerPathKept = 30;

// RENEGADE.DAT record 0: the two directories and the profiles, one per letter A to Z.
namespace BbsConfigField {
inline constexpr TextField kDataPath{"DataPath", 0, 40};
inline constexpr TextField kAnswerPath{"AnswerPath", 41, kMaxTextLength};
inline constexpr BytesField kProfiles{"Profiles", 7031, kValidationProfileSize, kProfileCount};
}  // namespace BbsConfigField

inline constexpr auto kBbsConfigLayout = std::to_array<FieldSpec>({
    BbsConfigField::kDataPath, BbsConfigField::kAnswerPath, BbsConfigField::kProfiles});
static_assert(LayoutIsOrdered(kBbsConfigLayout));
static_assert(LayoutEnd(kBbsConfigLayout) == kBbsConfigSize);

// A validation profile, its fields named as Renegade's are commonly documented (the door only
// copies or adds them, so a name is no more than a label); the door does not read the
// description (bytes 0 to 25) nor bytes 44 and 45.
namespace ProfileField {
inline constexpr ByteField kSecurityLevel{"SecurityLevel", 26};
inline constexpr ByteField kDownloadSecurityLevel{"DownloadSecurityLevel", 27};
inline constexpr BytesField kArFlags{"ArFlags", 28, 4};
inline constexpr BytesField kAcFlags{"AcFlags", 32, 3};
inline constexpr Int16Field kFilePoints{"FilePoints", 35};
inline constexpr Int32Field kCredit{"Credit", 37};
inline constexpr Uint16Field kExpiration{"Expiration", 41};
inline constexpr ByteField kExpireTo{"ExpireTo", 43};
inline constexpr TextField kStartMenu{"StartMenu", 46, 8};
}  // namespace ProfileField

inline constexpr auto kValidationProfileLayout = std::to_array<FieldSpec>({
    ProfileField::kSecurityLevel, ProfileField::kDownloadSecurityLevel, ProfileField::kArFlags,
    ProfileField::kAcFlags, ProfileField::kFilePoints, ProfileField::kCredit,
    ProfileField::kExpiration, ProfileField::kExpireTo, ProfileField::kStartMenu});
static_assert(LayoutIsOrdered(kValidationProfileLayout));
static_assert(LayoutEnd(kValidationProfileLayout) == kValidationProfileSize);

// The USERS.DAT fields the door reads or writes; every other byte is the BBS's.
namespace UserField {
// The BBS keeps at most 36 characters; the door reads what the length byte says, up to 255.
inline constexpr TextField kName{"Name", 0, kMaxTextLength};
inline constexpr TextField kNote{"Note", 316, 35};
inline constexpr TextField kStartMenu{"StartMenu", 352, 8};
inline constexpr BytesField kAcFlags{"AcFlags", 370, 3};
inline constexpr Uint16Field kStatusFlags{"StatusFlags", 373};
inline constexpr BytesField kArFlags{"ArFlags", 375, 4};
inline constexpr Int16Field kFilePoints{"FilePoints", 421};
inline constexpr ByteField kSecurityLevel{"SecurityLevel", 451};
inline constexpr ByteField kDownloadSecurityLevel{"DownloadSecurityLevel", 452};
inline constexpr Int32Field kCredit{"Credit", 1551};
inline constexpr Uint32Field kExpiration{"Expiration", 1559};
inline constexpr ByteField kExpireTo{"ExpireTo", 1563};
}  // namespace UserField

inline constexpr auto kBbsUserLayout = std::to_array<FieldSpec>({
    UserField::kName, UserField::kNote, UserField::kStartMenu, UserField::kAcFlags,
    UserField::kStatusFlags, UserField::kArFlags, UserField::kFilePoints,
    UserField::kSecurityLevel, UserField::kDownloadSecurityLevel, UserField::kCredit,
    UserField::kExpiration, UserField::kExpireTo});
static_assert(LayoutIsOrdered(kBbsUserLayout));
static_assert(LayoutEnd(kBbsUserLayout) <= kBbsUserSize);
// Validation copies these from the profile unchanged, so each holds what the profile's holds.
static_assert(UserField::kArFlags.width == ProfileField::kArFlags.width);
static_assert(UserField::kAcFlags.width == ProfileField::kAcFlags.width);
static_assert(UserField::kStartMenu.width == ProfileField::kStartMenu.width);

// In UserField::kStatusFlags, a set of 16 flags.
constexpr uint16_t kUserDeletedBit = 0x0002;

// USERS.IDX: the user's name (the demo BBS writes it) and the deleted flag the door sets.
namespace UserIndexField {
inline constexpr TextField kName{"Name", 0, 36};
inline constexpr FlagField kDeleted{"Deleted", 40};
}  // namespace UserIndexField

inline constexpr auto kUserIndexLayout =
    std::to_array<FieldSpec>({UserIndexField::kName, UserIndexField::kDeleted});
static_assert(LayoutIsOrdered(kUserIndexLayout));
static_assert(LayoutEnd(kUserIndexLayout) <= kUserIndexSize);

// User u's two USERS.IDX records are 2u - 1 and 2u; record 0 is no caller's.
constexpr int32_t FirstIndexRecord(int32_t user) { return 2 * user - 1; }
constexpr int32_t IndexRecordUser(int32_t record) { return (record + 1) / 2; }
// The records USERS.IDX holds at least when it has both of user u's.
constexpr int32_t IndexRecordsFor(int32_t user) { return FirstIndexRecord(user) + 2; }
static_assert(IndexRecordUser(FirstIndexRecord(7)) == 7 &&
              IndexRecordUser(FirstIndexRecord(7) + 1) == 7);

// A validation profile; the meaning of each value is the BBS's, the door copies or adds it.
struct ValidationProfile {
  uint8_t SecurityLevel = 0;
  uint8_t DownloadSecurityLevel = 0;
  std::array<uint8_t, ProfileField::kArFlags.width> ArFlags{};  // letters A to Z, bit 1 of [0] is A
  std::array<uint8_t, ProfileField::kAcFlags.width> AcFlags{};  // up to 24 flags, bit 0 of [0] first
  int16_t FilePoints = 0;  // added to the user's
  int32_t Credit = 0;      // added to the user's
  uint16_t Expiration = 0;  // stored, widened to 32 bits, as the user's
  uint8_t ExpireTo = 0;
  LimitedText<ProfileField::kStartMenu.MaxLength()> StartMenu;
};

struct BbsConfig {
  // Directory of USERS.DAT and USERS.IDX, ends with a backslash.
  LimitedText<BbsConfigField::kDataPath.MaxLength()> DataPath;
  LimitedText<BbsConfigField::kAnswerPath.MaxLength()> AnswerPath;  // directory of NEWUSER.ASW
  std::array<ValidationProfile, kProfileCount> Profiles{};  // [0] is letter A
};

// `bytes` holds at least the record or profile size.
BbsConfig DecodeBbsConfig(std::span<const uint8_t> bytes);
void EncodeBbsConfig(const BbsConfig& config, std::span<uint8_t> bytes);
ValidationProfile DecodeValidationProfile(std::span<const uint8_t> bytes);
void EncodeValidationProfile(const ValidationProfile& profile, std::span<uint8_t> bytes);

// What the run keeps of RENEGADE.DAT.
struct BbsSettings {
  LimitedText<BbsConfigField::kDataPath.MaxLength()> DataPath;
  LimitedText<kAnswerPathKept> AnswerPath;
  ValidationProfile Profile;  // the one ProfileLetter chooses
};

// The door refuses to start with a letter outside A to Z.
bool ProfileLetterValid(const VoteConfig& config);

// The user's values to which validation adds the profile's.
struct AddedFields {
  int16_t FilePoints = 0;
  int32_t Credit = 0;
};
AddedFields ReadAddedFields(std::span<const uint8_t> user);

// Edits of one record's bytes, touching only the listed bytes.
std::string UserRecordName(std::span<const uint8_t> user);
void ApplyValidation(std::span<uint8_t> user, const ValidationProfile& profile,
                     std::string_view note);
void MarkUserDeleted(std::span<uint8_t> user);
void MarkIndexDeleted(std::span<uint8_t> indexRecord);

// RENEGADE.DAT's record 0. A file that cannot be opened or read is fatal.
BbsConfig ReadBbsConfig();
// What a run keeps of `bbs`: its paths and the profile `config` chooses (none for a letter
// outside A to Z).
BbsSettings DeriveBbsSettings(const BbsConfig& bbs, const VoteConfig& config);
// ReadBbsConfig, then DeriveBbsSettings.
BbsSettings ReadBbsSettings(const VoteConfig& config);
// The first record of USERS.DAT in bbs.DataPath whose name is `userName` in any case, or
// nothing when there is none or that first match is record 0 (no caller). A file that cannot
// be opened is fatal.
std::optional<int16_t> FindCaller(const BbsSettings& bbs, std::string_view userName);

struct LocatedCaller {
  BbsSettings Bbs;
  int16_t CallerNumber = 0;  // from 1
};
// ReadBbsSettings, then FindCaller; nothing when the caller is not found.
std::optional<LocatedCaller> LocateCaller(const VoteConfig& config, std::string_view userName);

// Applies config.ValidationNote and bbs.Profile to user `user` (a number below 1 changes
// nothing).
void ValidateUser(const BbsSettings& bbs, const VoteConfig& config, int16_t user);
// The same, with the profile's additions made to the values `base` returns. `base` is handed
// the values as read, under the lock, before anything is written: a validation that may be on
// disk already is done again from the values the user had before it, and so only once.
using ValidationBase = std::function<AddedFields(const AddedFields& read)>;
void ValidateUser(const BbsSettings& bbs, const VoteConfig& config, int16_t user,
                  const ValidationBase& base);
// Marks user `user` deleted in USERS.DAT and in its two USERS.IDX records 2u - 1 and 2u
// (a number below 1 changes nothing).
void DeleteUser(const BbsSettings& bbs, int16_t user);
