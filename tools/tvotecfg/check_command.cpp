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
    "(DOS drive letters need DOOR_DRIVE_X), directories or FIFOs where the door\n"
    "expects a file, settings no entry can meet, a TSTRING.TXT without 21 lines,\n"
    "queue entries whose user, counts or voters are wrong, decisions a stopped door\n"
    "began and did not finish, and entries at or past a threshold that no vote will\n"
    "decide (with the command that does). Notes (a missing drop file between calls,\n"
    "names that differ only in letter case) do not count as problems.\n"
    "Exit status 0 only when all is well.\n\n"
    "--repair mends what can be mended without losing a vote: missing door files are\n"
    "written, a short TSTRING.TXT is completed, entries of the same user are merged\n"
    "when their votes can be added up, counts the stored entries decide are set, a\n"
    "last record that is short only in its texts' unused room is padded (one cut\n"
    "inside its votes is cut off and kept in a new TNUV.CUT, TNUV1.CUT, ... beside\n"
    "the queue), and a decision a stopped door began is finished where it stopped.\n"
    "Nothing else is decided: an entry merely at or past a threshold is left. The\n"
    "queue is changed under the lock the door uses.\n"
    "It ends with what it could not mend, and exit status 1 when anything is left.\n";

// Prints the findings; the number of problems among them. After a repair, what is still
// found is what the repair could not mend.
int Report(const std::vector<CheckFinding>& findings, bool afterRepair) {
  int problems = 0;
  for (const CheckFinding& finding : findings) {
    // Notes are printed but not counted, so a list of notes alone still ends in "All is well" and
    // a result of 0.
    if (finding.problem) ++problems;
    // A note keeps its label in both modes; a problem is labelled "left" after a repair and
    // "problem" otherwise.
    std::cout << (!finding.problem ? "note:    " : afterRepair ? "left:    " : "problem: ")
              << finding.text << (finding.mendable ? " [--repair mends this]" : "") << "\n";
  }
  const std::string count = std::to_string(problems) + (problems == 1 ? " problem" : " problems");
  if (problems == 0) {
    std::cout << "All is well.\n";
  } else if (afterRepair) {
    std::cout << count << " left that --repair could not mend.\n";
  } else {
    std::cout << count << " found.\n";
  }
  return problems;
}

// Runs in a fixed order: words, directory, repair, check. A wrong word therefore ends the command
// before any file is touched, and the check comes last so that it judges the files as the repair
// left them.
int RunCheck(const CommandArgs& parsed) {
  bool repair = false;
  for (const std::string& word : parsed.words) {
    if (word != "--repair") return UsageError("check", "unexpected '" + word + "'");
    // Giving the option twice is the same as giving it once.
    repair = true;
  }
  // The repair and the check are given no directory, so the process has to stand in the door's
  // directory before either runs.
  if (!EnterDirectory("check", parsed.dir)) return kExitFailure;
  if (repair) {
    // Each string the repair returns is one thing it did; the lines appear before the report of
    // what is left.
    for (const std::string& done : RepairDoorFiles("check")) std::cout << "mended:  " << done << "\n";
  }
  // The problem count, not the repair's success, sets the exit status: a repair that leaves one
  // problem still ends in failure, and notes alone end in success.
  return Report(CheckDoorFiles(), repair) == 0 ? kExitOk : kExitFailure;
}

}  // namespace

const Command kCheckCommand{"check", "check the door's files, and mend them with --repair", kHelp, true, RunCheck};
