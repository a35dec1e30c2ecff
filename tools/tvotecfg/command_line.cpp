#include "tools/tvotecfg/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/files/dos_file.h"
#include "tools/tvotecfg/host_files.h"

int UsageError(std::string_view command, std::string_view message) {
  std::cerr << "tvotecfg " << command << ": " << message << "\n"
            << "Try 'tvotecfg " << command << " --help'.\n";
  return kExitUsage;
}

int Failure(std::string_view command, std::string_view message) {
  std::cerr << "tvotecfg " << command << ": " << message << "\n";
  return kExitFailure;
}

bool IsHelpWord(std::string_view word) { return word == "--help" || word == "-h"; }

bool AsksForHelp(Words args) { return std::ranges::any_of(args, IsHelpWord); }

DirAndWords SplitDirOption(Words args) {
  DirAndWords result;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "-d" && args[i] != "--dir") {
      result.words.push_back(args[i]);
    } else if (i + 1 == args.size()) {
      result.error = "option " + args[i] + " needs a directory";
    } else {
      result.dir = args[++i];
    }
  }
  return result;
}

bool EnterDirectory(std::string_view command, const std::string& dir) {
  if (chdir(dir.c_str()) == 0) return true;
  Failure(command, "cannot enter " + dir + ": " + ErrnoText());
  return false;
}

bool DoorFileReadable(std::string_view command, std::string_view dosName) {
  std::string path;
  if (ResolveDosPath(dosName, path) != kDosOk) return true;  // missing: each command says so
  const std::string why = UnreadableReason(path);
  if (why.empty()) return true;
  Failure(command, std::string(dosName) + " (" + AbsolutePath(path) + ") " + why);
  return false;
}

std::string ErrnoText() { return std::strerror(errno); }
