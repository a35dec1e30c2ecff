// Any text written through the output calls in any kind of session: the block-based calls
// give the caller, the local cells and the transcript exactly what the byte-at-a-time ones give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/session/door_session.h"
#include "door/session/kit_parts.h"
#include "fuzz_support.h"
#include "platform/console/local_console.h"
#include "platform/run/clock.h"
#include "support/output_reference.h"
#include "support/scripted_fossil.h"

namespace {

struct Written {
  std::string caller;
  std::string local;
  std::string cells;
  int col = 0;
  int row = 0;
  bool operator==(const Written&) const = default;
};

Written Write(const output_reference::OutputCalls& calls, uint8_t flags, std::string_view text) {
  ScriptedFossil& fossil = ResetKit();
  Session.AnsiGraphics = flags & 1;
  Session.LocalMode = (flags & 2) != 0;
  Session.Snoop = (flags & 4) != 0;
  Session.StatusLine = (flags & 8) != 0;
  Session.OutBuff = (flags & 16) != 0;
  RunHalting([&] { output_reference::WriteOutputScript(calls, text); });
  Written w;
  w.caller = fossil.Sent();
  w.local = KitTranscript();
  LocalConsole& console = Parts().Console;
  for (const ScreenCell& cell : ConsoleScreen(console).cells) {
    w.cells += static_cast<char>(cell.ch);
    w.cells += static_cast<char>(cell.attr);
  }
  w.col = LocalWhereX(console);
  w.row = LocalWhereY(console);
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string_view text = InputText(data + 1, size - 1);
  // The slot as the door's polls read it: the clock of this millisecond, which they share.
  const auto slot = [] {
    const DosClock now = DosClockAt(SteadyMs());
    return (now.hour * 60 + now.minute) * 12 + now.second / 5;
  };
  const int before = slot();
  const Written blocks = Write(output_reference::kBlockCalls, flags, text);
  const Written bytes = Write(output_reference::kByteCalls, flags, text);
  // A five-second slot that turned between the two redrew the status line in one only.
  if (slot() == before && !(blocks == bytes)) std::abort();
  return 0;
}
