/*
 * Stamps trace messages with date and time and appends them to a log while Session.DebugLog is on.
 * The clock texts have fixed widths, and the status line cuts TimeText to its first five
 * characters, so hours and minutes must stay in front.
 */
#include "door/session/debug_log.h"

#include "door/session/door_session.h"
#include "platform/run/clock.h"
#include "platform/files/dos_file.h"
#include "util/limited_text.h"

namespace {

constexpr std::string_view kDebugLogName = "KS_DEBUG.LOG";

// A clock part as decimal text of at least two digits.
std::string TwoDigits(int part) {
  std::string text = std::to_string(part);
  return text.size() == 1 ? "0" + text : text;
}

}  // namespace

void WriteDebug(std::string_view message) {
  if (!Session.DebugLog) return;
  std::string line = CutText(DateText() + "  " + TimeText() + "   " + std::string(message));
  const DosResult error = AppendTextLine(kDebugLogName, line);
  if (!error.Ok()) FatalFileError(kDebugLogName, error);
}

std::string DateText() {
  DosClock now = ReadDosClock();
  // The remainder keeps two year digits, so 2005 shows as 05.
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + TwoDigits(now.year % 100);
}

std::string TimeText() {
  DosClock now = ReadDosClock();
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}
