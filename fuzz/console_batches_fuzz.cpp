// The local console holds its writes back and interprets them in batches: any bytes, cut into
// writes where the input says, with the screen operations and reads the input picks between
// them, leave the cells, cursor, attribute and transcript of a console that interprets each
// write at once, and every read finds what that console shows.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/console/local_console.h"
#include "support/immediate_console.h"

namespace {

constexpr std::size_t kLargeWrite = 300 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::string transcript;
  LocalConsole console([&transcript](std::string_view bytes) { transcript += bytes; }, "");
  ImmediateConsole immediate;
  while (input.remaining_bytes() > 0) {
    ConsoleStep step;
    step.kind = static_cast<ConsoleStep::Kind>(
        input.ConsumeIntegralInRange<int>(ConsoleStep::Write, ConsoleStep::Look));
    step.col = input.ConsumeIntegralInRange<int>(-1, kScreenCols + 1);
    step.row = input.ConsumeIntegralInRange<int>(-1, kScreenRows + 1);
    step.attr = input.ConsumeIntegral<uint8_t>();
    std::string piece;
    if (step.kind == ConsoleStep::Write) {
      piece = input.ConsumeRandomLengthString();
      // Now and then the piece repeated into a write larger than a batch.
      if (!piece.empty() && input.ConsumeIntegralInRange<int>(0, 15) == 0) {
        const std::string once = piece;
        while (piece.size() < kLargeWrite) piece += once;
      }
      step.bytes = piece;
    }
    if (!TakeStep(step, console, immediate).empty()) std::abort();
  }
  if (!ConsoleDifference(console, transcript, immediate).empty()) std::abort();
  return 0;
}
