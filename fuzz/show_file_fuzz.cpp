// A screen file of any bytes shown to a caller (and the sysop's screen with the status line),
// the caller pressing Enter wherever the file waits for it: the run-based display gives the
// caller, the local cells and transcript, the cursor and the colour exactly what the
// byte-at-a-time one gives; and each walk of plain lines the processor has finds, from each
// line's start, the stretch the baseline one finds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/screen/plain_lines.h"
#include "door/screen/show_file.h"
#include "door/session/door_session.h"
#include "door/session/kit_parts.h"
#include "fuzz_support.h"
#include "platform/console/local_console.h"
#include "platform/run/clock.h"
#include "support/scripted_fossil.h"
#include "support/show_file_reference.h"

namespace {

constexpr char kCtrlW = 0x17;     // a one-second pause: too slow to fuzz, shown as Ctrl-V
constexpr char kStandIn = 0x16;
constexpr int kEnterKeys = 8;     // then the caller hangs up

struct Shown {
  std::string caller;
  std::string local;
  std::string cells;
  int col = 0;
  int row = 0;
  uint8_t back = 0;
  uint8_t fore = 0;
  uint8_t blink = 0;
  bool operator==(const Shown&) const = default;
};

Shown Show(void (*show)(std::string_view), bool statusLine) {
  ScriptedFossil& fossil = ResetKit(std::string(kEnterKeys, '\r'));
  Session.UserName = "Fuzzy Caller";
  Session.FirstName = "Fuzzy";
  Session.BaudText = "38400 BAUD,N,8,1";
  Session.StatusLine = statusLine;
  RunHalting([show] { show("fuzz.ans"); });
  Shown shown;
  shown.caller = fossil.Sent();
  shown.local = KitTranscript();
  LocalConsole& console = Parts().Console;
  for (const ScreenCell& cell : ConsoleScreen(console).cells) {
    shown.cells += static_cast<char>(cell.ch);
    shown.cells += static_cast<char>(cell.attr);
  }
  shown.col = LocalWhereX(console);
  shown.row = LocalWhereY(console);
  shown.back = Session.CurBack;
  shown.fore = Session.CurFore;
  shown.blink = Session.CurBlink;
  return shown;
}

void CompareWalks(std::string_view file) {
  for (std::size_t from = 0; from < file.size();) {
    const std::string_view rest = file.substr(from);
    const std::size_t baseline = PlainLinesBaseline(rest);
#if defined(TVOTE_X86_VECTORS)
    if (HaveAvx2() && PlainLinesAvx2(rest) != baseline) std::abort();
    if (HaveAvx512Vbmi2() && PlainLinesAvx512(rest) != baseline) std::abort();
#endif
    const std::size_t line = rest.find('\n');
    if (line == std::string_view::npos) break;
    from += line + 1;
  }
}

bool SameSecond(const DosClock& a, const DosClock& b) {
  return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string file(InputText(data, size));
  std::replace(file.begin(), file.end(), kCtrlW, kStandIn);
  CompareWalks(file);
  WriteScratchFile("FUZZ.ANS", file);
  const bool statusLine = (size % 2) == 1;
  const DosClock before = ReadDosClock();
  const Shown blocks = Show(ShowFile, statusLine);
  const Shown bytes = Show(reference::ShowFile, statusLine);
  // The clock codes and the status line show the time: a second that turned changes them.
  if (SameSecond(before, ReadDosClock()) && !(blocks == bytes)) std::abort();
  return 0;
}
