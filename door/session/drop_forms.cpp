#include "door/session/drop_forms.h"

#include <string>
#include <utility>

#include "door/session/door_session.h"
#include "door/session/dorinfo.h"
#include "util/text_helpers.h"

namespace {

constexpr int kDoor32Lines = 11;
constexpr int kDoorSysLines = 52;
// No DORINFO1.DEF has more lines than this; the 31- and 52-line DOOR.SYS do.
constexpr int kMostDorinfoLines = 20;
constexpr int kCommTerminal = 1;
constexpr int kCommTelnet = 2;

// A speed in digits as DORINFO line 5 gives it.
std::string BaudText(std::string_view speed) {
  return speed.empty() ? std::string() : std::string(speed) + " BAUD,N,8,1";
}

// The first word of a one-line name and the rest of it.
std::pair<std::string, std::string> SplitName(std::string_view name) {
  const std::size_t blank = name.find(' ');
  if (blank == std::string_view::npos) return {std::string(name), {}};
  return {std::string(name.substr(0, blank)), TrimLeft(name.substr(blank + 1))};
}

void SetCallerName(std::string_view name) {
  const auto [first, last] = SplitName(name);
  Session.FirstName = std::string_view(first);
  Session.LastName = std::string_view(last);
  Session.UserName = std::string_view(FullName(first, last));
}

void SetSysopName(std::string_view name) {
  const auto [first, last] = SplitName(name);
  Session.SysopFirst = std::string_view(first);
  Session.SysopLast = std::string_view(last);
  Session.SysopName = std::string_view(FullName(first, last));
}

// Lines: 1 comm type, 2 descriptor, 3 baud, 4 BBS software, 5 user record, 6 real name,
// 7 handle, 8 security, 9 minutes left, 10 emulation, 11 node.
void SetDoor32Fields(const DropLines& lines) {
  auto line = [&lines](int number) { return lines.Line(number); };
  Session.BbsName = std::string_view();
  SetSysopName({});
  const int commType = DorinfoNumber(line(1));
  if (commType == kCommTerminal || commType == kCommTelnet) {
    Session.LocalMode = false;
    Session.ComPort = 0;
    Session.DropFileLine = HandedLine{DorinfoNumber(line(2)), commType == kCommTelnet};
  } else {
    // Comm type 0, or one this door has no line for: the session stays at the console.
    Session.LocalMode = true;
  }
  Session.BaudText = std::string_view(BaudText(line(3)));
  SetCallerName(line(7).empty() ? line(6) : line(7));
  Session.Location = std::string_view();
  Session.Security = DorinfoNumber(line(8));
  Session.TimeLeft = DorinfoNumber(line(9));
  Session.AnsiGraphics = DorinfoNumber(line(10)) == 0 ? 0 : 1;
  Session.NodeNumber = DorinfoNumber(line(11));
}

// Lines: 1 port, 2 baud, 4 node, 10 full name, 11 location, 15 security, 19 minutes left,
// 20 graphics, 35 sysop's name, 36 alias; the 31-line form lacks the last two.
void SetDoorSysFields(const DropLines& lines) {
  auto line = [&lines](int number) { return lines.Line(number); };
  Session.BbsName = std::string_view();
  SetPortFromText(line(1));
  Session.BaudText = std::string_view(BaudText(line(2)));
  Session.NodeNumber = DorinfoNumber(line(4));
  SetCallerName(line(36).empty() ? line(10) : line(36));
  Session.Location = line(11);
  Session.Security = DorinfoNumber(line(15));
  Session.TimeLeft = DorinfoNumber(line(19));
  Session.AnsiGraphics = line(20) == "GR" ? 1 : 0;
  SetSysopName(line(35));
}

bool LooksLikeDoorSys(const DropLines& lines) {
  return lines.Count() > kMostDorinfoLines || (NamesPort(lines.Line(1)) && !NamesPort(lines.Line(4)));
}

}  // namespace

std::string_view LastPathPart(std::string_view dosPath) {
  const std::size_t separator = dosPath.find_last_of("/\\");
  return separator == std::string_view::npos ? dosPath : dosPath.substr(separator + 1);
}

DropForm DropFormOfName(std::string_view dosPath) {
  const std::string name = UpperText(LastPathPart(dosPath));
  if (name == DropFormName(DropForm::Door32Sys)) return DropForm::Door32Sys;
  if (name == DropFormName(DropForm::DoorSys)) return DropForm::DoorSys;
  return DropForm::Dorinfo;
}

std::string_view DropFormName(DropForm form) {
  switch (form) {
    case DropForm::Door32Sys:
      return "DOOR32.SYS";
    case DropForm::DoorSys:
      return "DOOR.SYS";
    case DropForm::Dorinfo:
      break;
  }
  return "DORINFO1.DEF";
}

DropFileRead ReadDropFile(TextFile& file, std::string_view dosPath) {
  DropFileRead read;
  read.form = DropFormOfName(dosPath);
  switch (read.form) {
    case DropForm::Door32Sys:
      SetDoor32Fields(ReadDropLines(file, kDoor32Lines));
      break;
    case DropForm::DoorSys:
      SetDoorSysFields(ReadDropLines(file, kDoorSysLines));
      break;
    case DropForm::Dorinfo: {
      const DropLines lines = ReadDorinfo(file);
      read.looksLikeDoorSys = LooksLikeDoorSys(lines);
      SetDorinfoFields(lines);
      break;
    }
  }
  return read;
}
