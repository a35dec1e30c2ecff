// The local console's ANSI.SYS interpreter: any bytes, cut into pieces (each repeated) where the
// input says, leave the same screen (cells, cursor, attribute, parser) as the byte-at-a-time interpreter
// given them in one write, and the cursor always stays on the screen.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/console/local_console.h"
#include "support/console_reference.h"

namespace {

bool SameParser(const AnsiParser& a, const AnsiParser& b) {
  return a.state == b.state && a.params == b.params && a.paramCount == b.paramCount &&
         a.private_ == b.private_;
}

bool SameScreen(const LocalScreen& a, const LocalScreen& b) {
  return a.cells == b.cells && a.cursorCol == b.cursorCol && a.cursorRow == b.cursorRow &&
         a.attr == b.attr && a.savedCol == b.savedCol && a.savedRow == b.savedRow &&
         SameParser(a.parser, b.parser);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  LocalScreen reference;
  LocalScreen screen;
  // The piece sizes and repeats come from the input's end, the bytes from its front; a piece
  // repeated makes a write as large as the console hands the model (up to 256 KiB and more).
  while (input.remaining_bytes() > 0) {
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, input.remaining_bytes());
    const int repeats = input.ConsumeIntegralInRange<int>(1, 64);
    const std::string bytes = input.ConsumeBytesAsString(length);
    std::string piece;
    for (int i = 0; i < repeats; ++i) piece += bytes;
    ReferenceConsoleWrite(reference, piece);
    ConsoleWrite(screen, piece);
  }
  if (!SameScreen(reference, screen)) std::abort();
  if (screen.cursorCol < 1 || screen.cursorCol > kScreenCols || screen.cursorRow < 1 ||
      screen.cursorRow > kScreenRows)
    std::abort();
  return 0;
}
