/*
 * Answers whether a DOS wildcard pattern has a match, and reads or changes the current directory.
 * FileExists splits its argument into directory and pattern, has ResolveDosPath turn the directory
 * into a host path, then tests the entries until one matches. The directory calls return DOS error
 * numbers, while FileExists folds every failure into false.
 */
#include <cerrno>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/files/dos_file.h"
#include "util/text_helpers.h"

namespace {

constexpr std::size_t kMaxPatternLength = 79;

// DOS wildcards without regard to case: ? is any one character, * any run of characters, and
// a pattern ending in .* also takes a name without an extension, so *.* takes every name.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
  // The pattern is first tried without its last two characters: README.* takes README through this
  // call, and *.* becomes *. Each call is two characters shorter, so the recursion ends.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      MatchesPattern(pattern.substr(0, pattern.size() - 2), name)) {
    return true;
  }
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starAt = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      starName = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || UpperChar(pattern[p]) == UpperChar(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      // A mismatch goes back to the latest star and lets it take one more character. With A*C and
      // ABCC, the star first takes B, then BC, and the last C matches.
      p = starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool FileExists(std::string_view dosPattern) {
  dosPattern = dosPattern.substr(0, kMaxPatternLength);
  std::size_t nameStart = dosPattern.size();
  while (nameStart > 0 && !IsDosSeparator(dosPattern[nameStart - 1])) --nameStart;
  // A drive without a separator still counts as the directory part: C:*.TXT splits into C: and
  // *.TXT.
  if (nameStart == 0 && dosPattern.size() >= 2 && dosPattern[1] == ':') nameStart = 2;
  std::string_view pattern = dosPattern.substr(nameStart);
  // A name that ends in a separator or is only a drive has nothing to match.
  if (pattern.empty()) return false;

  std::string hostDir;
  if (ResolveDosPath(dosPattern.substr(0, nameStart), hostDir) != kDosOk) return false;
  DIR* stream = opendir(hostDir.c_str());
  if (stream == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(stream)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (MatchesPattern(pattern, name)) {
      found = true;
      break;
    }
  }
  closedir(stream);
  return found;
}

int GetCurrentDir(std::string& hostDir) {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means only that the buffer is too small, so it is doubled and the call repeated;
    // other errors leave hostDir empty.
    if (errno != ERANGE) {
      hostDir.clear();
      return DosErrorFromErrno(errno, false);
    }
    buffer.resize(buffer.size() * 2);
  }
  hostDir = buffer.data();
  return kDosOk;
}

int ChangeDir(std::string_view dosDir) {
  if (dosDir.empty()) return kDosOk;
  std::string hostDir;
  // A directory that is not there is a path not found, wherever the lookup stopped.
  if (ResolveDosPath(dosDir, hostDir) != kDosOk) return kDosPathNotFound;
  if (chdir(hostDir.c_str()) == 0) return kDosOk;
  // The shared mapping would call ENOENT a missing file, so it is caught first.
  return errno == ENOENT ? kDosPathNotFound : DosErrorFromErrno(errno, false);
}
