// The local console's ANSI.SYS interpreter: any bytes, cut into pieces where the input says,
// leave the same screen (cells, cursor, attribute, parser) as the byte-at-a-time interpreter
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
  // The piece sizes come from the input's end, the bytes from its front.
  while (input.remaining_bytes() > 0) {
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, input.remaining_bytes());
    const std::string piece = input.ConsumeBytesAsString(length);
    ReferenceConsoleWrite(reference, piece);
    ConsoleWrite(screen, piece);
  }
  if (!SameScreen(reference, screen)) std::abort();
  if (screen.cursorCol < 1 || screen.cursorCol > kScreenCols || screen.cursorRow < 1 ||
      screen.cursorRow > kScreenRows)
    std::abort();
  return 0;
}
