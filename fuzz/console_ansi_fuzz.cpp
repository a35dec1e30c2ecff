// The local console's ANSI.SYS interpreter: any bytes, the cursor always stays on the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/local_console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  LocalScreen screen;
  // Fed in two pieces, so a sequence split between writes is interpreted too.
  const std::string_view text = InputText(data, size);
  const std::size_t half = size / 2;
  ConsoleWrite(screen, text.substr(0, half));
  ConsoleWrite(screen, text.substr(half));
  if (screen.cursorCol < 1 || screen.cursorCol > kScreenCols || screen.cursorRow < 1 ||
      screen.cursorRow > kScreenRows)
    std::abort();
  return 0;
}
