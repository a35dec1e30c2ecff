/*
 * Reads the decision log without changing it and turns its state into report lines.
 * ReadDecisionLogFile sorts the cases into absent, present but unusable, and parsed;
 * DecisionLogProblems puts words to them. `present` has to be looked at before `error`, because a
 * link to nothing can leave an error text on a log that counts as absent.
 */
#include "tools/tvotecfg/decision_log_file.h"

#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>

#include <filesystem>

#include "platform/files/dos_file.h"
#include "tools/tvotecfg/host_files.h"

namespace {

// The door's append creates the file a link to nothing names, when that file's directory lets it.
bool LinkTargetCreatable(const std::string& link) {
  std::error_code error;
  std::filesystem::path target = std::filesystem::read_symlink(link, error);
  if (error) return false;
  // A relative link target counts from the directory that holds the link, not from the current
  // one.
  if (target.is_relative()) target = std::filesystem::path(link).parent_path() / target;
  // A bare file name has no parent path, so the current directory stands in for it.
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  return std::filesystem::is_directory(dir, error) && access(dir.c_str(), W_OK) == 0;
}

}  // namespace

DecisionLogFile ReadDecisionLogFile() {
  DecisionLogFile file;
  std::string host;
  struct stat info {};
  // Here `path` stays empty, which later tells a plainly missing log from a link to nothing.
  if (ResolveDosPath(kDecisionLogName, host) != kDosOk) return file;
  file.present = true;
  file.path = host;
  if (stat(host.c_str(), &info) != 0) {
    // A link to nothing is where the door starts its log, if it can; a loop fails every append.
    file.present = errno != ENOENT || !LinkTargetCreatable(host);
    file.error = UnfollowedLinkReason(host);
    return file;
  }
  std::string why;
  const std::optional<std::string> bytes = ReadWholeFile(host, &why);
  if (!bytes) {
    // For a regular file the reason needs a lead-in; for anything else the reason reads as a
    // phrase by itself.
    file.error = S_ISREG(info.st_mode) ? "cannot be read: " + why : why;
    return file;
  }
  file.read = ParseDecisionLog(*bytes);
  return file;
}

std::vector<std::string> DecisionLogProblems() {
  const DecisionLogFile file = ReadDecisionLogFile();
  std::vector<std::string> problems;
  const std::string name(kDecisionLogName);
  if (!file.present) {
    // An empty path means the log would start in the door directory, so that must be writable. For
    // a link to nothing, the target's directory was already tested.
    if (file.path.empty() && access(".", W_OK) != 0) {
      problems.push_back("the door directory is not writable, so the door cannot start " + name +
                         ": decisions are not logged");
    }
    return problems;
  }
  // Returns early, since a log that could not be read has no parsed lines to report on.
  if (!file.error.empty()) {
    problems.push_back(name + " (" + AbsolutePath(file.path) + ") " + file.error +
                       ": the door cannot append to it, so decisions are not logged; move it "
                       "away and the door starts a new one");
    return problems;
  }
  if (IsReadOnlyFile(file.path) || access(file.path.c_str(), W_OK) != 0) {
    problems.push_back(name + " is read-only: the door cannot log its decisions (make it "
                       "writable: chmod u+w " + file.path + ")");
  }
  // Reached for a read-only log as well, so its malformed lines are reported along with the
  // missing write permission.
  for (const DecisionLogFault& fault : file.read.Faults) {
    problems.push_back(name + " line " + std::to_string(fault.Line) + ": " + fault.Reason +
                       " (left as it is)");
  }
  return problems;
}
