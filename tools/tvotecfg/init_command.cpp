/*
 * Lays out a door directory: the default files first, then an empty queue. RunInit parses the
 * words, creates and enters the directory, and hands over to WriteDoorFiles, which resolves bare
 * file names and so works on whatever directory is current. WriteOne and CreateQueue each add to
 * one shared DoorFilesWritten; a failure is reported and clears its ok flag, but the remaining
 * files are still tried. RunInit then lists what was written or kept and turns the flag into the
 * exit status.
 */
#include "tools/tvotecfg/init_command.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/files/dos_file.h"
#include "tools/tvotecfg/command_line.h"
#include "tools/tvotecfg/default_files.h"
#include "tools/tvotecfg/host_files.h"
#include "util/text_helpers.h"
#include "vote/vote_queue.h"

namespace {

constexpr char kHelp[] =
    "Usage: tvotecfg init [-d DIR | DIR] [--force]\n"
    "Writes a fresh set of door files into DIR (default: the current directory),\n"
    "creating DIR when it is missing: TVOTE.DAT, TSTRING.TXT, TOPMENU.ANS,\n"
    "NUVMENU.ANS, NUVINFO.ANS, ADDEDNUV.ANS, NUV3.ANS, VOTEWEL1.ANS, and an empty\n"
    "TNUV.DAT when there is no queue yet.\n"
    "Existing files are kept unless --force is given; the queue is never replaced,\n"
    "not even by a door creating it at the same moment.\n";

// False, with a message, when what stands under a door file's name cannot be the file: kept,
// it would fail the door, and replaced it cannot be (a directory) or would wait (a FIFO).
bool UsableOrReplaceable(std::string_view command, std::string_view name, const std::string& hostPath,
                         bool replacing) {
  const std::string why = UnreadableReason(hostPath);
  // With `replacing`, a regular file that cannot be read still passes, because its content is
  // about to be overwritten; the write itself then decides. Without it the file would be kept as
  // it is, so it has to be readable.
  if (why.empty() || (replacing && IsRegularFile(hostPath))) return true;
  Failure(command, std::string(name) + " (" + AbsolutePath(hostPath) + ") " + why +
                       ": the door cannot use it; move it away and run this command again");
  return false;
}

void WriteOne(std::string_view command, const DoorFile& file, bool force,
              DoorFilesWritten& result) {
  std::string hostPath;
  const int found = ResolveDosPath(file.name, hostPath);
  // The order of these cases matters: an existing name is checked for usability first, then kept
  // unless forced, and a lookup error other than "not found" is reported. What reaches the write
  // is thus either an absent file or, with `force`, one that may be replaced.
  if (found == kDosOk && !UsableOrReplaceable(command, file.name, hostPath, force)) {
    result.ok = false;
  } else if (found == kDosOk && !force) {
    result.kept.push_back(hostPath);
  } else if (found != kDosOk && found != kDosFileNotFound) {
    Failure(command, "cannot place " + file.name + ": " + std::string(DosErrorText(found)));
    result.ok = false;
  } else if (!WriteWholeFile(hostPath, file.bytes)) {
    Failure(command, "cannot write " + hostPath + ": " + ErrnoText());
    result.ok = false;
  } else {
    result.written.push_back(hostPath);
  }
}

// A door may create the queue and append its first new user at any moment, so the queue is
// only ever created where nothing of its name exists, never written over.
void CreateQueue(std::string_view command, DoorFilesWritten& result) {
  std::string hostPath;
  const int found = ResolveDosPath(kQueueFileName, hostPath);
  if (found == kDosOk && !UsableOrReplaceable(command, kQueueFileName, hostPath, false)) {
    result.ok = false;
  } else if (found == kDosOk) {
    result.kept.push_back(hostPath);
  } else if (found != kDosFileNotFound) {
    Failure(command, "cannot place " + std::string(kQueueFileName) + ": " + std::string(DosErrorText(found)));
    result.ok = false;
  } else if (CreateNewFile(hostPath)) {
    result.written.push_back(hostPath);
  } else if (errno == EEXIST) {
    // Something took the name between the lookup above and the exclusive create. That counts as an
    // existing queue, not as a failure.
    result.kept.push_back(hostPath);
  } else {
    Failure(command, "cannot create " + hostPath + ": " + ErrnoText());
    result.ok = false;
  }
}

}  // namespace

DoorFilesWritten WriteDoorFiles(std::string_view command, bool force) {
  DoorFilesWritten result;
  for (const DoorFile& file : DefaultDoorFiles()) WriteOne(command, file, force, result);
  // Replacing the queue would throw votes away, so --force leaves it alone.
  CreateQueue(command, result);
  return result;
}

namespace {

int RunInit(const CommandArgs& parsed) {
  bool force = false;
  std::string dir = parsed.dir;
  // A directory given with -d already fills the one place allowed, so "-d A B" raises the count to
  // 2 at B and is refused, while a lone "B" raises it to 1 and is taken.
  int positional = parsed.dirGiven ? 1 : 0;
  for (const std::string& word : parsed.words) {
    if (word == "--force" || word == "-f") {
      force = true;
    } else if (word.starts_with("-")) {
      return UsageError("init", "unknown option '" + word + "'");
    } else if (++positional > 1) {
      return UsageError("init", "only one directory may be given");
    } else {
      dir = word;
    }
  }
  std::error_code error;
  // Asked before MakeDirectories, since afterwards the directory exists either way and the
  // "Created" line could not be decided.
  const bool existed = std::filesystem::exists(dir, error);
  if (!MakeDirectories(dir)) return Failure("init", "cannot create directory " + dir);
  if (!existed) std::cout << "Created directory " << dir << "\n";
  if (!EnterDirectory("init", dir)) return kExitFailure;
  const DoorFilesWritten result = WriteDoorFiles("init", force);
  std::string where;
  if (GetCurrentDir(where) == kDosOk) std::cout << "Door files in " << where << ":\n";
  for (const std::string& path : result.written) std::cout << "  wrote " << path << "\n";
  for (const std::string& path : result.kept) {
    // The name is compared in upper case because the host file may be spelled in another case,
    // such as tnuv.dat.
    const bool isQueue = UpperText(std::filesystem::path(path).filename().string()) == kQueueFileName;
    std::cout << "  kept  " << path
              << (isQueue ? " (the queue is never replaced)\n" : " (exists; --force replaces it)\n");
  }
  return result.ok ? kExitOk : kExitFailure;
}

}  // namespace

const Command kInitCommand{"init", "write a fresh set of door files", kHelp, true, RunInit};
