// A local console: its cells, how they reach the sysop (full-screen view, transcript on standard
// output or to a sink, or nothing) and the sysop's keyboard.
#include "platform/console/local_console.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "platform/console/batched_screen.h"
#include "platform/console/local_keyboard.h"
#include "platform/console/screen_renderer.h"
#include "platform/run/clock.h"
#include "platform/run/event_wait.h"
#include "platform/run/gathered_write.h"
#include "platform/run/halt.h"
#include "platform/run/stderr_line.h"
#include "platform/run/terminal_signals.h"
#include "util/scan_codes.h"

namespace {

// The transcript leaves in blocks of this size, so a large screen file goes out at pipe speed;
// a block small enough to stay in the cache while it is written beats a larger one.
constexpr std::size_t kTranscriptBlock = 32 * 1024;
// A write this large leaves from the caller's bytes: copying it would cost more than the write
// call that a block saves.
constexpr std::size_t kTranscriptStraight = 16 * 1024;
// How the transcript's writes reach standard output without holding the door.
enum class TranscriptOutput {
  TakesAll,     // a regular file or the null device: every write is taken at once
  NonBlocking,  // a write takes what fits and returns: write first, wait only when it took none
  PollFirst,    // a blocking pipe, socket or device: PIPE_BUF bytes each time poll finds room
};
// A transcript that has taken nothing for this long is given up for the rest of the run, as the
// caller's line gives up on a caller who takes nothing.
constexpr long long kTranscriptGiveUpMs = 60000;
// While text streams in without a wait, the full-screen view follows at this pace, never
// faster: drawing it per write would cost more than the text.
constexpr long kRefreshIntervalNs = 50'000'000;

}  // namespace

struct LocalConsole::State {
  BatchedScreen screen;  // reached through Current(), which brings it up to date
  LocalConsoleMode mode = LocalConsoleMode::Undecided;
  TranscriptSink sink;         // set: the transcript goes there, and the terminal is not used
  std::string transcript;      // bytes for standard output, those before transcriptSent gone
  std::size_t transcriptSent = 0;
  bool transcriptBroken = false;  // the reader has gone, or the transcript was given up
  long long stalledSinceMs = -1;  // standard output has taken nothing since then; -1: it takes
  TranscriptOutput output = TranscriptOutput::PollFirst;
  int outputFd = STDOUT_FILENO;  // standard output, or its pipe opened anew without blocking
  bool runEnding = false;      // a hang-up came while the transcript waited: wait no more
  bool statusShown = false;    // rows 24 and 25 hold the status line
  ScreenRenderer renderer;
  LocalKeyboard keyboard;
  bool termiosChanged = false;
  termios savedTermios{};
  int signalHandle = 0;  // the keys' terminal as a signal that ends or stops the door puts it back
  timespec lastRefresh{};
  int cleanupHandle = 0;
  int savedStderr = -1;  // the terminal's standard error while the full-screen view holds it
  int stderrCapture = -1;
  OutputWaitHooks waits;  // what a transcript that waits for standard output calls
};

namespace {

using ConsoleState = LocalConsole::State;

void CloseConsole(ConsoleState& c);

void EnsureCleanupRegistered(ConsoleState& c) {
  if (c.cleanupHandle == 0) c.cleanupHandle = RegisterPlatformCleanup([&c] { CloseConsole(c); });
}

void DropTranscript(ConsoleState& c) {
  c.transcript.clear();
  c.transcriptSent = 0;
}

// Writes what standard output takes without waiting for it, of what waits and then of `fresh`,
// which waits after it as far as it was not taken; a reader that has gone ends the transcript,
// and the session goes on without it.
void WriteWhatFits(ConsoleState& c, std::string_view fresh = {}) {
  for (;;) {
    const std::string_view waiting = std::string_view(c.transcript).substr(c.transcriptSent);
    if (waiting.empty() && fresh.empty()) break;
    std::size_t room = waiting.size() + fresh.size();
    if (c.output == TranscriptOutput::PollFirst) {
      // A pipe takes a write of PIPE_BUF bytes at once whenever poll reports room.
      pollfd out{c.outputFd, POLLOUT, 0};
      if (poll(&out, 1, 0) <= 0) break;
      room = std::min<std::size_t>(room, PIPE_BUF);
    }
    const std::array<std::string_view, 2> parts{waiting, fresh};
    const GatheredParts gathered = GatherParts<2>(parts, 0, room);
    const ssize_t n = writev(c.outputFd, gathered.parts.data(), gathered.count);
    if (n > 0) {
      const std::size_t fromWaiting = std::min(static_cast<std::size_t>(n), waiting.size());
      c.transcriptSent += fromWaiting;
      fresh.remove_prefix(static_cast<std::size_t>(n) - fromWaiting);
      c.stalledSinceMs = -1;
    } else if (n < 0 && errno == EAGAIN) {
      break;
    } else if (n < 0 && errno == EINTR) {
      if (HangupRequested()) break;
    } else {
      c.transcriptBroken = true;
      DropTranscript(c);
      return;
    }
  }
  if (c.transcriptSent == c.transcript.size()) {
    DropTranscript(c);
  } else if (c.transcriptSent >= kTranscriptBlock) {
    // What waits moves to the front only once a block of it has left, not at every write.
    c.transcript.erase(0, c.transcriptSent);
    c.transcriptSent = 0;
  }
  c.transcript.append(fresh);
  if (!c.transcript.empty() && c.stalledSinceMs < 0) c.stalledSinceMs = SteadyMs();
}

// Nobody has read the transcript for the give-up time: the session goes on without it.
void GiveUpTranscript(ConsoleState& c) {
  c.transcriptBroken = true;
  DropTranscript(c);
  WriteStderrLine("standard output took nothing for " +
                  std::to_string(kTranscriptGiveUpMs / 1000) +
                  " seconds; the local transcript is given up");
}

// Holds the door until less than `leftBelow` of the transcript waits (by default, until it has
// all left), as a full line holds it, the session polled meanwhile (which may end the run). A
// hang-up signal or the caller's line hanging up ends the hold, and the run ends at the door's
// next poll; a transcript that takes nothing for the give-up time is given up; once the run has
// ended, the hold is bounded as the line's is.
void SendTranscript(ConsoleState& c, std::size_t leftBelow = 1) {
  for (;;) {
    WriteWhatFits(c);
    if (c.transcript.size() - c.transcriptSent < leftBelow || c.transcriptBroken || c.runEnding) return;
    if (SteadyMs() - c.stalledSinceMs >= kTranscriptGiveUpMs) {
      GiveUpTranscript(c);
      return;
    }
    if (c.waits.lineTakesWhatFits != nullptr) c.waits.lineTakesWhatFits();
    OutputWait wait = WaitToWrite(c.outputFd, c.waits, kOutputWaitStepMs);
    if (wait == OutputWait::Hangup || wait == OutputWait::CallerGone) {
      c.runEnding = true;
      return;
    }
    if (!OutputWaitGoesOn(c.waits)) return;
  }
}

// A large write, or one that brings what waits to a block, leaves at once, from the caller's
// bytes as far as standard output takes them; once a block has waited, the door is held until
// less than a block waits, and makes what it shows next while the reader takes the rest.
void WriteTranscript(ConsoleState& c, std::string_view bytes) {
  const std::size_t waiting = c.transcript.size() - c.transcriptSent;
  if (c.mode != LocalConsoleMode::Transcript ||
      (bytes.size() < kTranscriptStraight && waiting + bytes.size() < kTranscriptBlock)) {
    c.transcript.append(bytes);
    return;
  }
  WriteWhatFits(c, bytes);
  if (waiting + bytes.size() >= kTranscriptBlock) SendTranscript(c, kTranscriptBlock);
}

bool IsNullDevice(const struct stat& out) {
  struct stat null{};
  return S_ISCHR(out.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         out.st_rdev == null.st_rdev;
}

// The blocking pipe on standard output opened a second time, non-blocking, so that the
// description the BBS shares keeps its flags; -1 where it cannot be opened apart from that one.
int OpenPipeApart(const struct stat& out) {
  const int fd = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat own{};
  const int ownFlags = fcntl(fd, F_GETFL);
  // A system that hands back the same description would show its flags on both.
  if (fstat(fd, &own) != 0 || own.st_dev != out.st_dev || own.st_ino != out.st_ino ||
      ownFlags < 0 || (ownFlags & O_NONBLOCK) == 0 ||
      (fcntl(STDOUT_FILENO, F_GETFL) & O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void ChooseTranscriptOutput(ConsoleState& c) {
  struct stat out{};
  if (fstat(STDOUT_FILENO, &out) != 0) return;
  if (S_ISREG(out.st_mode) || IsNullDevice(out)) {
    c.output = TranscriptOutput::TakesAll;
    return;
  }
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) {
    c.output = TranscriptOutput::NonBlocking;  // the BBS made it so
    return;
  }
  if (!S_ISFIFO(out.st_mode)) return;
  const int apart = OpenPipeApart(out);
  if (apart < 0) return;
  c.outputFd = apart;
  c.output = TranscriptOutput::NonBlocking;
}

void BeginTranscript(ConsoleState& c) {
  c.mode = LocalConsoleMode::Transcript;
  ChooseTranscriptOutput(c);
}

void EndTranscript(ConsoleState& c) {
  SendTranscript(c);
  if (c.outputFd != STDOUT_FILENO) close(c.outputFd);
  c.outputFd = STDOUT_FILENO;
  c.output = TranscriptOutput::PollFirst;
}

bool KeepsTranscript(const ConsoleState& c) {
  return c.mode == LocalConsoleMode::Undecided || c.mode == LocalConsoleMode::Transcript;
}

// A terminal on standard input gives its keys one by one, unechoed.
void MakeStdinKeysRaw(ConsoleState& c) {
  if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &c.savedTermios) != 0) return;
  termios raw = c.savedTermios;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  c.termiosChanged = true;
  c.signalHandle = KeepTerminalForSignals(STDIN_FILENO, c.savedTermios, raw);
}

void RestoreStdinKeys(ConsoleState& c) {
  if (!c.termiosChanged) return;
  ReleaseTerminalForSignals(c.signalHandle);
  c.signalHandle = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &c.savedTermios);
  c.termiosChanged = false;
}

void AttachTerminalKeys(ConsoleState& c) {
  KeyboardAttach(c.keyboard, STDIN_FILENO);
  std::vector<std::string> functionKeys = RendererFunctionKeys();
  for (std::size_t i = 0; i < functionKeys.size(); ++i) {
    KeyboardAddSequence(c.keyboard, functionKeys[i], static_cast<uint8_t>(kScanF1 + i));
  }
}

// Messages to standard error would be lost with the full-screen view; they are kept and shown
// on the terminal once it is restored.
void CaptureStderr(ConsoleState& c) {
  if (isatty(STDERR_FILENO) == 0) return;
  char path[] = "/tmp/tvote-stderr-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return;
  unlink(path);
  c.savedStderr = dup(STDERR_FILENO);
  if (c.savedStderr < 0 || dup2(fd, STDERR_FILENO) < 0) {
    close(fd);
    if (c.savedStderr >= 0) close(c.savedStderr);
    c.savedStderr = -1;
    return;
  }
  c.stderrCapture = fd;
}

void ReleaseStderr(ConsoleState& c) {
  if (c.savedStderr < 0) return;
  dup2(c.savedStderr, STDERR_FILENO);
  close(c.savedStderr);
  c.savedStderr = -1;
  char buffer[4096];
  ssize_t n;
  lseek(c.stderrCapture, 0, SEEK_SET);
  while ((n = read(c.stderrCapture, buffer, sizeof buffer)) > 0) {
    if (write(STDERR_FILENO, buffer, static_cast<std::size_t>(n)) != n) break;
  }
  close(c.stderrCapture);
  c.stderrCapture = -1;
}

void StartFullScreen(ConsoleState& c) {
  c.mode = LocalConsoleMode::FullScreen;
  DropTranscript(c);  // the cells already hold what it would have shown
  AttachTerminalKeys(c);
  CaptureStderr(c);
  RendererShow(c.renderer, c.screen.Current(), c.statusShown);
}

void StartTranscript(ConsoleState& c) {
  BeginTranscript(c);
  KeyboardAttach(c.keyboard, STDIN_FILENO);
  MakeStdinKeysRaw(c);
  SendTranscript(c);
}

bool RefreshDue(ConsoleState& c) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long elapsed = (now.tv_sec - c.lastRefresh.tv_sec) * 1'000'000'000L +
                 (now.tv_nsec - c.lastRefresh.tv_nsec);
  if (elapsed < kRefreshIntervalNs && elapsed >= 0) return false;
  c.lastRefresh = now;
  return true;
}

}  // namespace

LocalScreen& ConsoleScreen(LocalConsole& console) { return console.state().screen.Current(); }

void DecideLocalConsole(LocalConsole& console, bool callerOnStdio) {
  ConsoleState& c = console.state();
  if (c.mode != LocalConsoleMode::Undecided) return;
  EnsureCleanupRegistered(c);
  if (callerOnStdio) {
    c.mode = LocalConsoleMode::Off;
    DropTranscript(c);
    KeyboardAttach(c.keyboard, -1);
    return;
  }
  if (c.sink) {
    c.mode = LocalConsoleMode::Transcript;
    return;
  }
  if (isatty(STDOUT_FILENO) != 0 && RendererOpen(c.renderer)) {
    StartFullScreen(c);
  } else {
    StartTranscript(c);
  }
}

LocalConsoleMode CurrentLocalConsoleMode(LocalConsole& console) { return console.state().mode; }

void LocalWrite(LocalConsole& console, std::string_view bytes) {
  ConsoleState& c = console.state();
  EnsureCleanupRegistered(c);
  c.screen.Write(bytes);
  if (KeepsTranscript(c)) {
    if (c.transcriptBroken) return;
    if (c.sink) {
      c.sink(bytes);
    } else {
      WriteTranscript(c, bytes);
    }
  } else if (c.mode == LocalConsoleMode::FullScreen && RefreshDue(c)) {
    RendererShow(c.renderer, c.screen.Current(), c.statusShown);
  }
}

void LocalGotoXY(LocalConsole& console, int col, int row) {
  LocalScreen& s = ConsoleScreen(console);
  s.cursorCol = std::clamp(col, 1, kScreenCols);
  s.cursorRow = std::clamp(row, 1, kScreenRows);
}

int LocalWhereX(LocalConsole& console) { return ConsoleScreen(console).cursorCol; }
int LocalWhereY(LocalConsole& console) { return ConsoleScreen(console).cursorRow; }

void LocalClrEol(LocalConsole& console) {
  LocalScreen& s = ConsoleScreen(console);
  for (int col = s.cursorCol; col <= kScreenCols; ++col) {
    CellAt(s, col, s.cursorRow) = ScreenCell{' ', s.attr};
  }
}

void LocalClrScr(LocalConsole& console) {
  LocalScreen& s = ConsoleScreen(console);
  s.cells.fill(ScreenCell{' ', s.attr});
  s.cursorCol = 1;
  s.cursorRow = 1;
}

void LocalSetTextAttr(LocalConsole& console, uint8_t attr) { console.state().screen.SetAttr(attr); }

void RefreshLocalConsole(LocalConsole& console) {
  ConsoleState& c = console.state();
  if (c.mode == LocalConsoleMode::Transcript) SendTranscript(c);
  if (c.mode == LocalConsoleMode::FullScreen) RendererShow(c.renderer, c.screen.Current(), c.statusShown);
}

void LocalStatusLineShown(LocalConsole& console, bool shown) {
  console.state().statusShown = shown;
}

// Until the caller's line is known, standard input may still turn out to be that line: the
// keyboard is attached only once the console is decided.
bool LocalKeyPressed(LocalConsole& console) {
  return KeyboardKeyReady(console.state().keyboard, SteadyMs());
}

uint8_t LocalReadKey(LocalConsole& console) {
  return KeyboardReadKey(console.state().keyboard, SteadyMs());
}

int LocalKeyDescriptor(LocalConsole& console) {
  return KeyboardDescriptor(console.state().keyboard);
}

bool LocalKeyBuffered(LocalConsole& console) { return !console.state().keyboard.keys.empty(); }

int LocalMsUntilKeyDue(LocalConsole& console) {
  return KeyboardMsUntilDue(console.state().keyboard, SteadyMs());
}

namespace {

// Puts the sysop's terminal back and leaves the last screen readable on it.
void CloseConsole(ConsoleState& c) {
  switch (c.mode) {
    case LocalConsoleMode::FullScreen:
      RendererClose(c.renderer, c.screen.Current());
      ReleaseStderr(c);
      break;
    case LocalConsoleMode::Undecided:
      // Never decided: what was written is shown as it is, so no message is lost.
      BeginTranscript(c);
      EndTranscript(c);
      break;
    case LocalConsoleMode::Transcript:
      EndTranscript(c);
      break;
    case LocalConsoleMode::Off:
      break;
  }
  RestoreStdinKeys(c);
}

}  // namespace

LocalConsole::LocalConsole(const OutputWaitHooks& waits) : state_(std::make_unique<State>()) {
  state_->waits = waits;
}

LocalConsole::LocalConsole(TranscriptSink sink, std::string_view keys)
    : state_(std::make_unique<State>()) {
  state_->sink = std::move(sink);
  KeyboardScript(state_->keyboard, keys);
}

LocalConsole::~LocalConsole() {
  if (state_->cleanupHandle != 0) ReleasePlatformCleanup(state_->cleanupHandle);
}
