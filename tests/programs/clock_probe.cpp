// Prints the DOS clock as the kit reads it, then the same moment in India's zone, for the clock
// tests that run it under a stopped libfaketime clock:
//   CLOCK YYYY-MM-DD HH:MM:SS.hh <ms to the next five-second slot>
//   ZONED YYYY-MM-DD HH:MM:SS.hh
#include <cstdio>
#include <cstdlib>

#include "platform/run/clock.h"

namespace {

void PrintClock(const char* tag, const DosClock& c, const char* tail) {
  std::printf("%s %04d-%02d-%02d %02d:%02d:%02d.%02d%s\n", tag, c.year, c.month, c.day, c.hour,
              c.minute, c.second, c.hundredths, tail);
}

}  // namespace

int main() {
  char slot[16];
  std::snprintf(slot, sizeof slot, " %d", MsToNextSlot());
  PrintClock("CLOCK", ReadDosClock(), slot);
  setenv("TZ", "IST-5:30", 1);
  PrintClock("ZONED", ReadDosClock(), "");
  return 0;
}
