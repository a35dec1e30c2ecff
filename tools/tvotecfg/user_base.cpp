/*
 * Finds and reads the BBS's user files by way of RENEGADE.DAT and gathers what went wrong as
 * sentences instead of failing. ReadUserBase decodes the configuration record, resolves the paths
 * it gives and loads the whole records of USERS.DAT and USERS.IDX; NEWUSER.ASW is only located.
 * Each step adds to one list of problems, in order, and LoadUserBase relies on that order to say
 * why USERS.DAT is unread. UserName and UserLabel then look names up in the loaded records without
 * touching the disk.
 */
#include "tools/tvotecfg/user_base.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/files/dos_file.h"
#include "tools/tvotecfg/host_files.h"
#include "util/showable_text.h"
#include "util/text_helpers.h"
#include "vote/answers.h"
#include "vote/bbs_files.h"

namespace {


// The setting that maps the drive letter `dosPath` begins with, when none does; "" otherwise.
std::string UnmappedDriveSetting(const std::string& dosPath) {
  if (dosPath.size() < 2 || dosPath[1] != ':') return "";
  const std::string setting = "DOOR_DRIVE_" + std::string(1, UpperChar(dosPath[0]));
  const char* mapped = std::getenv(setting.c_str());
  // A variable that is set but empty counts as not mapped.
  return mapped == nullptr || *mapped == '\0' ? setting : "";
}

// Resolves the DOS path as the door does; the problem in words when it cannot be found.
std::string ResolveOrDescribe(const std::string& dosPath, std::string_view what,
                              std::vector<std::string>& problems) {
  std::string host;
  const int found = ResolveDosPath(dosPath, host);
  const std::string setting = UnmappedDriveSetting(dosPath);
  // Tested before the general case because an unmapped drive also shows up as a path that was not
  // found, and naming the setting tells the sysop what to do about it.
  if (found == kDosPathNotFound && !setting.empty()) {
    problems.push_back(std::string(what) + " \"" + dosPath + "\" cannot be resolved: drive " +
                       dosPath.substr(0, 2) + " is not mapped (set " + setting +
                       " to the host directory that stands for " + dosPath.substr(0, 2) + "\\)");
    return "";
  }
  if (found == kDosPathNotFound) {
    problems.push_back(std::string(what) + " \"" + dosPath +
                       "\" does not lead to a directory (a missing directory must be created)");
    return "";
  }
  // Here the directory exists and only the file is missing, so the problem is noted but the host
  // path is still returned for the caller to use.
  if (found == kDosFileNotFound) {
    problems.push_back(dosPath + " is missing (looked for " + host + ")");
  }
  return host;
}

// The whole records of a user file that exists; a file that cannot be read is a problem.
bool ReadRecords(const std::string& path, std::string_view name, std::size_t size,
                 std::vector<std::vector<uint8_t>>& records, std::vector<std::string>& problems) {
  // lstat looks at the entry itself, so a link that leads nowhere counts as present and goes on to
  // the read, which reports why it failed. An entry that is not there at all was already reported
  // when its path was resolved.
  struct stat entry {};
  if (path.empty() || lstat(path.c_str(), &entry) != 0) return false;  // missing: said already
  std::string why;
  const std::optional<std::string> bytes = ReadWholeFile(path, &why);
  if (!bytes) {
    problems.push_back(std::string(name) + " (" + AbsolutePath(path) + ") cannot be read: " + why);
    return false;
  }
  // Stops before a part-record: with records of 100 bytes, a file of 250 gives two, and the last
  // 50 bytes are left out without a problem being noted.
  for (std::size_t at = 0; at + size <= bytes->size(); at += size) {
    records.emplace_back(bytes->begin() + static_cast<std::ptrdiff_t>(at),
                         bytes->begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  return true;
}

// Everything but why USERS.DAT is unread: the files in the order the door needs them.
UserBase ReadUserBase() {
  UserBase base;
  std::string configPath;
  if (ResolveDosPath(kBbsConfigFileName, configPath) != kDosOk) {
    base.problems.push_back(std::string(kBbsConfigFileName) +
                            " is missing from the door directory (copy or link the BBS's one)");
    return base;
  }
  std::string why;
  const std::optional<std::string> bytes = ReadWholeFile(configPath, &why);
  if (!bytes) {
    base.problems.push_back(std::string(kBbsConfigFileName) + " (" + AbsolutePath(configPath) +
                            ") cannot be read: " + why);
    return base;
  }
  // A longer file is accepted, since only the first record is read from it.
  if (bytes->size() < kBbsConfigSize) {
    base.problems.push_back(std::string(kBbsConfigFileName) + " is shorter than its " +
                            std::to_string(kBbsConfigSize) + "-byte record");
    return base;
  }
  const std::span<const uint8_t> record(reinterpret_cast<const uint8_t*>(bytes->data()),
                                        kBbsConfigSize);
  base.config = DecodeBbsConfig(record);
  const std::string dataPath = base.config->DataPath.str();
  // The answer path is cut to kAnswerPathKept characters before the file name is added, so a
  // longer setting leads to the shortened directory.
  const std::string answerPath = base.config->AnswerPath.str().substr(0, kAnswerPathKept);
  // The file name is appended directly, so DataPath must bring its own trailing backslash.
  // USERS.DAT is resolved and read before the other two files so that its problem comes ahead of
  // theirs in the list.
  base.usersPath = ResolveOrDescribe(dataPath + std::string(kUsersFileName), "DataPath", base.problems);
  base.usersRead = ReadRecords(base.usersPath, kUsersFileName, kBbsUserSize, base.users, base.problems);
  base.indexPath = ResolveOrDescribe(dataPath + std::string(kIndexFileName), "DataPath", base.problems);
  base.answersPath = ResolveOrDescribe(answerPath + std::string(kAnswerFileName), "AnswerPath", base.problems);
  base.indexRead = ReadRecords(base.indexPath, kIndexFileName, kUserIndexSize, base.index, base.problems);
  return base;
}

}  // namespace

UserBase LoadUserBase() {
  UserBase base = ReadUserBase();
  // RENEGADE.DAT and USERS.DAT are read first, so the first problem is what kept USERS.DAT out.
  if (!base.usersRead && !base.problems.empty()) base.usersUnread = base.problems.front();
  return base;
}

std::optional<std::string> UserName(const UserBase& base, int user) {
  // Record 0 passes when the file holds it, so callers that want real users only must refuse it
  // themselves. The lower bound also keeps a negative number from turning into a huge index in the
  // cast below.
  if (user < 0 || user >= static_cast<int>(base.users.size())) return std::nullopt;
  return UserRecordName(base.users[static_cast<std::size_t>(user)]);
}

std::string UserLabel(const UserBase& base, int user) {
  const std::optional<std::string> name = UserName(base, user);
  const std::string number = "#" + std::to_string(user);
  // The name is passed through ShowableText because it comes straight from the file and may hold
  // control characters.
  return name ? ShowableText(*name) + " (" + number + ")" : number;
}
