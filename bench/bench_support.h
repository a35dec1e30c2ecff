#pragma once
// What the benchmarks share: starting a program with the caller on a socketpair (standard
// output to /dev/null, as a BBS that does not watch the local console), reading the caller's
// side against a clock, the child's CPU and memory, and one result row per measurement.

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct BenchChild {
  pid_t pid = -1;
  int callerFd = -1;       // the caller's end of the line; -1 when none
  int64_t startedNs = 0;   // just before fork
  std::string received;
};

// Monotonic time in nanoseconds.
int64_t NowNs();

// Starts `program` in `directory`; with a caller line the child's end is fd 3 (DOOR_COM1=fd:3)
// and, when `stdoutIsCaller`, also its standard output (for programs such as cat). A
// `socketBufferBytes` above 0 sets both ends' send and receive buffers to that size.
BenchChild StartChild(const std::string& program, const std::vector<std::string>& args,
                      const std::string& directory,
                      const std::vector<std::pair<std::string, std::string>>& env = {},
                      bool withCaller = true, bool stdoutIsCaller = false,
                      int socketBufferBytes = 0);

// Reads until `text` appears at or after `from`; returns the time it arrived (ns), or -1 on
// time-out or end of the line.
int64_t ReadUntil(BenchChild& child, std::string_view text, int timeoutMs, std::size_t from = 0);
// Reads until the first byte arrives; returns its time (ns), or -1.
int64_t ReadFirstByte(BenchChild& child, int timeoutMs);
// Reads to the end of the line; returns the time of the last read (ns).
int64_t ReadToEnd(BenchChild& child, int timeoutMs);
void SendKeys(BenchChild& child, std::string_view keys);

// Waits for the child (killing it after the time-out); exit code, or 128 + signal.
int WaitChild(BenchChild& child, int timeoutMs, rusage* usage = nullptr);
// Runs `program` in `directory` to its end with no caller line (standard output /dev/null),
// waiting in the kernel, so that a short run is not rounded up to a polling step; its wall time
// in milliseconds from just before fork.
double RunToEndMs(const std::string& program, const std::vector<std::string>& args,
                  const std::string& directory, rusage* usage = nullptr);
// Kills the child and reaps it.
void KillChild(BenchChild& child);
// CPU time the running child has used so far, in nanoseconds (/proc/PID/schedstat).
int64_t ChildCpuNs(pid_t pid);
// Peak resident memory of the running child's program so far, in KiB (VmHWM). Unlike wait4's
// ru_maxrss it leaves out the pages the child had from the bench before its exec.
long ChildPeakRssKb(pid_t pid);

// A stream timed from the first byte of a marked span to its last, read into one buffer
// allocated once, so that the reader costs one read call per block and nothing else.
struct TimedSpan {
  int64_t firstNs = -1;    // when the read holding the span's first byte returned
  int64_t lastNs = -1;     // when the read holding its last byte returned
  std::size_t before = 0;  // bytes of the stream ahead of the span
  bool whole = false;      // the span arrived whole and ends with the end mark
};
class SpanReader {
 public:
  SpanReader();
  // Reads `fd` until the `length` bytes that start with `startMark` have come, the last of
  // them ending `endMark`; gives up after `timeoutMs` or at the end of the stream.
  TimedSpan Read(int fd, std::string_view startMark, std::size_t length,
                 std::string_view endMark, int timeoutMs);
  // Reads on until `text` has come (true) or the stream ends or times out (false).
  bool ReadUntil(int fd, std::string_view text, int timeoutMs);
  // Appends what comes to `all` until `text` has come (true), the stream ends or times out.
  bool Record(int fd, std::string_view text, std::string& all, int timeoutMs);

 private:
  // One read into the buffer: its length, or 0 at the end of the stream or on time-out.
  std::size_t ReadBlock(int fd);
  // Keeps the last bytes of the stream so that a mark split over two reads is still found.
  void KeepTail(std::size_t n);
  std::vector<char> buffer_;
  std::string tail_;
};

// One result row: "ROW|measurement|figure|reference|ratio|goal|verdict", collected by
// run_all.sh into the table. A reference of 0 prints no ratio.
void PrintRow(std::string_view measurement, double figure, std::string_view unit,
              double reference, std::string_view goal, bool met, std::string_view note = {});
// The same row with every column already written out.
void PrintTextRow(std::string_view measurement, std::string_view figure,
                  std::string_view reference, std::string_view ratio, std::string_view goal,
                  std::string_view verdict);

// Median of the samples (they are sorted).
double Median(std::vector<double>& samples);

// The built door, and the number of repetitions the environment asks for (BENCH_REPEAT).
const char* DoorBinary();
int Repeats(int fallback);
// Whether a row is to be measured: all of them, or those whose name holds BENCH_ONLY (one row
// on its own, for a profile).
bool Selected(std::string_view measurement);
