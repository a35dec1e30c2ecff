/*
 * Clears the shared Session, lets the door's reader fill it from one drop file, and words the
 * result as findings: a summary first, then a warning when the contents look like another form,
 * then one when the user file lacks the caller. LineText and the summary both take their values
 * from Session, so they mean something only after ReadDropFile has run.
 */
#include "tools/tvotecfg/drop_file_check.h"

#include <cstdlib>

#include "door/session/door_session.h"
#include "door/session/drop_forms.h"
#include "platform/files/dos_file.h"
#include "tools/tvotecfg/host_files.h"
#include "tools/tvotecfg/user_base.h"
#include "util/showable_text.h"
#include "util/text_helpers.h"

namespace {

// The caller's line as the door would open it.
std::string LineText() {
  if (Session.LocalMode) return "a local session";
  // Tested after LocalMode, so a local session names no line even if a descriptor is set.
  if (Session.DropFileLine) {
    return "descriptor " + std::to_string(Session.DropFileLine->descriptor) +
           (Session.DropFileLine->telnet ? " as telnet" : "");
  }
  // ComPort counts from 0: a value of 0 is shown as COM1, looked up as DOOR_COM1 and, when that is
  // unset, shown as /dev/ttyS0.
  const std::string port = "COM" + std::to_string(Session.ComPort + 1);
  const std::string setting = "DOOR_" + port;
  const char* value = std::getenv(setting.c_str());
  return port + (value != nullptr ? " (" + setting + "=" + value + ")"
                                  : " (" + setting + " unset: /dev/ttyS" +
                                        std::to_string(Session.ComPort) + ")");
}

bool InUserFile(const UserBase& base, const std::string& name) {
  const std::string key = UpperText(name);
  // The search starts at record 1, as record 0 is not taken for a caller.
  for (int n = 1; n < static_cast<int>(base.users.size()); ++n) {
    if (UpperText(*UserName(base, n)) == key) return true;
  }
  return false;
}

}  // namespace

std::vector<CheckFinding> DropFileFindings(const std::string& hostPath) {
  // The tool's own session record, filled as the door fills its own.
  Session = DoorSession();
  TextFile file;
  // A file that will not open yields no findings at all, though Session has been reset by then.
  if (OpenTextFile(file, hostPath) != kDosOk) return {};
  const DropFileRead read = ReadDropFile(file, hostPath);
  std::vector<CheckFinding> findings;
  const std::string path = AbsolutePath(hostPath);
  const std::string caller = ShowableText(Session.UserName.str());
  std::string node = Session.NodeNumber > 0 ? ", node " + std::to_string(Session.NodeNumber) : "";
  findings.push_back({path + " is read as " + std::string(DropFormName(read.form)) + ": " +
                          (caller.empty() ? "no caller" : caller) + ", level " +
                          std::to_string(Session.Security) + ", " +
                          std::to_string(Session.TimeLeft) + " minutes, " +
                          (Session.AnsiGraphics != 0 ? "ANSI" : "no ANSI") + node + ", " + LineText(),
                      false, false});
  if (read.looksLikeDoorSys) {
    findings.push_back({path + " is read as DORINFO1.DEF but looks like a DOOR.SYS; name it "
                               "DOOR.SYS to have it read so"});
  }
  const UserBase base = LoadUserBase();
  // An unread user file cannot show that a caller is missing, so the lookup is left out then.
  if (base.usersRead && !InUserFile(base, Session.UserName.str())) {
    findings.push_back({"the drop file's caller \"" + caller + "\" is not in " +
                        AbsolutePath(base.usersPath) +
                        ": the door shows prompt line 1 and ends the call"});
  }
  return findings;
}
