// check: the door directory examined, and with --repair mended where no vote can be lost.

#include <iostream>
#include <string>
#include <vector>

#include "tools/tvotecfg/command_line.h"
#include "tools/tvotecfg/door_check.h"

namespace {

constexpr char kHelp[] =
    "Usage: tvotecfg check [-d DIR] [--repair]\n"
    "Checks the door files in DIR (default: the current directory) and the BBS files\n"
    "RENEGADE.DAT points to, and reports every problem in plain words: missing or\n"
    "read-only files, sizes that are not whole records, paths that do not resolve\n"
    "(DOS drive letters need DOOR_DRIVE_X), settings no entry can meet, a TSTRING.TXT\n"
    "without 21 lines, and queue entries whose user, counts or voters are wrong.\n"
    "Exit status 0 only when all is well.\n\n"
    "--repair mends what can be mended without losing a vote: missing door files are\n"
    "written, a short TSTRING.TXT is completed, entries of the same user are merged\n"
    "when their votes can be added up, counts the stored entries decide are set, and\n"
    "a part-record at the end of TNUV.DAT is cut off. The queue is changed under the\n"
    "lock the door uses. Counts that cannot be derived are left for the sysop.\n";

// Prints the findings; the number of problems among them.
int Report(const std::vector<CheckFinding>& findings) {
  int problems = 0;
  for (const CheckFinding& finding : findings) {
    if (finding.problem) ++problems;
    std::cout << (finding.problem ? "problem: " : "note:    ") << finding.text
              << (finding.mendable ? " [--repair mends this]" : "") << "\n";
  }
  if (problems == 0) {
    std::cout << "All is well.\n";
  } else {
    std::cout << problems << (problems == 1 ? " problem" : " problems") << " found.\n";
  }
  return problems;
}

}  // namespace

int RunCheck(Words args) {
  if (AsksForHelp(args)) {
    std::cout << kHelp;
    return kExitOk;
  }
  const DirAndWords parsed = SplitDirOption(args);
  if (!parsed.error.empty()) return UsageError("check", parsed.error);
  bool repair = false;
  for (const std::string& word : parsed.words) {
    if (word != "--repair") return UsageError("check", "unexpected '" + word + "'");
    repair = true;
  }
  if (!EnterDirectory("check", parsed.dir)) return kExitFailure;
  if (repair) {
    for (const std::string& done : RepairDoorFiles("check")) std::cout << "mended:  " << done << "\n";
  }
  return Report(CheckDoorFiles()) == 0 ? kExitOk : kExitFailure;
}
