#include "door/session/environment.h"

#include <cstdlib>

#include "door/comm/exit_path.h"
#include "door/comm/output.h"
#include "door/session/door_session.h"
#include "platform/files/dos_file.h"
#include "util/limited_text.h"
#include "util/text_helpers.h"

namespace {

// The in-memory local screen stands where the colour adapter's text memory was.
constexpr uint16_t kColourTextSegment = 0xB800;

constexpr std::size_t kOutBuffLength = 12;
constexpr std::size_t kRasemLength = 45;

}  // namespace

void DetectVideo() {
  Session.VideoBase = kColourTextSegment;
  // Cells in memory never show snow, so no write waits for a retrace.
  Session.SnowCheck = false;
  Session.VideoSeg = Session.VideoBase;
  Session.VideoOfs = 0;
}

// No multitasker hands this process a window buffer of its own.
void DetectDesqView() { Session.DesqView = false; }

std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : CutText(value);
}

void ReadEnvOptions() {
  Session.OutBuff = UpperText(CutText(EnvironmentText("OUTBUFF"), kOutBuffLength)) == "ON";
  CheckDir(CutText(EnvironmentText("RASEM"), kRasemLength));
}

// The platform's advisory record locks do the work that SHARE did under DOS.
bool ShareInstalled() { return true; }

std::string CheckDir(std::string_view dir) {
  std::string target = CutText(dir);
  if (!target.empty() && target.back() == '\\') target.pop_back();
  std::string noted;
  if (GetCurrentDir(noted) != kDosOk) HaltWithReason(TerminationReason::DirectoryError);
  if (!target.empty()) {
    if (ChangeDir(target) != kDosOk) DirError(target);
    if (ChangeDir(noted) != kDosOk) DirError(noted);
  }
  return CutText(target + '\\');
}

void DirError(std::string_view dir) {
  SendLine(0, 15, 0, "A Directory Change error has occured trying to locate");
  SendLine(0, 10, 0, dir);
  HaltWithReason(TerminationReason::DirectoryError);
}
