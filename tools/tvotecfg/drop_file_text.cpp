/*
 * Builds a drop file in memory: one function for each form returns its lines in order, and
 * DropFileText picks the function and joins what it returns. A line's meaning lies in its
 * position, so a field with no value stays as an empty line, and an entry added or removed shifts
 * all those after it. Values are written as given, without range checks.
 */
#include "tools/tvotecfg/drop_file_text.h"

#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr char kBaud[] = "38400";

// The first word of a name and the rest of it.
std::pair<std::string, std::string> SplitName(const std::string& name) {
  // Only the first blank splits: "Mary Ann Lee" gives "Mary" and "Ann Lee", while "Sysop" gives
  // "Sysop" and an empty rest that still takes its line.
  const std::size_t blank = name.find(' ');
  if (blank == std::string::npos) return {name, ""};
  return {name.substr(0, blank), name.substr(blank + 1)};
}

std::vector<std::string> DorinfoLines(const DropCaller& caller) {
  const auto [sysopFirst, sysopLast] = SplitName(caller.sysopName);
  const auto [first, last] = SplitName(caller.name);
  return {caller.bbsName, sysopFirst, sysopLast, "COM" + std::to_string(caller.port),
          std::string(kBaud) + " BAUD,N,8,1", "0", first, last, caller.location, "1",
          std::to_string(caller.security), std::to_string(caller.minutes)};
}

std::vector<std::string> Door32Lines(const DropCaller& caller) {
  // Any port but 0 gives type 2; the port number itself is not written in this form.
  return {caller.port == 0 ? "0" : "2", std::to_string(caller.descriptor), kBaud, caller.bbsName,
          std::to_string(caller.userNumber), caller.name, caller.name,
          std::to_string(caller.security), std::to_string(caller.minutes), "1",
          std::to_string(caller.node)};
}

std::vector<std::string> DoorSysLines(const DropCaller& caller) {
  // The time left goes out twice, in seconds and in minutes: 60 minutes gives 3600 and 60.
  const std::string seconds = std::to_string(caller.minutes * 60);
  return {"COM" + std::to_string(caller.port) + ":", kBaud, "8", std::to_string(caller.node),
          kBaud, "Y", "Y", "Y", "Y", caller.name,
          caller.location, "000-000-0000", "000-000-0000", "", std::to_string(caller.security),
          "1", "01/01/26", seconds, std::to_string(caller.minutes), "GR",
          "23", "Y", "1", "1", "12/31/99", std::to_string(caller.userNumber), "Z", "0", "0", "0",
          "9999", "01/01/80", "", "", caller.sysopName, caller.name, "00:00", "Y", "N", "Y",
          "7", "0", "01/01/26", "00:00", "00:00", "9999", "0", "0", "0", "", "0", "0"};
}

}  // namespace

std::string DropFileText(DropForm form, const DropCaller& caller) {
  // A form that is neither of the two tested gets the DORINFO1.DEF lines.
  const std::vector<std::string> lines = form == DropForm::Door32Sys ? Door32Lines(caller)
                                         : form == DropForm::DoorSys ? DoorSysLines(caller)
                                                                     : DorinfoLines(caller);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}
