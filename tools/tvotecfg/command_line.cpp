/*
 * Takes a subcommand from its raw words to its exit code: a help word is answered first, then the
 * directory option is split off, then the command's own function runs. The message helpers return
 * the exit code that belongs to their message, so a caller can report and leave in one return
 * statement.
 */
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

namespace {

// "-d DIR" taken out of `args` into `into`; a usage error in words, or "".
std::string SplitDirOption(Words args, CommandArgs& into) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "-d" && args[i] != "--dir") {
      // Other words keep their order: "-d X yes-votes" gives dir X and the single word yes-votes.
      into.words.push_back(args[i]);
    } else if (i + 1 == args.size()) {
      return "option " + args[i] + " needs a directory";
    } else {
      // The increment steps over the directory so that it is not taken for a word. When the option
      // is repeated, the last directory wins.
      into.dir = args[++i];
      into.dirGiven = true;
    }
  }
  return "";
}

}  // namespace

int RunCommand(const Command& command, Words args) {
  // Help wins wherever it stands, even straight after -d, and nothing is run.
  if (std::ranges::any_of(args, IsHelpWord)) {
    std::cout << command.help;
    return kExitOk;
  }
  CommandArgs split;
  // A command without the option gets "-d" as an ordinary word and has to judge it itself.
  if (!command.dirOption) {
    split.words.assign(args.begin(), args.end());
  } else if (const std::string error = SplitDirOption(args, split); !error.empty()) {
    return UsageError(command.name, error);
  }
  return command.run(split);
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
