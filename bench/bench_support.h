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
// and, when `stdoutIsCaller`, also its standard output (for programs such as cat).
BenchChild StartChild(const std::string& program, const std::vector<std::string>& args,
                      const std::string& directory,
                      const std::vector<std::pair<std::string, std::string>>& env = {},
                      bool withCaller = true, bool stdoutIsCaller = false);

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

// One result row: "ROW|measurement|figure|reference|ratio|goal|verdict", collected by
// run_all.sh into the table. A reference of 0 prints no ratio.
void PrintRow(std::string_view measurement, double figure, std::string_view unit,
              double reference, std::string_view goal, bool met, std::string_view note = {});

// Median of the samples (they are sorted).
double Median(std::vector<double>& samples);

// The built door, and the number of repetitions the environment asks for (BENCH_REPEAT).
const char* DoorBinary();
int Repeats(int fallback);
