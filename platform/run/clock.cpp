#include "platform/run/clock.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace {

constexpr long kNanosPerMs = 1'000'000;
constexpr long kNanosPerHundredth = 10'000'000;
constexpr int kMsPerSecond = 1000;
constexpr int kSlotSeconds = 5;

timespec WallClockNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace

DosClock ReadDosClock() {
  timespec now = WallClockNow();
  // Read TZ again each time, so that a changed zone is honoured as DOS would after a SET.
  tzset();
  tm local{};
  localtime_r(&now.tv_sec, &local);
  DosClock clock;
  clock.year = local.tm_year + 1900;
  clock.month = local.tm_mon + 1;
  clock.day = local.tm_mday;
  clock.hour = local.tm_hour;
  clock.minute = local.tm_min;
  clock.second = local.tm_sec;
  clock.hundredths = static_cast<int>(now.tv_nsec / kNanosPerHundredth);
  return clock;
}

int MsToNextSlot() {
  timespec now = WallClockNow();
  long secondInSlot = ((now.tv_sec % kSlotSeconds) + kSlotSeconds) % kSlotSeconds;
  long msInSlot = secondInSlot * kMsPerSecond + now.tv_nsec / kNanosPerMs;
  return static_cast<int>(kSlotSeconds * kMsPerSecond - msInSlot);
}

long long SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void PauseMs(int ms) {
  if (ms <= 0) return;
  timespec remaining{ms / kMsPerSecond, (ms % kMsPerSecond) * kNanosPerMs};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}
