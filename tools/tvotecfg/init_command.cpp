#include "tools/tvotecfg/init_command.h"

#include <iostream>
#include <string>

#include "platform/dos_file.h"
#include "tools/tvotecfg/command_line.h"
#include "tools/tvotecfg/default_files.h"
#include "tools/tvotecfg/host_files.h"

namespace {

constexpr char kQueueFile[] = "TNUV.DAT";

constexpr char kHelp[] =
    "Usage: tvotecfg init [DIR] [--force]\n"
    "Writes a fresh set of door files into DIR (default: the current directory):\n"
    "TVOTE.DAT, TSTRING.TXT, TOPMENU.ANS, NUVMENU.ANS, NUVINFO.ANS, ADDEDNUV.ANS,\n"
    "NUV3.ANS, VOTEWEL1.ANS, and an empty TNUV.DAT when there is no queue yet.\n"
    "Existing files are kept unless --force is given; the queue is never replaced.\n";

bool WriteOne(std::string_view command, const DoorFile& file, bool force) {
  std::string hostPath;
  const int found = ResolveDosPath(file.name, hostPath);
  if (found == kDosOk && !force) {
    std::cout << "kept    " << hostPath << " (exists; --force replaces it)\n";
    return true;
  }
  if (found != kDosOk && found != kDosFileNotFound) {
    Failure(command, "cannot place " + file.name + ": " + std::string(DosErrorText(found)));
    return false;
  }
  if (!WriteWholeFile(hostPath, file.bytes)) {
    Failure(command, "cannot write " + hostPath + ": " + ErrnoText());
    return false;
  }
  std::cout << "wrote   " << hostPath << "\n";
  return true;
}

}  // namespace

bool WriteDoorFiles(std::string_view command, bool force) {
  bool ok = true;
  for (const DoorFile& file : DefaultDoorFiles()) ok = WriteOne(command, file, force) && ok;
  // Replacing the queue would throw votes away, so --force leaves it alone.
  return WriteOne(command, DoorFile{kQueueFile, ""}, false) && ok;
}

int RunInit(Words args) {
  if (AsksForHelp(args)) {
    std::cout << kHelp;
    return kExitOk;
  }
  bool force = false;
  std::string dir = ".";
  int positional = 0;
  for (const std::string& word : args) {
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
  if (!MakeDirectories(dir)) return Failure("init", "cannot create directory " + dir);
  if (!EnterDirectory("init", dir)) return kExitFailure;
  return WriteDoorFiles("init", force) ? kExitOk : kExitFailure;
}
