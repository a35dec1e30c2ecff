// The local transcript on standard output of each kind, a regular file, a pipe or a socket read
// slowly, gets every byte written in order, from writes of every size: small ones that wait for
// a block, large ones that leave from the writer's bytes, and ones that find bytes waiting; a
// pipe whose reader has gone costs the transcript and nothing else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/local_console.h"
#include "support/screen_contents.h"

namespace {

// Standard output on `out` and standard input on the null device, for as long as it lives, so
// that the console on the process's terminal finds them.
class StdioOn {
 public:
  explicit StdioOn(int out) {
    fflush(stdout);
    savedOut_ = dup(STDOUT_FILENO);
    savedIn_ = dup(STDIN_FILENO);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(out, STDOUT_FILENO);
    dup2(null, STDIN_FILENO);
    close(null);
  }
  ~StdioOn() { Restore(); }
  StdioOn(const StdioOn&) = delete;
  StdioOn& operator=(const StdioOn&) = delete;
  void Restore() {
    if (savedOut_ < 0) return;
    dup2(savedOut_, STDOUT_FILENO);
    dup2(savedIn_, STDIN_FILENO);
    close(savedOut_);
    close(savedIn_);
    savedOut_ = -1;
  }

 private:
  int savedOut_ = -1;
  int savedIn_ = -1;
};

// A screen of text and art cut into writes of sizes around the block and the straight write,
// and far below and above them.
std::vector<std::string> Writes() {
  const std::string screen = GeneratedScreen(ScreenKind::PlainText, 700 * 1024, 3) +
                             GeneratedScreen(ScreenKind::AnsiArt, 700 * 1024, 4);
  const std::size_t sizes[] = {1, 37, 16 * 1024, 100, 16 * 1024 - 1, 70000, 3, 16 * 1024 + 1,
                               300 * 1024, 2048, 32 * 1024, 9, 32 * 1024 - 1, 5000, 16 * 1024};
  std::vector<std::string> writes;
  for (std::size_t at = 0, i = 0; at < screen.size(); at += writes.back().size(), ++i) {
    writes.push_back(screen.substr(at, sizes[i % std::size(sizes)]));
  }
  return writes;
}

std::string Joined(const std::vector<std::string>& writes) {
  std::string all;
  for (const std::string& w : writes) all += w;
  return all;
}

// Everything written goes to the transcript, which has left once the console is refreshed.
void WriteAll(const std::vector<std::string>& writes) {
  LocalConsole console{OutputWaitHooks{}};
  DecideLocalConsole(console, false);
  ASSERT_EQ(CurrentLocalConsoleMode(console), LocalConsoleMode::Transcript);
  for (const std::string& w : writes) LocalWrite(console, w);
  RefreshLocalConsole(console);
}

// Reads `fd` until `size` bytes have come, a few KiB at a time, so that the writer finds it full
// again and again.
std::string ReadSlowly(int fd, std::size_t size) {
  std::string got;
  char buffer[3000];
  while (got.size() < size) {
    pollfd in{fd, POLLIN, 0};
    if (poll(&in, 1, 30000) <= 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

TEST(ConsoleTranscriptOutput, ARegularFileGetsEveryByte) {
  char path[] = "/tmp/tvote-transcript-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  const std::vector<std::string> writes = Writes();
  {
    StdioOn stdio(fd);
    WriteAll(writes);
  }
  std::string got;
  char buffer[65536];
  ssize_t n;
  lseek(fd, 0, SEEK_SET);
  while ((n = read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  const std::string expected = Joined(writes);
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

struct SlowReaderCase {
  const char* name;
  bool socket;  // a socket is written a pipe's atomic size each time poll finds room
};

void PrintTo(const SlowReaderCase& c, std::ostream* os) { *os << c.name; }

class ConsoleTranscriptSlowReader : public ::testing::TestWithParam<SlowReaderCase> {};

TEST_P(ConsoleTranscriptSlowReader, GetsEveryByteInOrder) {
  int ends[2];
  if (GetParam().socket) {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  } else {
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  }
  const std::vector<std::string> writes = Writes();
  const std::string expected = Joined(writes);
  std::string got;
  std::thread reader([&] { got = ReadSlowly(ends[0], expected.size()); });
  {
    StdioOn stdio(ends[1]);
    WriteAll(writes);
  }
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ConsoleTranscriptSlowReader,
                         ::testing::Values(SlowReaderCase{"Pipe", false}, SlowReaderCase{"Socket", true}),
                         [](const ::testing::TestParamInfo<SlowReaderCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ConsoleTranscriptOutput, APipeWhoseReaderHasGoneLeavesTheScreenGoingOn) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  close(ends[0]);
  const auto oldPipeAction = signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> writes = Writes();
  {
    StdioOn stdio(ends[1]);
    LocalConsole console{OutputWaitHooks{}};
    DecideLocalConsole(console, false);
    for (const std::string& w : writes) LocalWrite(console, w);
    LocalWrite(console, "\x1b[2J\x1b[0mlast words");
    RefreshLocalConsole(console);
    stdio.Restore();
    EXPECT_EQ(CellAt(ConsoleScreen(console), 1, 1).ch, 'l');
    EXPECT_EQ(LocalWhereX(console), 11);
  }
  signal(SIGPIPE, oldPipeAction);
  close(ends[1]);
}

}  // namespace
