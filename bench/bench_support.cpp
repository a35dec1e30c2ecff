/*
 * Starts a program under a clock, feeds and reads it over a socketpair, and reports what it
 * measured. There are two ways to read. The BenchChild functions go through ReadSome, which polls
 * against a deadline, appends to `received` and sets callerFd to -1 once the line ends, the sign
 * their loops stop on. SpanReader instead makes blocking reads on a bare descriptor and relies on
 * SIGALRM and the process-wide timedOut flag, so only one such read can be timed at once. A
 * started child has to be reaped with WaitChild or KillChild, which also close the line.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace {

// Must agree with the "fd:3" that StartChild puts in DOOR_COM1.
constexpr int kChildLineFd = 3;

// Environment of the child: ours without the door's own variables, plus `extra`.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    if (entry.starts_with("DOOR_") || entry.starts_with("OUTBUFF=") ||
        entry.starts_with("RASEM=") || entry.starts_with("KS_DEBUG=") ||
        entry.starts_with("FAKETIME") || entry.starts_with("LD_PRELOAD="))
      continue;
    env.emplace_back(entry);
  }
  // Added after the filter, so a DOOR_ variable given in `extra` still reaches the child.
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

// Reads once (waiting up to timeoutMs); false at the end of the line or on time-out.
bool ReadSome(BenchChild& child, int timeoutMs) {
  if (child.callerFd < 0) return false;
  pollfd pfd{child.callerFd, POLLIN, 0};
  const int ready = poll(&pfd, 1, timeoutMs);
  // A time-out leaves callerFd open, so callers tell it from the end of the line by looking at
  // callerFd, not at this result.
  if (ready <= 0) return false;
  char buffer[65536];
  const ssize_t n = read(child.callerFd, buffer, sizeof buffer);
  if (n > 0) {
    child.received.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  // True here means "try again": nothing was appended, but the line is still open.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  close(child.callerFd);
  child.callerFd = -1;
  return false;
}

constexpr std::size_t kSpanBufferBytes = 1 << 20;
constexpr std::size_t kTailBytes = 256;  // longer than any mark searched for

volatile sig_atomic_t timedOut = 0;
void OnAlarm(int) { timedOut = 1; }

// A blocking read that SIGALRM interrupts: no poll call between reads, and still no hang.
void AlarmAfter(int timeoutMs) {
  struct sigaction action {};
  action.sa_handler = OnAlarm;  // no SA_RESTART: the read returns EINTR
  sigaction(SIGALRM, &action, nullptr);
  // Cleared before the alarm is set, or a time-out of an earlier read would end this one at its
  // first interruption.
  timedOut = 0;
  // alarm counts whole seconds, so the time is rounded up: 1500 ms becomes 2 s. A timeoutMs of 0
  // becomes alarm(0), which sets no limit.
  alarm(static_cast<unsigned>((timeoutMs + 999) / 1000));
}

// Where `mark` starts, counted from the block's first byte (negative: in the kept tail).
std::optional<std::ptrdiff_t> FindMark(std::string_view tail, std::string_view block,
                                       std::string_view mark) {
  const std::size_t inBlock = block.find(mark);
  if (inBlock != std::string_view::npos) return static_cast<std::ptrdiff_t>(inBlock);
  // A mark split between the tail and the block.
  const std::size_t fromTail = std::min(tail.size(), mark.size() - 1);
  char joint[2 * kTailBytes];
  const std::size_t fromBlock = std::min(block.size(), mark.size() - 1);
  std::memcpy(joint, tail.data() + tail.size() - fromTail, fromTail);
  std::memcpy(joint + fromTail, block.data(), fromBlock);
  const std::size_t inJoint = std::string_view(joint, fromTail + fromBlock).find(mark);
  if (inJoint == std::string_view::npos) return std::nullopt;
  // With tail "xab", block "cdy" and mark "abcd", the joint is "xabcdy", the mark is at 1 and
  // fromTail is 3, giving -2: it starts two bytes before the block.
  return static_cast<std::ptrdiff_t>(inJoint) - static_cast<std::ptrdiff_t>(fromTail);
}

int LeftMs(int64_t deadlineNs) {
  // Never negative, because poll takes a negative time-out as "wait for ever". Less than a
  // millisecond left becomes 0, a poll that does not wait.
  const int64_t left = (deadlineNs - NowNs()) / 1000000;
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

BenchChild StartChild(const std::string& program, const std::vector<std::string>& args,
                      const std::string& directory,
                      const std::vector<std::pair<std::string, std::string>>& env,
                      bool withCaller, bool stdoutIsCaller, int socketBufferBytes) {
  int pair[2] = {-1, -1};
  // Close-on-exec keeps the caller's end out of the started program; if the child held a copy, it
  // would not see the line close when the bench closes its own.
  if (withCaller && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    throw std::runtime_error("socketpair failed");
  if (withCaller && socketBufferBytes > 0) {
    for (const int end : pair) {
      setsockopt(end, SOL_SOCKET, SO_SNDBUF, &socketBufferBytes, sizeof socketBufferBytes);
      setsockopt(end, SOL_SOCKET, SO_RCVBUF, &socketBufferBytes, sizeof socketBufferBytes);
    }
  }
  std::vector<std::pair<std::string, std::string>> extra = env;
  if (withCaller) extra.emplace_back("DOOR_COM1", "fd:3");
  std::vector<std::string> envText = ChildEnvironment(extra);
  std::vector<char*> envp;
  // These pointers lead into the strings' own storage, so envText must be complete before this
  // loop and unchanged until the exec. The same holds for argText below.
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argText = {program};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);

  BenchChild child;
  child.startedNs = NowNs();
  child.pid = fork();
  if (child.pid < 0) throw std::runtime_error("fork failed");
  if (child.pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    if (withCaller) {
      // dup2 of a descriptor onto itself does nothing and would leave close-on-exec set, so the
      // flag is cleared by hand in that case.
      if (pair[1] == kChildLineFd) fcntl(kChildLineFd, F_SETFD, 0);
      else dup2(pair[1], kChildLineFd);  // the copy has no close-on-exec
      if (stdoutIsCaller) dup2(pair[1], STDOUT_FILENO);
    }
    // _exit leaves without flushing the stdio buffers copied from the bench, which would print its
    // pending output twice. The directory changes before the exec, so a relative `program` is
    // looked up from `directory`; PATH is not searched.
    if (chdir(directory.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (withCaller) {
    // While the bench kept this end open, reading callerFd would never report the end of the line
    // after the child exits.
    close(pair[1]);
    child.callerFd = pair[0];
  }
  return child;
}

int64_t ReadUntil(BenchChild& child, std::string_view text, int timeoutMs, std::size_t from) {
  const int64_t deadline = NowNs() + static_cast<int64_t>(timeoutMs) * 1000000;
  // Only the newly read bytes (and the tail a split text may start in) are searched, so the
  // caller keeps up with the fastest sender.
  std::size_t searchFrom = from;
  while (child.received.size() < from ||
         child.received.find(text, searchFrom) == std::string::npos) {
    // After 10 bytes without a two-byte text, the next search starts at 9, since the last byte may
    // be the text's first. The condition keeps searchFrom from falling below `from`.
    if (child.received.size() >= from + text.size())
      searchFrom = child.received.size() - text.size() + 1;
    // Tested after the search, so a text that came just before the line closed is still found.
    if (child.callerFd < 0 || NowNs() >= deadline) return -1;
    ReadSome(child, LeftMs(deadline));
  }
  return NowNs();
}

int64_t ReadFirstByte(BenchChild& child, int timeoutMs) {
  const int64_t deadline = NowNs() + static_cast<int64_t>(timeoutMs) * 1000000;
  while (child.received.empty()) {
    if (child.callerFd < 0 || NowNs() >= deadline) return -1;
    ReadSome(child, LeftMs(deadline));
  }
  return NowNs();
}

int64_t ReadToEnd(BenchChild& child, int timeoutMs) {
  const int64_t deadline = NowNs() + static_cast<int64_t>(timeoutMs) * 1000000;
  int64_t last = NowNs();
  while (child.callerFd >= 0 && NowNs() < deadline) {
    // The read that meets the end returns false and leaves `last` alone, so the wait for the close
    // is not counted. If nothing comes, the result is the time of the call.
    if (ReadSome(child, LeftMs(deadline))) last = NowNs();
  }
  return last;
}

void SendKeys(BenchChild& child, std::string_view keys) {
  while (!keys.empty() && child.callerFd >= 0) {
    // MSG_NOSIGNAL turns a write to a closed line into an error; otherwise SIGPIPE would end the
    // bench. A partial send goes round again with the rest, while an error drops it silently.
    const ssize_t n = send(child.callerFd, keys.data(), keys.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

int WaitChild(BenchChild& child, int timeoutMs, rusage* usage) {
  const int64_t deadline = NowNs() + static_cast<int64_t>(timeoutMs) * 1000000;
  int status = 0;
  rusage own{};
  for (;;) {
    // WNOHANG returns 0 while the child runs, which leaves room to drain the line between checks.
    const pid_t done = wait4(child.pid, &status, WNOHANG, usage != nullptr ? usage : &own);
    if (done == child.pid) break;
    if (NowNs() >= deadline) {
      kill(child.pid, SIGKILL);
      wait4(child.pid, &status, 0, usage != nullptr ? usage : &own);
      std::fprintf(stderr, "child %d killed after %d ms\n", child.pid, timeoutMs);
      break;
    }
    // Keep draining the line so the child never blocks on a full socket.
    if (!ReadSome(child, 5)) usleep(1000);
  }
  // Bytes still waiting in the socket are lost here, so a caller that needs the whole output calls
  // ReadToEnd first.
  if (child.callerFd >= 0) close(child.callerFd);
  child.callerFd = -1;
  // A child ended by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

double RunToEndMs(const std::string& program, const std::vector<std::string>& args,
                  const std::string& directory, rusage* usage) {
  BenchChild child = StartChild(program, args, directory, {}, false);
  rusage own{};
  int status = 0;
  while (wait4(child.pid, &status, 0, usage != nullptr ? usage : &own) < 0 && errno == EINTR) {
  }
  return (NowNs() - child.startedNs) / 1e6;
}

void KillChild(BenchChild& child) {
  kill(child.pid, SIGKILL);
  WaitChild(child, 10000);
}

int64_t ChildCpuNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  // Stays -1 when the file cannot be opened, as after the child has been reaped.
  long long onCpu = -1;
  in >> onCpu;
  return onCpu;
}

// KeepTail appends at most 255 bytes to at most 256 before trimming, so this reserve spares it any
// reallocation.
SpanReader::SpanReader() : buffer_(kSpanBufferBytes) { tail_.reserve(2 * kTailBytes); }

std::size_t SpanReader::ReadBlock(int fd) {
  for (;;) {
    const ssize_t n = read(fd, buffer_.data(), buffer_.size());
    if (n > 0) return static_cast<std::size_t>(n);
    // Another signal's interruption is retried; only the alarm's ends the read.
    if (n < 0 && errno == EINTR && timedOut == 0) continue;
    return 0;
  }
}

// Call it after FindMark, which needs the tail as it was before the current block. A tail of 200
// bytes and a block of 100 make 300, of which the oldest 44 go.
void SpanReader::KeepTail(std::size_t n) {
  if (n >= kTailBytes) {
    tail_.assign(buffer_.data() + n - kTailBytes, kTailBytes);
    return;
  }
  tail_.append(buffer_.data(), n);
  if (tail_.size() > kTailBytes) tail_.erase(0, tail_.size() - kTailBytes);
}

TimedSpan SpanReader::Read(int fd, std::string_view startMark, std::size_t length,
                           std::string_view endMark, int timeoutMs) {
  TimedSpan span;
  AlarmAfter(timeoutMs);
  tail_.clear();
  std::size_t total = 0;  // stream bytes before the current block
  std::size_t end = 0;    // stream offset just past the span, once its start has come
  for (;;) {
    const std::size_t n = ReadBlock(fd);
    // Taken before the search, so the time spent looking for marks is not part of the figure.
    const int64_t at = NowNs();
    if (n == 0) break;
    if (span.firstNs < 0) {
      const auto start = FindMark(tail_, std::string_view(buffer_.data(), n), startMark);
      if (start) {
        span.firstNs = at;
        // With 1000 bytes before this block and a start of -2, the span begins at stream offset
        // 998.
        span.before = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(total) + *start);
        end = span.before + length;
      }
    }
    // Not an else: one block may hold both the start and the end of the span.
    if (span.firstNs >= 0 && total + n >= end) {
      span.lastNs = at;
      // The span's last bytes, part of them perhaps in the tail of the blocks before.
      std::string last;
      // endMark must be no longer than the span or the kept tail. With total 1000, end 1003 and a
      // five-byte mark, markAt is 998: two bytes come from the tail and three from the buffer.
      const std::size_t markAt = end - endMark.size();
      if (markAt < total) last = tail_.substr(tail_.size() - (total - markAt));
      last.append(buffer_.data() + (markAt > total ? markAt - total : 0),
                  end - std::max(markAt, total));
      span.whole = last == endMark;
      break;
    }
    total += n;
    KeepTail(n);
  }
  // Cancels the pending alarm, which would otherwise interrupt whatever the bench does next.
  alarm(0);
  return span;
}

bool SpanReader::ReadUntil(int fd, std::string_view text, int timeoutMs) {
  AlarmAfter(timeoutMs);
  // A text begun in an earlier call's bytes is therefore not matched, and bytes after the text in
  // its last block are consumed.
  tail_.clear();
  bool found = false;
  while (!found) {
    const std::size_t n = ReadBlock(fd);
    if (n == 0) break;
    found = FindMark(tail_, std::string_view(buffer_.data(), n), text).has_value();
    KeepTail(n);
  }
  alarm(0);
  return found;
}

bool SpanReader::Record(int fd, std::string_view text, std::string& all, int timeoutMs) {
  AlarmAfter(timeoutMs);
  bool found = false;
  while (!found) {
    const std::size_t n = ReadBlock(fd);
    if (n == 0) break;
    // Worked out before the append. With 100 bytes held and a four-byte text the search starts at
    // 97, so a text begun in what `all` already held is found too.
    const std::size_t from = all.size() >= text.size() ? all.size() - text.size() + 1 : 0;
    all.append(buffer_.data(), n);
    found = all.find(text, from) != std::string::npos;
  }
  alarm(0);
  return found;
}

long ChildPeakRssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string field;
  // Goes word by word until the label, whose next word is the number. A process that is gone has
  // no file to open and gives -1.
  while (in >> field) {
    if (field == "VmHWM:") {
      long kb = -1;
      in >> kb;
      return kb;
    }
  }
  return -1;
}

void PrintTextRow(std::string_view measurement, std::string_view figure,
                  std::string_view reference, std::string_view ratio, std::string_view goal,
                  std::string_view verdict) {
  std::printf("ROW|%.*s|%.*s|%.*s|%.*s|%.*s|%.*s\n", static_cast<int>(measurement.size()),
              measurement.data(), static_cast<int>(figure.size()), figure.data(),
              static_cast<int>(reference.size()), reference.data(),
              static_cast<int>(ratio.size()), ratio.data(), static_cast<int>(goal.size()),
              goal.data(), static_cast<int>(verdict.size()), verdict.data());
  // Gets the row out at once even into a pipe, so it is kept if a later measurement fails.
  std::fflush(stdout);
}

void PrintRow(std::string_view measurement, double figure, std::string_view unit,
              double reference, std::string_view goal, bool met, std::string_view note) {
  char figureText[64];
  char referenceText[64];
  char ratioText[32] = "-";
  std::snprintf(figureText, sizeof figureText, "%.3f %.*s", figure, static_cast<int>(unit.size()),
                unit.data());
  std::snprintf(referenceText, sizeof referenceText, "%.3f %.*s", reference,
                static_cast<int>(unit.size()), unit.data());
  if (reference != 0) std::snprintf(ratioText, sizeof ratioText, "%.3g", figure / reference);
  std::string verdict = met ? "met" : "NOT met";
  if (!note.empty()) verdict.append(": ").append(note);
  PrintTextRow(measurement, figureText, referenceText, ratioText, goal, verdict);
}

double Median(std::vector<double>& samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // For an even count this is the upper of the two middle samples: the third of four.
  return samples[samples.size() / 2];
}

const char* DoorBinary() { return TVOTE_BINARY; }

int Repeats(int fallback) {
  const char* text = std::getenv("BENCH_REPEAT");
  // Text that is not a number reads as 0 and so falls back, as do zero and negative values.
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : fallback;
}

bool Selected(std::string_view measurement) {
  const char* only = std::getenv("BENCH_ONLY");
  return only == nullptr || measurement.find(only) != std::string_view::npos;
}
