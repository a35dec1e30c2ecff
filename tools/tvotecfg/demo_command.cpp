// demo: a demo BBS laid out in a directory, and the door run there in a local session.

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/files/dos_file.h"
#include "tools/tvotecfg/command_line.h"
#include "tools/tvotecfg/demo_bbs.h"
#include "tools/tvotecfg/door_binary.h"
#include "tools/tvotecfg/host_files.h"

namespace {

// The names and levels given here repeat DemoCallerFor and have to follow a change there.
constexpr char kHelp[] =
    "Usage: tvotecfg demo [DIR] [--as voter|newuser|sysop] [--no-run]\n"
    "Lays out a demo BBS in DIR (default: a fresh directory under /tmp): the door\n"
    "files, RENEGADE.DAT, DATA/USERS.DAT, DATA/USERS.IDX, MISC/NEWUSER.ASW, three\n"
    "queued new users with votes and comments, and a DORINFO1.DEF; then runs the\n"
    "door there in a local session on this terminal.\n"
    "A DIR that already holds a RENEGADE.DAT keeps its BBS (so votes from earlier runs\n"
    "stay); only DORINFO1.DEF is written for the chosen caller.\n"
    "  --as voter     Vera Voter, level 50, who has not voted yet (the default)\n"
    "  --as newuser   Nadia Novak, level 10, not yet in the queue\n"
    "  --as sysop     Sam Sysop, level 255, with queue maintenance (parameter *)\n"
    "  --no-run       only lay the BBS out\n";

// An empty dir means that none was given: RunDemo uses this both to refuse a second directory and
// to decide whether to make a fresh one.
struct DemoOptions {
  std::string dir;
  DemoRole role = DemoRole::Voter;
  bool run = true;
};

// Leaves role as it was when the word is unknown.
bool ParseRole(const std::string& word, DemoRole& role) {
  if (word == "voter") role = DemoRole::Voter;
  else if (word == "newuser") role = DemoRole::NewUser;
  else if (word == "sysop") role = DemoRole::Sysop;
  else return false;
  return true;
}

// mkdtemp replaces the six X in place, so it needs a writable string, which then holds the name of
// the new directory. An empty result means failure, with errno still telling why.
std::string FreshDirectory() {
  std::string pattern = "/tmp/tvote-demo-XXXXXX";
  return mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

int RunDemo(const CommandArgs& parsed) {
  const Words args(parsed.words);
  DemoOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--no-run") {
      options.run = false;
    } else if (word == "--as" || word.starts_with("--as=")) {
      // The role is either the next word or the text after the equals sign: "--as=sysop" without
      // its first 5 characters is "sysop". An "--as" at the very end gives an empty role, which
      // ParseRole refuses.
      std::string role = word == "--as" ? (i + 1 < args.size() ? args[++i] : "") : word.substr(5);
      if (!ParseRole(role, options.role)) {
        return UsageError("demo", "--as takes voter, newuser or sysop");
      }
    } else if (word.starts_with("-")) {
      return UsageError("demo", "unknown option '" + word + "'");
    } else if (!options.dir.empty()) {
      return UsageError("demo", "only one directory may be given");
    } else {
      options.dir = word;
    }
  }
  if (options.dir.empty()) options.dir = FreshDirectory();
  if (options.dir.empty()) return Failure("demo", "cannot create a directory under /tmp: " + ErrnoText());

  const std::string door = DoorBinaryPath();
  // Asked before any BBS file is written, so a door that has not been built ends the command
  // early. With --no-run the door may be absent.
  if (options.run && access(door.c_str(), X_OK) != 0) {
    return Failure("demo", "the door program " + door + " is not there; build it first (make)");
  }
  std::string dir;
  if (!MakeDirectories(options.dir)) return Failure("demo", "cannot create directory " + options.dir);
  // The name is read back after entering the directory, because the word the user typed may be
  // relative to the directory just left. The messages and RunDoorIn use the name read back.
  if (!EnterDirectory("demo", options.dir) || GetCurrentDir(dir) != kDosOk) return kExitFailure;
  // Has to be asked before LayOutDemoBbs, which writes this very file. An existing BBS keeps its
  // votes and gets only a new drop file.
  const bool existing = FileExists("RENEGADE.DAT");
  if (!existing && !LayOutDemoBbs("demo")) return kExitFailure;
  if (!WriteDemoDorinfo("demo", options.role)) return kExitFailure;

  const DemoCaller caller = DemoCallerFor(options.role);
  std::cout << (existing ? "Demo BBS kept in " : "Demo BBS laid out in ") << dir << "\n";
  if (!options.run) {
    // The star is printed in quotes, or the shell would replace it with the file names of the
    // directory when the line is pasted.
    std::cout << "Run the door there: cd " << dir << " && " << door
              << (options.role == DemoRole::Sysop ? " '*'" : "") << "\n";
    return kExitOk;
  }
  std::cout << "Starting the door as " << caller.firstName << " " << caller.lastName
            << " (level " << caller.security << ")...\n";
  // The door writes to the same terminal from another process, so text still in the buffer could
  // otherwise appear after the door's own.
  std::cout.flush();
  std::vector<std::string> doorArgs;
  if (options.role == DemoRole::Sysop) doorArgs.push_back("*");
  const int code = RunDoorIn(door, dir, doorArgs);
  // Negative means that no child process could be made. A door that was found but could not be
  // executed shows up as exit code 127 below.
  if (code < 0) return Failure("demo", "cannot start " + door + ": " + ErrnoText());
  const std::string tool = ToolBinaryPath();
  std::cout << "\nThe door ended with exit code " << code << ". The demo BBS stays in " << dir
            << ";\ntry '" << tool << " demo " << dir << " --as newuser' or '--as sysop', and\n"
            << "'" << tool << " queue -d " << dir << " list' to see the votes.\n";
  return kExitOk;
}

}  // namespace

const Command kDemoCommand{"demo", "lay out a demo BBS and run the door in it", kHelp, false, RunDemo};
