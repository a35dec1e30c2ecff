// tvotecfg: installs, configures, tries and looks after the tvote door.

#include <array>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "door/session/kit_parts.h"
#include "door/session/wait_polls.h"
#include "platform/console/local_console.h"
#include "platform/line/fossil_driver.h"
#include "platform/run/halt.h"
#include "platform/run/handed_over.h"
#include "tools/tvotecfg/command_line.h"
#include "tools/tvotecfg/commands.h"
#include "util/version.h"

namespace {

const std::array kCommands{&kInitCommand,  &kShowCommand,     &kSetCommand,
                           &kQueueCommand, &kLogCommand,      &kCheckCommand,
                           &kDropfileCommand, &kDemoCommand, &kPreviewCommand};

void PrintUsage(std::ostream& out) {
  out << "Usage: tvotecfg COMMAND [ARGS...]\n"
         "The sysop's tool for the tvote new-user voting door.\n\n"
         "Commands:\n";
  for (const Command* command : kCommands) {
    out << "  " << command->name << std::string(10 - command->name.size(), ' ')
        << command->summary << "\n";
  }
  out << "\nRun 'tvotecfg COMMAND --help' for the options of one command, 'tvotecfg --version'\n"
         "for the release.\n";
}

int Dispatch(const std::vector<std::string>& words) {
  if (words.empty()) {
    PrintUsage(std::cerr);
    return kExitUsage;
  }
  if (IsHelpWord(words[0])) {
    PrintUsage(std::cout);
    return kExitOk;
  }
  if (words[0] == "--version") {
    std::cout << "tvotecfg (tvote) " << kTvoteVersion << "\n";
    return kExitOk;
  }
  for (const Command* command : kCommands) {
    if (words[0] == command->name) return RunCommand(*command, Words(words).subspan(1));
  }
  std::cerr << "tvotecfg: unknown command '" << words[0] << "'\n";
  PrintUsage(std::cerr);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output or error must not be taken by a door file that a report then hits.
  NoteHandedOver();
  const std::vector<std::string> words(argv + 1, argv + argc);
  int result = -1;
  // The door code the tool runs writes to the sysop's terminal as the door's own console, with
  // no caller's line; the commands that need one hand the kit their own.
  NoFossil noLine;
  const OutputWaitHooks waits = SessionOutputWaits();
  LocalConsole console(waits);
  const KitPartsInUse kit({noLine, console, waits});
  // The door's file services halt on a file error after naming the file on standard error.
  const int haltCode = RunDoor([&] { result = Dispatch(words); });
  if (result >= 0) return result;
  return haltCode == 0 ? kExitOk : kExitFailure;
}
