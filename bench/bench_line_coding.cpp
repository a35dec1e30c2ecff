// The caller's line on its own, on 4 MiB of each kind of screen: the codings in memory (UTF-8,
// telnet's doubled 0xFF, the home after each clear) against appending their finished output in
// the same pieces; and the whole line (PosixFossil on a socketpair with 64 KiB buffers, blocks
// of 4 KiB as the kit sends them) against writing the very bytes the reader receives, 128 KiB
// at a time as cat does, read by the same reader into one buffer allocated once. Line and
// reference alternate over the rounds; the ratio's min / median / max are given.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "platform/line/clear_home.h"
#include "platform/line/cp437_utf8.h"
#include "platform/line/posix_fossil.h"
#include "platform/line/telnet_line.h"
#include "support/scoped_env.h"
#include "support/screen_samples.h"

namespace {

constexpr std::size_t kScreenSize = 4 << 20;
constexpr std::size_t kBlock = 4096;            // the kit's longest block
constexpr std::size_t kTransmitBuffer = 65536;  // the line's transmit buffer, emptied when full
constexpr int kSocketBuffer = 65536;
constexpr std::size_t kCatChunk = 128 * 1024;

struct Spread {
  double min = 0;
  double median = 0;
  double max = 0;
};

Spread SpreadOf(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return {samples.front(), samples[samples.size() / 2], samples.back()};
}

std::string SpreadNote(const Spread& ratio) {
  char text[96];
  std::snprintf(text, sizeof text, "ratio min %.3g, median %.3g, max %.3g", ratio.min, ratio.median,
                ratio.max);
  return text;
}

// Interleaved rounds of `measured` and `reference` (seconds each); the figure is the median
// throughput of `measured` in MB/s of the screen, the ratio t_reference / t_measured.
void Compare(const std::string& name, const std::function<double()>& measured,
             const std::function<double()>& reference, double goalRatio, double goalMbs = 0) {
  std::vector<double> ours;
  std::vector<double> theirs;
  std::vector<double> ratios;
  for (int round = 0; round < Repeats(9); ++round) {
    const double a = measured();
    const double b = reference();
    ours.push_back(a);
    theirs.push_back(b);
    ratios.push_back(b / a);
  }
  const Spread ratio = SpreadOf(ratios);
  const double mbs = kScreenSize / Median(ours) / 1e6;
  const double refMbs = kScreenSize / Median(theirs) / 1e6;
  char goal[64];
  if (goalMbs > 0) {
    std::snprintf(goal, sizeof goal, "at least %.0f MB/s", goalMbs);
  } else {
    std::snprintf(goal, sizeof goal, "ratio at least %.2g", goalRatio);
  }
  const bool met = goalMbs > 0 ? mbs >= goalMbs : ratio.median >= goalRatio;
  PrintRow(name, mbs, "MB/s", refMbs, goal, met, SpreadNote(ratio));
}

// The screen in the kit's blocks.
std::vector<std::string_view> Blocks(std::string_view screen) {
  std::vector<std::string_view> blocks;
  for (std::size_t at = 0; at < screen.size(); at += kBlock)
    blocks.push_back(screen.substr(at, kBlock));
  return blocks;
}

using Coding = std::function<void(std::string_view, std::string&)>;

// One coding over the whole screen into a buffer emptied whenever it fills, as the line's is;
// the reference appends the finished output of each block into the same kind of buffer.
void CompareCoding(const std::string& name, const std::string& screen, const Coding& makeCoding,
                   double goalMbs) {
  const std::vector<std::string_view> blocks = Blocks(screen);
  std::string coded;
  std::vector<std::size_t> ends;
  for (std::string_view block : blocks) {
    makeCoding(block, coded);
    ends.push_back(coded.size());
  }
  std::string out;
  out.reserve(kTransmitBuffer * 4);
  auto run = [&](auto&& append) {
    const int64_t start = NowNs();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (out.size() >= kTransmitBuffer) out.clear();
      append(i);
    }
    return (NowNs() - start) / 1e9;
  };
  Compare(
      name, [&] { return run([&](std::size_t i) { makeCoding(blocks[i], out); }); },
      [&] {
        return run([&](std::size_t i) {
          const std::size_t from = i == 0 ? 0 : ends[i - 1];
          out.append(coded, from, ends[i] - from);
        });
      },
      0, goalMbs);
}

void SetBuffers(int fd) {
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
}

// Sends through `send` on one end of a fresh socketpair while the other end is read into a
// buffer allocated once; seconds from the first byte handed over to the last byte read.
double TimeDelivery(std::size_t expected, const std::function<void(int fd)>& prepare,
                    const std::function<void(int fd)>& send) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 1e9;
  SetBuffers(fds[0]);
  SetBuffers(fds[1]);
  prepare(fds[1]);
  static std::vector<char> buffer(1 << 20);
  int64_t end = 0;
  std::size_t got = 0;
  std::thread reader([&] {
    ssize_t n;
    while (got < expected && (n = recv(fds[0], buffer.data(), buffer.size(), 0)) > 0) got += n;
    end = NowNs();
  });
  const int64_t start = NowNs();
  send(fds[1]);
  reader.join();
  close(fds[0]);
  close(fds[1]);
  if (got != expected) std::fprintf(stderr, "received %zu of %zu bytes\n", got, expected);
  return (end - start) / 1e9;
}

struct LineKind {
  const char* name;
  bool telnet;
  bool utf8;
};

void CompareLine(const LineKind& kind, ScreenContent content, const std::string& screen,
                 double goalRatio) {
  // What the reader receives: the telnet requests, then the screen in the line's coding.
  std::string wire;
  TelnetCodec telnet;
  if (kind.telnet) telnet.Start(wire);
  const std::size_t screenStart = wire.size();
  ClearHomeFilter clearHome;
  std::string plain;
  clearHome.Pass(screen, plain);
  std::string utf8;
  if (kind.utf8) AppendCp437AsUtf8(plain, utf8);
  const std::string& cp = kind.utf8 ? utf8 : plain;
  if (kind.telnet) {
    telnet.Send(cp, wire);
  } else {
    wire += cp;
  }
  const std::vector<std::string_view> blocks = Blocks(screen);
  std::optional<ScopedEnv> telnetEnv;
  std::optional<ScopedEnv> charsetEnv;
  if (kind.telnet) telnetEnv.emplace("DOOR_TELNET", "ON");
  if (kind.utf8) charsetEnv.emplace("DOOR_CHARSET", "UTF-8");
  std::optional<PosixFossil> fossil;
  auto line = [&] {
    return TimeDelivery(
        wire.size(),
        [&](int fd) {
          ScopedEnv com("DOOR_COM1", "fd:" + std::to_string(fd));
          fossil.emplace(NoteHandedOver(), OutputWaitHooks{});
          FossilRegs regs;
          regs.ax = kFossilInit1C << 8;
          regs.dx = 0;
          fossil->Call(regs);
        },
        [&](int) {
          for (std::string_view block : blocks) {
            while (!block.empty()) block.remove_prefix(fossil->WriteBlock(0, block).taken);
          }
          fossil->Drain();
          fossil.reset();
        });
  };
  auto cat = [&] {
    return TimeDelivery(
        wire.size() - screenStart, [](int) {},
        [&](int fd) {
          for (std::size_t at = screenStart; at < wire.size(); at += kCatChunk) {
            const std::size_t n = std::min(kCatChunk, wire.size() - at);
            for (std::size_t done = 0; done < n;) {
              ssize_t w = write(fd, wire.data() + at + done, n - done);
              if (w <= 0) return;
              done += static_cast<std::size_t>(w);
            }
          }
        });
  };
  Compare(std::string("line, ") + kind.name + ", " + std::string(ScreenContentName(content)), line,
          cat, goalRatio);
}

}  // namespace

int main() {
  for (ScreenContent content :
       {ScreenContent::Plain, ScreenContent::ShadeArt, ScreenContent::AnsiArt}) {
    CompareCoding("UTF-8 coding, " + std::string(ScreenContentName(content)),
                  ScreenSample(content, kScreenSize), AppendCp437AsUtf8, 700);
  }
  TelnetCodec telnet;
  for (ScreenContent content : {ScreenContent::ShadeArt, ScreenContent::EveryByte}) {
    CompareCoding(
        "telnet 0xFF doubling, " + std::string(ScreenContentName(content)),
        ScreenSample(content, kScreenSize),
        [&telnet](std::string_view bytes, std::string& out) { telnet.Send(bytes, out); }, 2000);
  }
  for (ScreenContent content : {ScreenContent::Clears, ScreenContent::AnsiArt}) {
    ClearHomeFilter filter;
    CompareCoding(
        "home after each clear, " + std::string(ScreenContentName(content)),
        ScreenSample(content, kScreenSize),
        [&filter](std::string_view bytes, std::string& out) { filter.Pass(bytes, out); }, 2000);
  }
  const LineKind kinds[] = {
      {"socket", false, false}, {"telnet", true, false}, {"UTF-8", false, true}};
  for (ScreenContent content : {ScreenContent::Plain, ScreenContent::ShadeArt,
                                ScreenContent::AnsiArt, ScreenContent::Clears}) {
    const std::string screen = ScreenSample(content, kScreenSize);
    for (const LineKind& kind : kinds) {
      double goal = kind.utf8 ? 0.6 : kind.telnet ? 0.7 : 0.8;
      if (content == ScreenContent::AnsiArt) goal = kind.utf8 ? 0.3 : 0.4;
      if (content == ScreenContent::Clears) goal = 0.5;
      CompareLine(kind, content, screen, goal);
    }
  }
  return 0;
}
