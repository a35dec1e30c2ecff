// The local screen model alone: ConsoleWrite of 4 MiB of each kind of screen, in 256 KiB, 64 KiB,
// 16 KiB and 256-byte writes, against the byte-at-a-time interpreter given the same bytes in the same
// writes; the two alternate within every round, and each row gives min / median / max.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "platform/console/local_console.h"
#include "support/console_reference.h"
#include "support/screen_contents.h"

namespace {

constexpr std::size_t kScreenBytes = 4 << 20;
// The console hands the local screen what it gathered, up to 256 KiB at a time; the door's
// stretches of plain lines are up to 16 KiB, and short pieces lie between codes.
constexpr std::size_t kWriteSizes[] = {256 * 1024, 64 * 1024, 16 * 1024, 256};
// Each row must reach this rate: a few cycles a byte.
constexpr double kGoalMBs = 1000;

using Write = void (*)(LocalScreen&, std::string_view);

// Keeps the screens' cells observed, so no write is dropped as unused.
volatile uint32_t g_seen = 0;

double RateMBs(Write write, std::string_view bytes, std::size_t piece) {
  LocalScreen screen;
  const int64_t start = NowNs();
  for (std::size_t at = 0; at < bytes.size(); at += piece) write(screen, bytes.substr(at, piece));
  const int64_t ns = NowNs() - start;
  g_seen = g_seen + screen.cells[CellIndex(screen.cursorCol, screen.cursorRow)].ch;
  return static_cast<double>(bytes.size()) / 1e6 / (static_cast<double>(ns) / 1e9);
}

struct Spread {
  double min;
  double median;
  double max;
};

Spread SpreadOf(std::vector<double> samples) {
  const double median = Median(samples);
  return {samples.front(), median, samples.back()};
}

}  // namespace

int main() {
  struct Row {
    ScreenKind kind;
    std::size_t piece;
    std::string bytes;
    std::vector<double> model;
    std::vector<double> reference;
  };
  std::vector<Row> rows;
  for (ScreenKind kind : kScreenKinds) {
    std::string bytes = GeneratedScreen(kind, kScreenBytes, 19);
    for (std::size_t piece : kWriteSizes) rows.push_back({kind, piece, bytes, {}, {}});
  }
  const int rounds = Repeats(9);
  for (int round = 0; round < rounds; ++round) {
    for (Row& row : rows) {
      row.model.push_back(RateMBs(ConsoleWrite, row.bytes, row.piece));
      row.reference.push_back(RateMBs(ReferenceConsoleWrite, row.bytes, row.piece));
    }
  }
  for (const Row& row : rows) {
    const Spread model = SpreadOf(row.model);
    const Spread reference = SpreadOf(row.reference);
    const std::string name = "local screen model, 4 MiB of " + std::string(ScreenKindName(row.kind)) +
                             " in " + std::to_string(row.piece) + "-byte writes" +
                             " (ConsoleWrite vs the byte-at-a-time interpreter)";
    char note[160];
    std::snprintf(note, sizeof note, "%d rounds, model %.0f / %.0f / %.0f MB/s, byte-at-a-time %.0f / %.0f / %.0f",
                  rounds, model.min, model.median, model.max, reference.min, reference.median,
                  reference.max);
    PrintRow(name, model.median, "MB/s", reference.median, "at least 1000 MB/s", model.median >= kGoalMBs, note);
  }
  return 0;
}
