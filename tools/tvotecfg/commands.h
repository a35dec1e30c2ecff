#pragma once
// The subcommands of tvotecfg, one record each. The dispatcher answers --help with the help
// text and takes -d DIR out for the commands that have it; `run` gets the rest and returns the
// exit code: 0 success, 1 failure, 2 usage error.

#include <span>
#include <string>
#include <string_view>
#include <vector>

using Words = std::span<const std::string>;

// A command's words, with its -d DIR (default ".") taken out when the command has the option.
struct CommandArgs {
  std::string dir = ".";
  bool dirGiven = false;
  std::vector<std::string> words;
};

struct Command {
  std::string_view name;
  std::string_view summary;  // a line for the usage text
  std::string_view help;     // what --help prints
  bool dirOption = false;    // takes -d DIR / --dir DIR
  int (*run)(const CommandArgs& args) = nullptr;
};

extern const Command kInitCommand;
extern const Command kShowCommand;
extern const Command kSetCommand;
extern const Command kQueueCommand;
extern const Command kLogCommand;
extern const Command kCheckCommand;
extern const Command kDropfileCommand;
extern const Command kDemoCommand;
extern const Command kPreviewCommand;

// The command's answer to its words: help, a usage error, or its run.
int RunCommand(const Command& command, Words args);
