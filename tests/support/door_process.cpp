/*
 * Starts a program with its caller line on a socketpair or pty, then plays the caller from the
 * test. The constructor prepares descriptors, environment and arguments, forks, and lets the child
 * arrange its own descriptors before execve. All caller input passes through ReadAvailable into
 * received_, which only grows, so offsets into it stay valid. Running is where a normal exit is
 * collected; it sets exited_, which guards later signals and waits. The file helpers at the end
 * serve the capture directory as well as tests.
 */
#include "support/door_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

extern char** environ;

namespace {

// The number also stands in the "fd:3" values passed in DOOR_COM1, so the two must change
// together.
constexpr int kChildLineFd = 3;
constexpr int kWaitStepMs = 10;

// Variables that would make a child's run depend on the test runner's environment.
bool InheritedVariableDropped(std::string_view entry) {
  // Only the part before '=' is compared, so a value that mentions one of these names does not
  // drop its variable.
  std::string_view name = entry.substr(0, entry.find('='));
  return name.starts_with("DOOR_") || name == "OUTBUFF" || name == "RASEM" ||
         name == "KS_DEBUG" || name.starts_with("FAKETIME") || name == "LD_PRELOAD";
}

// Later additions replace earlier ones of the same name. options.env comes last, so a test can
// override even DOOR_COM1 or the faketime settings. When both faketime and faketimeFile are set,
// faketime wins.
std::vector<std::string> ChildEnvironment(const DoorProcessOptions& options,
                                          const std::string& lineValue) {
  std::vector<std::pair<std::string, std::string>> added;
  if (!lineValue.empty()) added.emplace_back("DOOR_COM1", lineValue);
  if (!options.faketime.empty()) {
    added.emplace_back("LD_PRELOAD", kFaketimeLibrary);
    added.emplace_back("FAKETIME", options.faketime);
    added.emplace_back("FAKETIME_NO_CACHE", "1");
  } else if (!options.faketimeFile.empty()) {
    added.emplace_back("LD_PRELOAD", kFaketimeLibrary);
    added.emplace_back("FAKETIME_TIMESTAMP_FILE", options.faketimeFile);
    added.emplace_back("FAKETIME_NO_CACHE", "1");
  }
  added.insert(added.end(), options.env.begin(), options.env.end());

  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!InheritedVariableDropped(*entry)) result.emplace_back(*entry);
  }
  for (const auto& [name, value] : added) {
    std::erase_if(result, [&](const std::string& e) { return e.starts_with(name + "="); });
    result.push_back(name + "=" + value);
  }
  return result;
}

// Does nothing on a descriptor that is not a terminal, since tcgetattr fails there.
void MakeRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return;
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
}

// A pty pair: the master for the test, the slave's descriptor and path for the child.
void OpenPty(int& master, int& slave, std::string& slavePath) {
  // O_NOCTTY keeps the pty from becoming the test runner's controlling terminal, and O_CLOEXEC
  // keeps it out of other programs the runner starts.
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    throw std::runtime_error("no pty");
  }
  slavePath = ptsname(master);
  slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) throw std::runtime_error("cannot open " + slavePath);
}

// The steady clock keeps time-outs right when the wall clock is changed during a run.
long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

DoorProcess::DoorProcess(const DoorProcessOptions& options) {
  captureDir_ = MakeTempDir("doorproc");
  int childLine = -1;  // becomes fd 3, or standard input and output for a stdio line
  int keptSlave = -1;
  std::string lineValue;
  switch (options.line) {
    case CallerLine::Socket:
    case CallerLine::SocketStdio: {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        throw std::runtime_error("socketpair failed");
      }
      callerFd_ = pair[0];
      childLine = pair[1];
      // For SocketStdio lineValue stays empty, so DOOR_COM1 is set only if options.env carries it.
      if (options.line == CallerLine::Socket) lineValue = "fd:3";
      if (options.lineSendBuffer > 0 &&
          setsockopt(childLine, SOL_SOCKET, SO_SNDBUF, &options.lineSendBuffer,
                     sizeof options.lineSendBuffer) != 0) {
        throw std::runtime_error("SO_SNDBUF failed");
      }
      break;
    }
    case CallerLine::PtyFd:
    case CallerLine::Stdio:
    case CallerLine::PtyPath: {
      std::string slavePath;
      OpenPty(callerFd_, childLine, slavePath);
      ptyPath_ = slavePath;
      // Applied before the fork, so the child finds these settings from its first read on.
      if (options.ptySettings) tcsetattr(childLine, TCSANOW, &*options.ptySettings);
      if (options.line == CallerLine::PtyPath) {
        // The door opens and sets up the device itself; the test keeps the slave open so that
        // the line does not read as hung up before the child has opened it.
        keptSlave = childLine;
        childLine = -1;
        lineValue = slavePath;
      } else {
        if (!options.ptySettings) MakeRaw(childLine);  // as a BBS hands over its pty
        lineValue = options.line == CallerLine::Stdio ? "stdio" : "fd:3";
      }
      break;
    }
    case CallerLine::None:
      break;
  }
  bool stdioLine = options.line == CallerLine::Stdio || options.line == CallerLine::SocketStdio;

  int keysPipe[2] = {-1, -1};
  if (!stdioLine && pipe2(keysPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  localKeysFd_ = keysPipe[1];

  // envp and argv point into these strings, so neither vector may change once its pointers are
  // taken. Everything is built before the fork, which leaves the child no strings to allocate
  // between fork and execve.
  std::vector<std::string> envStrings = ChildEnvironment(options, lineValue);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{options.program};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string stdoutPath = captureDir_ + "/stdout";
  std::string stderrPath = captureDir_ + "/stderr";

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A session of its own separates the child from the runner's controlling terminal, so a Ctrl-C
    // typed there does not reach it.
    setsid();
    // Out of the way of the descriptors numbered below, whatever number it had.
    if (childLine >= 0) childLine = fcntl(childLine, F_DUPFD, 64);
    // Setup failures end with _exit, which skips the exit handlers and buffered output copied from
    // the runner. 126 means the directory or the size limit could not be set, 127 that execve
    // failed.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (stdioLine) {
      // dup2 clears close-on-exec on the new number, so the line survives execve although the
      // socket or pty was opened with O_CLOEXEC.
      dup2(childLine, 0);
      dup2(childLine, 1);
    } else {
      dup2(keysPipe[0], 0);
      dup2(out, 1);
    }
    dup2(err, 2);
    if (childLine >= 0 && !stdioLine) dup2(childLine, kChildLineFd);
    // Closes everything above the descriptors just set up, including the child's copies of the
    // test's ends. A leftover copy of the keys pipe's write end would keep standard input from
    // ever reaching end of file.
    closefrom(stdioLine ? kChildLineFd : kChildLineFd + 1);
    // Without a line on fd 3, closefrom may have started at 4, and whatever the runner had open as
    // 3 would leak into the child.
    if (childLine < 0 || stdioLine) close(kChildLineFd);
    // A test runner started in the background may ignore some; a BBS's door starts clean.
    for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
    // The signal mask survives execve, so signals blocked in the runner would stay blocked in the
    // child.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Comes after every dup2, which would otherwise open 0, 1 or 2 again.
    for (int fd : options.closedAtStart) close(fd);
    rlimit noCore{0, 0};  // a door ended by a fault leaves no core file behind
    setrlimit(RLIMIT_CORE, &noCore);
    // The limit also covers the captured standard output and error, since they are ordinary files.
    if (options.fileSizeLimit != 0) {
      rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The test must not hold the child's end: while a copy is open here, the caller's end would not
  // report end of line after the child exits. For a PtyPath line childLine is -1 and the slave
  // stays open in keptSlave_.
  if (childLine >= 0) close(childLine);
  if (keysPipe[0] >= 0) close(keysPipe[0]);
  keptSlave_ = keptSlave;
}

// The child is killed and reaped first, so it can no longer write into the capture directory while
// that is being removed.
DoorProcess::~DoorProcess() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (callerFd_ >= 0) close(callerFd_);
  if (localKeysFd_ >= 0) close(localKeysFd_);
  if (keptSlave_ >= 0) close(keptSlave_);
  RemoveTree(captureDir_);
}

// Blocks until everything is taken. send comes first because MSG_NOSIGNAL turns a closed peer into
// an error instead of SIGPIPE; on a pty it fails with ENOTSOCK and write takes over.
bool DoorProcess::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    if (callerFd_ < 0) return false;
    ssize_t n = send(callerFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = write(callerFd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Works for socket lines only: on a pty send fails and the result is 0, the same as for a full
// buffer.
std::size_t DoorProcess::SendWithoutWaiting(std::string_view bytes) {
  if (callerFd_ < 0) return 0;
  ssize_t n = send(callerFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Does at most one read, of no more than 4096 bytes. Once the line is gone it still sleeps out the
// time-out, so the loops that call it do not spin.
void DoorProcess::ReadAvailable(int timeoutMs, std::size_t most) {
  if (callerFd_ < 0 || lineEnded_) {
    if (timeoutMs > 0) poll(nullptr, 0, timeoutMs);
    return;
  }
  pollfd pfd{callerFd_, POLLIN, 0};
  if (poll(&pfd, 1, timeoutMs) <= 0) return;
  char buffer[4096];
  ssize_t n = read(callerFd_, buffer, std::min(most, sizeof buffer));
  if (n > 0) {
    received_.append(buffer, static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // A pty master reads EIO while no slave is open: the line is gone unless we keep one.
    if (keptSlave_ < 0) lineEnded_ = true;
    else poll(nullptr, 0, kWaitStepMs);
  }
}

// Waits in slices of at most 100 ms, so a child's exit is noticed well before a long deadline. It
// gives up early only when the line has ended and the child has exited; a time-out shows only in
// the text missing from the result.
std::string DoorProcess::ReadUntil(std::string_view text, int timeoutMs, std::size_t from) {
  long long deadline = NowMs() + timeoutMs;
  while (received_.size() < from || received_.find(text, from) == std::string::npos) {
    long long left = deadline - NowMs();
    if (left <= 0) break;
    ReadAvailable(static_cast<int>(left < kWaitStepMs * 10 ? left : kWaitStepMs * 10));
    if (lineEnded_ && !Running()) break;
  }
  return received_;
}

std::string DoorProcess::ReadFor(int timeoutMs) {
  long long deadline = NowMs() + timeoutMs;
  // The time left is worked out anew from the deadline, so bytes that arrive early do not extend
  // the total wait.
  for (long long left = timeoutMs; left > 0; left = deadline - NowMs()) {
    ReadAvailable(static_cast<int>(left));
  }
  return received_;
}

std::size_t DoorProcess::ReadAtMost(std::size_t most, int timeoutMs) {
  const std::size_t before = received_.size();
  ReadAvailable(timeoutMs, most);
  return received_.size() - before;
}

// Takes ownership of fd and closes the previous line first. Text already received is kept, so
// offsets from before the switch still hold.
void DoorProcess::AdoptCaller(int fd) {
  CloseCaller();
  callerFd_ = fd;
  lineEnded_ = false;
}

void DoorProcess::CloseCaller() {
  if (callerFd_ >= 0) close(callerFd_);
  callerFd_ = -1;
  if (keptSlave_ >= 0) close(keptSlave_);
  keptSlave_ = -1;
}

// Does nothing for a line on standard input and output, where there is no keys pipe.
void DoorProcess::SendLocalKeys(std::string_view keys) {
  if (localKeysFd_ < 0) return;
  while (!keys.empty()) {
    ssize_t n = write(localKeysFd_, keys.data(), keys.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The child sees end of file after reading the keys still in the pipe, because this is the only
// write end left.
void DoorProcess::CloseLocalKeys() {
  if (localKeysFd_ >= 0) close(localKeysFd_);
  localKeysFd_ = -1;
}

// After the child is reaped its pid may belong to another process, hence the check on exited_.
void DoorProcess::Signal(int signalNumber) {
  if (!exited_ && pid_ > 0) kill(pid_, signalNumber);
}

// Collects the exit status without blocking, which can be done only once, so the result is kept. A
// child ended by SIGKILL (9) gives 128 + 9 = 137.
bool DoorProcess::Running() {
  if (exited_) return false;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    exited_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return !exited_;
}

int DoorProcess::Wait(int timeoutMs) {
  long long deadline = NowMs() + timeoutMs;
  while (Running()) {
    if (NowMs() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      exited_ = true;
      ADD_FAILURE() << "child did not end within " << timeoutMs << " ms; caller got:\n"
                    << received_;
      return -1;
    }
    ReadAvailable(kWaitStepMs);  // keeps the line flowing so the child never blocks on it
  }
  // Picks up, without waiting, bytes the child sent shortly before it ended.
  ReadAvailable(0);
  return exitCode_;
}

bool DoorProcess::PtySettings(termios& settings) const {
  return !ptyPath_.empty() && callerFd_ >= 0 && tcgetattr(callerFd_, &settings) == 0;
}

std::string DoorProcess::StdoutText() const { return ReadFileBytes(captureDir_ + "/stdout"); }

std::string DoorProcess::StderrText() const { return ReadFileBytes(captureDir_ + "/stderr"); }

std::string MakeTempDir(std::string_view prefix) {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp replaces the six X characters in place, so pattern itself becomes the directory's
  // path. An empty TMPDIR counts as unset.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" +
                        std::string(prefix) + ".XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as empty, the same as an empty file.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void RemoveTree(const std::string& path) {
  if (path.empty()) return;
  DIR* dir = opendir(path.c_str());
  if (dir != nullptr) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string child = path + "/" + name;
      struct stat st{};
      // lstat does not follow symbolic links: a link to a directory is unlinked, and the tree it
      // points to stays untouched.
      if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        RemoveTree(child);
      } else {
        unlink(child.c_str());
      }
    }
    closedir(dir);
  }
  rmdir(path.c_str());
}

void SetFaketimeFile(const std::string& path, std::string_view time) {
  // The new file lies beside the old one, hence on the same file system, where rename swaps it in
  // as one step.
  const std::string next = path + ".next";
  WriteFileBytes(next, std::string(time) + "\n");
  if (std::rename(next.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot set " + path);
}
