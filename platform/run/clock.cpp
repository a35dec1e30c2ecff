#include "platform/run/clock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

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

// The local time of the last second asked for, in the zone TZ named then (none: unset).
struct LocalSecond {
  std::optional<time_t> second;
  std::optional<std::string> zone;
  tm local{};
};

bool SameZone(const std::optional<std::string>& kept, const char* zone) {
  return zone == nullptr ? !kept.has_value() : kept.has_value() && *kept == zone;
}

// glibc looks at the zone file on every conversion, so a second's local time is worked out once
// and kept while the clock stays in that second; TZ is read each time, so that a changed zone
// is honoured at once, as DOS would after a SET.
const tm& LocalTimeOf(time_t second) {
  static LocalSecond kept;
  const char* zone = std::getenv("TZ");
  if (kept.second == second && SameZone(kept.zone, zone)) return kept.local;
  tzset();
  localtime_r(&second, &kept.local);
  kept.second = second;
  kept.zone = zone == nullptr ? std::nullopt : std::optional<std::string>(zone);
  return kept.local;
}

}  // namespace

DosClock ReadDosClock() {
  timespec now = WallClockNow();
  const tm& local = LocalTimeOf(now.tv_sec);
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

DosClock DosClockAt(long long steadyMs) {
  static long long readAtMs = -1;
  static DosClock read;
  if (steadyMs != readAtMs || readAtMs < 0) {
    read = ReadDosClock();
    readAtMs = steadyMs;
  }
  return read;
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
