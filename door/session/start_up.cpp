#include "door/session/start_up.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "door/comm/exit_path.h"
#include "door/comm/output.h"
#include "door/screen/status_line.h"
#include "door/session/debug_log.h"
#include "door/session/door_session.h"
#include "door/session/drop_forms.h"
#include "door/session/environment.h"
#include "door/session/kit_parts.h"
#include "platform/files/dos_file.h"
#include "platform/run/event_wait.h"
#include "platform/run/halt.h"
#include "platform/run/stderr_line.h"
#include "platform/console/local_console.h"
#include "util/text_helpers.h"

namespace {

constexpr const char* kDropFileSetting = "DOOR_DROPFILE";
constexpr std::size_t kStartLineBlanks = 48;

}  // namespace

std::string DropFileName(const std::string& setting) {
  if (setting.empty()) return std::string(DropFormName(DropForm::Dorinfo));
  std::string hostPath;
  struct stat info;
  if (ResolveDosPath(setting, hostPath) == kDosOk && stat(hostPath.c_str(), &info) == 0 &&
      S_ISDIR(info.st_mode)) {
    return setting + "/" + std::string(DropFormName(DropForm::Dorinfo));
  }
  return setting;
}

void InitDoor() {
  // A BBS may hang up before the drop file is read: that is a carrier loss too, never a kill.
  InstallHangupHandlers();
  // A lock that another node holds is waited for as keys are: a hang-up or the time limit ends
  // it. Output that waits for a slow caller or local transcript is a wait too.
  Session.WaitPolls = WaitPolling::Running;
  // Record files are always opened read/write, deny none, by the platform's file layer.
  // Standard output already is the local console's stream; there is nothing to re-open.
  DetectVideo();
  DetectDesqView();
  ReadEnvOptions();
  SetDoorDefaults();
  LocalClrScr(Parts().Console);
  NewLine();
  LocalLine(0, 15, 0, std::string(kStartLineBlanks, ' '));
}

void SetDoorDefaults() {
  // The values a session starts with are stated once, by the record's own initialisers; what
  // start-up detected before (video, DESQview, OUTBUFF) is kept.
  const DoorSession start;
  Session.StatusTop = start.StatusTop;
  Session.StatusBottom = start.StatusBottom;
  Session.StatusPage = start.StatusPage;
  // The local console always writes through its own layer; there is no direct video to switch off.

  Session.TimeLeft = start.TimeLeft;
  Session.LastSlot = start.LastSlot;
  Session.LastMinute = start.LastMinute;
  Session.AnsiGraphics = start.AnsiGraphics;
  Session.LocalMode = start.LocalMode;
  Session.StatusLine = start.StatusLine;

  Session.CurBack = start.CurBack;
  Session.CurFore = start.CurFore;
  Session.CurBlink = start.CurBlink;
  Session.FossilFound = start.FossilFound;
  Session.ComPort = start.ComPort;
  Session.NodeNumber = start.NodeNumber;
  Session.DropFileLine = start.DropFileLine;
  Session.InactiveLimit = start.InactiveLimit;
  Session.InactiveLeft = start.InactiveLeft;
  Session.Snoop = start.Snoop;

  Session.StartDate = std::string_view(DateText());
  Session.StartTime = std::string_view(TimeText());

  Session.ExtendedKey = start.ExtendedKey;

  Session.ExitHook = start.ExitHook;
  SetExitProcedure(DoorShutdown);

  // A POSIX system counts as a DOS newer than version 2, where SHARE can be asked for. No retry
  // count is set: a lock that another node holds is waited for by the lock itself.
  Session.ShareLoaded = ShareInstalled();

  Session.DebugLog = UpperText(EnvironmentText("KS_DEBUG")) == "ON";
  if (Session.DebugLog) LocalLine(0, 15, 0, "Debugging Log enabled - KS_DEBUG.LOG");
}

void GetDorinfo() {
  // A host path, so not cut to a DOS text's length.
  const char* given = std::getenv(kDropFileSetting);
  const std::string setting = given == nullptr ? "" : given;
  const std::string name = DropFileName(setting);
  WriteDebug("Searching For " + name);
  std::string hostPath;
  const int found = ResolveDosPath(name, hostPath);
  if (found != kDosOk) {
    WriteDebug("Could not find " + name);
    ReportSetupFileError(name, found,
                         setting.empty() ? std::string() : kDropFileSetting + ("=" + setting));
    HaltWithReason(TerminationReason::DorinfoMissing);
  }
  TextFile file;
  const DosResult error = OpenTextFile(file, name);
  if (!error.Ok()) FatalFileError(name, error);
  WriteDebug("Reading Dorinfo");
  if (ReadDropFile(file, name).looksLikeDoorSys) {
    const std::string file = hostPath.substr(hostPath.rfind('/') + 1);
    WriteStderrLine(DosLookupDirectory(name) + "/" + file +
                    " looks like a DOOR.SYS; name it DOOR.SYS to have it read so");
  }
  WriteDebug("Assigning Online Message Name for RA 1.xx");
  WriteDebug("Message name = ");
  WriteDebug("GetDorinfo completed successfully!");
  BuildStatusPages();
}
