// A 1 MiB screen file (the first welcome screen) shown to a caller on a socket, against cat of
// the same file into the same kind of socket; and shown in a local session whose standard
// output (the transcript) is a pipe, against cat of the file into a pipe.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "vote/vote_bbs.h"

namespace {

constexpr std::size_t kScreenBytes = 1 << 20;
constexpr int kTimeoutMs = 60000;

std::string ScreenFile() {
  std::string file;
  for (int line = 0; file.size() < kScreenBytes; ++line) {
    std::string text = "Line " + std::to_string(line) + " of a big welcome screen ";
    text.resize(78, static_cast<char>('a' + line % 26));
    file += text + "\r\n";
  }
  file.resize(kScreenBytes - 2);
  return file + "\r\n";
}

// Bytes per second from the first byte to the end marker (door) or the end of the line (cat).
double DoorRate(const VoteBbs& bbs,
                const std::vector<std::pair<std::string, std::string>>& env = {}) {
  BenchChild door = StartChild(DoorBinary(), {}, bbs.Dir(), env);
  const int64_t first = ReadUntil(door, "Line 0 ", kTimeoutMs);
  const std::size_t startAt = door.received.find("Line 0 ");
  const int64_t last = ReadUntil(door, "P2", kTimeoutMs, startAt);
  const std::size_t bytes = door.received.find("P2", startAt) - startAt;
  SendKeys(door, "x");
  WaitChild(door, kTimeoutMs);
  if (first < 0 || last < 0 || bytes < kScreenBytes) {
    std::fprintf(stderr, "the door did not show the whole screen (%zu bytes)\n", bytes);
    return 0;
  }
  return bytes / ((last - first) / 1e9);
}

double CatRate(const VoteBbs& bbs) {
  BenchChild cat = StartChild("/bin/cat", {"VOTEWEL1.ANS"}, bbs.Dir(), {}, true, true);
  const int64_t first = ReadFirstByte(cat, kTimeoutMs);
  const int64_t last = ReadToEnd(cat, kTimeoutMs);
  WaitChild(cat, kTimeoutMs);
  return cat.received.size() / ((last - first) / 1e9);
}

// A local session: the drop file names COM0, the sysop's keys come on standard input (a
// socket) and the transcript leaves on standard output (a pipe), read here as the caller's line.
BenchChild StartLocal(const std::string& program, const std::vector<std::string>& args,
                      const std::string& directory, int& keysFd) {
  int keys[2] = {-1, -1};
  int transcript[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, keys) != 0 ||
      pipe2(transcript, O_CLOEXEC) != 0) {
    std::perror("local session");
    std::exit(1);
  }
  BenchChild child;
  child.startedNs = NowNs();
  child.pid = fork();
  if (child.pid == 0) {
    dup2(keys[1], STDIN_FILENO);
    dup2(transcript[1], STDOUT_FILENO);
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<std::string> argText = {program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(keys[1]);
  close(transcript[1]);
  keysFd = keys[0];
  child.callerFd = transcript[0];
  return child;
}

double LocalDoorRate(const VoteBbs& bbs) {
  int keys = -1;
  BenchChild door = StartLocal(DoorBinary(), {}, bbs.Dir(), keys);
  const int64_t first = ReadUntil(door, "Line 0 ", kTimeoutMs);
  const std::size_t startAt = door.received.find("Line 0 ");
  const int64_t last = ReadUntil(door, "P2", kTimeoutMs, startAt);
  const std::size_t bytes = door.received.find("P2", startAt) - startAt;
  if (write(keys, "x", 1) != 1) std::perror("local keys");
  WaitChild(door, kTimeoutMs);
  close(keys);
  if (first < 0 || last < 0 || bytes < kScreenBytes) {
    std::fprintf(stderr, "the local door did not show the whole screen (%zu bytes)\n", bytes);
    return 0;
  }
  return bytes / ((last - first) / 1e9);
}

double LocalCatRate(const VoteBbs& bbs) {
  int keys = -1;
  BenchChild cat = StartLocal("/bin/cat", {"VOTEWEL1.ANS"}, bbs.Dir(), keys);
  const int64_t first = ReadFirstByte(cat, kTimeoutMs);
  const int64_t last = ReadToEnd(cat, kTimeoutMs);
  WaitChild(cat, kTimeoutMs);
  close(keys);
  return cat.received.size() / ((last - first) / 1e9);
}

}  // namespace

int main() {
  VoteBbs bbs;
  bbs.WriteFile("VOTEWEL1.ANS", ScreenFile());
  double door = 0;
  double telnet = 0;
  double utf8 = 0;
  double cat = 0;
  double local = 0;
  double localCat = 0;
  for (int i = 0; i < Repeats(3); ++i) {
    door = std::max(door, DoorRate(bbs));
    telnet = std::max(telnet, DoorRate(bbs, {{"DOOR_TELNET", "ON"}}));
    utf8 = std::max(utf8, DoorRate(bbs, {{"DOOR_CHARSET", "UTF-8"}}));
    cat = std::max(cat, CatRate(bbs));
  }
  VoteBbs localBbs;
  localBbs.WriteFile("VOTEWEL1.ANS", ScreenFile());
  DorinfoFields fields;
  fields.FirstName = "Vera";
  fields.LastName = "Voter";
  fields.Security = kVoterLevel;
  localBbs.WriteDorinfo(fields);  // COM0: a local session
  for (int i = 0; i < Repeats(3); ++i) {
    local = std::max(local, LocalDoorRate(localBbs));
    localCat = std::max(localCat, LocalCatRate(localBbs));
  }
  PrintRow("1 MiB screen file to a socket caller (door vs cat)", door / 1e6, "MB/s", cat / 1e6,
           "at least 0.8 of cat", door >= 0.8 * cat);
  PrintRow("the same with DOOR_TELNET=ON (door vs cat)", telnet / 1e6, "MB/s", cat / 1e6,
           "at least 0.5 of cat", telnet >= 0.5 * cat);
  PrintRow("the same with DOOR_CHARSET=UTF-8 (door vs cat)", utf8 / 1e6, "MB/s", cat / 1e6,
           "at least 0.5 of cat", utf8 >= 0.5 * cat);
  PrintRow("the same in a local session, standard output a pipe (door vs cat to a pipe)",
           local / 1e6, "MB/s", localCat / 1e6, "at least 0.5 of cat", local >= 0.5 * localCat);
  return 0;
}
