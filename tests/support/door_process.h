#pragma once
// Runs a real program (the door, or a test program) as a child process with the caller's line
// wired to the test, and captures its standard output and standard error.
//
//   DoorProcessOptions options;
//   options.program = TVOTE_BINARY;
//   options.directory = dir;                       // the door directory
//   options.env = {{"KS_DEBUG", "ON"}};
//   DoorProcess door(options);                     // started here; DOOR_COM1=fd:3 by default
//   door.ReadUntil("Your choice", 5000);           // what the caller got so far
//   door.Send("1\r");
//   EXPECT_EQ(door.Wait(5000), 0);                 // kills it and fails the test on time-out
//
// The child inherits the test's environment without DOOR_*, OUTBUFF, RASEM, KS_DEBUG, FAKETIME
// and LD_PRELOAD; `env` adds to it. Standard input is a pipe for local keys (SendLocalKeys)
// unless the line is on standard input and output. The child starts with every signal's
// default action, as a BBS starts its door.

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// libfaketime, preloaded into a child to move its clock.
inline constexpr const char* kFaketimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

enum class CallerLine {
  Socket,   // a socketpair; the child's end is fd 3, DOOR_COM1=fd:3
  PtyFd,    // a pty; the child's end (the slave) is fd 3, DOOR_COM1=fd:3
  PtyPath,  // a pty; DOOR_COM1 names the slave device, as a serial port
  Stdio,    // a pty on the child's standard input and output, DOOR_COM1=stdio
  SocketStdio,  // a socketpair on the child's standard input and output (DOOR_COM1 in env)
  None,     // no line prepared (a local session, or DOOR_COM1 given in env)
};

struct DoorProcessOptions {
  std::string program;
  std::vector<std::string> args;  // after argv[0]
  std::string directory;          // working directory of the child
  std::vector<std::pair<std::string, std::string>> env;
  CallerLine line = CallerLine::Socket;
  // Non-empty: run under libfaketime with this FAKETIME value, e.g. "@2026-01-01 10:00:00 x60".
  std::string faketime;
  // Non-empty: run under libfaketime with the time read from this file at every clock read
  // ("2026-01-01 10:00:00", a stopped clock); the test moves the clock with SetFaketimeFile.
  std::string faketimeFile;
  // Non-zero: the send buffer (SO_SNDBUF) of the child's end of a socket line. A small one frees
  // room in small steps while the caller reads slowly, as a network line's acknowledgements do,
  // where a large one frees nothing until a whole large write has been read.
  int lineSendBuffer = 0;
  // Non-zero: the child's file-size limit (RLIMIT_FSIZE) in bytes, as `ulimit -f` sets it.
  unsigned long fileSizeLimit = 0;
  // A pty line starts with these settings (a cooked terminal, say); unset: raw, as a BBS hands
  // over its pty.
  std::optional<termios> ptySettings;
  // Descriptors the child starts without, as a daemon-style start leaves 0, 1 or 2 closed.
  std::vector<int> closedAtStart;
};

class DoorProcess {
 public:
  explicit DoorProcess(const DoorProcessOptions& options);
  ~DoorProcess();  // kills a child still running
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // Bytes to the door as the caller; false when the line is closed.
  bool Send(std::string_view bytes);
  // As much of `bytes` as a socket line takes now; the number of bytes taken.
  std::size_t SendWithoutWaiting(std::string_view bytes);
  // Reads until `text` has arrived (anywhere in what was received from offset `from` on) or
  // the time-out passes; returns everything the caller received so far. For a text that came
  // before, pass Received().size() taken before the step as `from`.
  std::string ReadUntil(std::string_view text, int timeoutMs, std::size_t from = 0);
  // Reads whatever arrives within the time.
  std::string ReadFor(int timeoutMs);
  // Reads at most `most` bytes, waiting up to the time-out for the first; the number read. A
  // caller that reads slowly.
  std::size_t ReadAtMost(std::size_t most, int timeoutMs);
  const std::string& Received() const { return received_; }
  // Takes over a descriptor as the test's end of the line, e.g. a TCP connection accepted from
  // a door started with DOOR_COM1=tcp:HOST:PORT and CallerLine::None.
  void AdoptCaller(int fd);
  // Hangs up: closes the test's end of the line.
  void CloseCaller();

  void SendLocalKeys(std::string_view keys);
  void CloseLocalKeys();
  void Signal(int signalNumber);

  // The exit code (128 + signal for a killed child). On time-out the child is killed, the test
  // fails and -1 is returned.
  int Wait(int timeoutMs);
  bool Running();

  // A pty line: its slave device, and its settings as they are now, read through the test's end
  // (false when there is no pty, or the test has hung up).
  const std::string& PtyPath() const { return ptyPath_; }
  bool PtySettings(termios& settings) const;

  std::string StdoutText() const;  // empty for a stdio line
  std::string StderrText() const;
  pid_t Pid() const { return pid_; }

 private:
  void ReadAvailable(int timeoutMs, std::size_t most = 4096);

  pid_t pid_ = -1;
  int callerFd_ = -1;
  int keptSlave_ = -1;  // a pty slave the test holds open for a device-path line
  bool lineEnded_ = false;
  int localKeysFd_ = -1;
  int exitCode_ = -1;
  bool exited_ = false;
  std::string ptyPath_;
  std::string captureDir_;
  std::string received_;
};

// Test file helpers: a fresh temporary directory (mkdtemp) and whole-file writes.
std::string MakeTempDir(std::string_view prefix = "tvote");
void WriteFileBytes(const std::string& path, std::string_view bytes);
std::string ReadFileBytes(const std::string& path);
void RemoveTree(const std::string& path);
// Sets the clock of a child run with `faketimeFile`: the file is replaced whole, so the child
// never reads half a time.
void SetFaketimeFile(const std::string& path, std::string_view time);
