#include "tools/tvotecfg/decision_log_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/dos_file.h"
#include "tools/tvotecfg/host_files.h"

DecisionLogFile ReadDecisionLogFile() {
  DecisionLogFile file;
  std::string host;
  struct stat info {};
  if (ResolveDosPath(kDecisionLogName, host) != kDosOk || stat(host.c_str(), &info) != 0) {
    return file;
  }
  file.present = true;
  file.path = host;
  if (!S_ISREG(info.st_mode)) {
    file.error = "it is not a regular file";
    return file;
  }
  std::string why;
  const std::optional<std::string> bytes = ReadWholeFile(host, &why);
  if (!bytes) {
    file.error = "it cannot be read: " + why;
    return file;
  }
  file.read = ParseDecisionLog(*bytes);
  return file;
}

std::vector<std::string> DecisionLogProblems() {
  const DecisionLogFile file = ReadDecisionLogFile();
  std::vector<std::string> problems;
  if (!file.present) return problems;
  const std::string name(kDecisionLogName);
  if (!file.error.empty()) {
    problems.push_back(name + " is not a log the door can append to (" + file.error +
                       "): decisions are not logged; move it away and the door starts a new one");
    return problems;
  }
  if (IsReadOnlyFile(file.path) || access(file.path.c_str(), W_OK) != 0) {
    problems.push_back(name + " is read-only: the door cannot log its decisions (make it "
                       "writable: chmod u+w " + file.path + ")");
  }
  for (const DecisionLogFault& fault : file.read.Faults) {
    problems.push_back(name + " line " + std::to_string(fault.Line) + ": " + fault.Reason +
                       " (left as it is)");
  }
  return problems;
}
