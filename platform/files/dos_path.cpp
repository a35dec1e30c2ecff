/*
 * Translates DOS paths to host paths by walking them one component at a time, so that names
 * spelled in another case are still found on a case-sensitive file system. ResolveDosPath starts
 * from a drive's directory, the root or the current directory and extends the path with the entry
 * found at each step. DosLookupDirectory uses it to name a directory in error reports. An empty
 * path stands for the current directory throughout the walk. Drive mappings are read from the
 * environment at each call.
 */
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include "platform/files/dos_file.h"
#include "util/text_helpers.h"

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

// An empty directory adds no slash, so relative paths stay relative, and the root is not given a
// second slash.
std::string JoinPath(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string path = dir;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

// lstat does not follow the last link, so a symbolic link whose target is missing still counts as
// an entry.
bool EntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entry of `dir` that matches `name` without regard to case; of several, the lowest in byte
// order, so that the choice does not depend on the directory's order.
bool FindEntryIgnoringCase(const std::string& dir, std::string_view name, std::string& found) {
  DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
  if (stream == nullptr) return false;
  bool any = false;
  while (dirent* entry = readdir(stream)) {
    std::string_view entryName = entry->d_name;
    if (!SameIgnoringCase(entryName, name)) continue;
    // With Vote.dat and vote.dat both present, VOTE.DAT finds Vote.dat, because V sorts before v.
    if (!any || entryName < found) found = entryName;
    any = true;
  }
  closedir(stream);
  return any;
}

}  // namespace

int ResolveDosPath(std::string_view dosPath, std::string& hostPath) {
  std::string path;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    std::string variable = "DOOR_DRIVE_";
    variable += UpperChar(dosPath[0]);
    const char* drive = std::getenv(variable.c_str());
    // A drive set to an empty string counts as unmapped; otherwise the walk would start in the
    // current directory.
    if (drive == nullptr || *drive == '\0') {
      hostPath.clear();
      return kDosPathNotFound;
    }
    // Each drive has one directory here, so C:NAME and C:\NAME are the same file.
    path = drive;
    dosPath.remove_prefix(2);
  } else if (!dosPath.empty() && IsDosSeparator(dosPath[0])) {
    path = "/";
  }

  std::size_t start = 0;
  while (start <= dosPath.size()) {
    std::size_t end = start;
    while (end < dosPath.size() && !IsDosSeparator(dosPath[end])) ++end;
    std::string_view component = dosPath.substr(start, end - start);
    bool last = dosPath.find_first_not_of("\\/", end) == std::string_view::npos;
    start = end + 1;
    // Doubled, leading and trailing separators give empty components, which are skipped: A\\B is
    // the same as A\B.
    if (component.empty()) continue;

    std::string exact = JoinPath(path, component);
    std::string found;
    if (EntryExists(exact)) {
      path = exact;
    } else if (FindEntryIgnoringCase(path, component, found)) {
      path = JoinPath(path, found);
    } else {
      hostPath = exact;
      // File not found promises that the parent is a directory, so the name could be created
      // there. In A\B\C with B missing, the walk stops at B with path not found, and hostPath ends
      // at B.
      return last && IsDirectory(path) ? kDosFileNotFound : kDosPathNotFound;
    }
  }
  hostPath = path.empty() ? "." : path;
  // Only a drive's own directory is taken unchecked above.
  return EntryExists(hostPath) ? kDosOk : kDosPathNotFound;
}

std::string DosLookupDirectory(std::string_view dosPath) {
  std::size_t nameStart = dosPath.size();
  while (nameStart > 0 && !IsDosSeparator(dosPath[nameStart - 1])) --nameStart;
  // For C:NAME the directory part is C:, not the current directory.
  if (nameStart == 0 && dosPath.size() >= 2 && dosPath[1] == ':') nameStart = 2;
  std::string_view dirPart = dosPath.substr(0, nameStart);
  std::string hostDir = ".";
  if (!dirPart.empty() && ResolveDosPath(dirPart, hostDir) != kDosOk) {
    // A directory that is not there: named as it was given.
    hostDir = std::string(dirPart);
    for (char& c : hostDir) {
      if (c == '\\') c = '/';
    }
    while (hostDir.size() > 1 && hostDir.back() == '/') hostDir.pop_back();
  }
  // realpath fails when the directory does not exist; a relative name is then joined to the
  // current directory below, so with /srv current, DATA is reported as /srv/DATA.
  if (char* real = realpath(hostDir.c_str(), nullptr)) {
    hostDir = real;
    std::free(real);
    return hostDir;
  }
  if (!hostDir.empty() && hostDir[0] == '/') return hostDir;
  std::string current;
  GetCurrentDir(current);
  return JoinPath(current, hostDir);
}

bool IsReadOnlyFile(const std::string& hostPath) {
  // The mode bits are read directly: 0444 is read-only and 0644 is not. A missing file gives
  // false, so it can still be created.
  struct stat info;
  return stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}
