#include "platform/run/terminal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/run/wake_pipe.h"

namespace {

// The caller's line (one or two descriptors) and the sysop's terminal, with room to spare.
constexpr int kTerminals = 8;
constexpr std::size_t kSequenceBytes = 128;

struct KeptTerminal {
  volatile std::sig_atomic_t inUse = 0;
  int fd = -1;
  termios found{};
  termios door{};
};

struct Sequence {
  std::array<char, kSequenceBytes> bytes{};
  volatile std::sig_atomic_t length = 0;
};

std::array<KeptTerminal, kTerminals> kept;
Sequence leaveView;
Sequence enterView;
volatile std::sig_atomic_t viewShown = 0;
volatile std::sig_atomic_t resumed = 0;

// Signals whose default ends the process; SIGHUP, SIGTERM, SIGINT and SIGQUIT are hang-ups,
// SIGPIPE and SIGXFSZ are ignored, SIGTRAP is left to debuggers.
constexpr std::array kEndingSignals{SIGABRT, SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,
                                    SIGSYS,  SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM,
                                    SIGPROF, SIGXCPU, SIGPOLL};
// The action each ending signal had before, taken again before the signal is raised anew.
std::array<struct sigaction, NSIG> previousActions{};

// A terminal that is the door's controlling terminal is changed only while the door is in the
// foreground: in the background the shell owns its settings.
bool OursNow(int fd) {
  pid_t foreground = tcgetpgrp(fd);
  return foreground == -1 || foreground == getpgrp();
}

void WriteSequence(const Sequence& sequence) {
  std::size_t left = static_cast<std::size_t>(sequence.length);
  const char* next = sequence.bytes.data();
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, next, left);
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) {
      next += n;
      left -= static_cast<std::size_t>(n);
    }
  }
}

void GiveTerminalsBack() {
  if (viewShown != 0 && OursNow(STDOUT_FILENO)) WriteSequence(leaveView);
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    if (it->inUse != 0 && OursNow(it->fd)) tcsetattr(it->fd, TCSANOW, &it->found);
  }
}

void TakeTerminalsAgain() {
  for (const KeptTerminal& terminal : kept) {
    if (terminal.inUse != 0 && OursNow(terminal.fd)) tcsetattr(terminal.fd, TCSANOW, &terminal.door);
  }
  if (viewShown != 0 && OursNow(STDOUT_FILENO)) WriteSequence(enterView);
}

void OnEndingSignal(int signal, siginfo_t* info, void*) {
  GiveTerminalsBack();
  sigaction(signal, &previousActions[static_cast<std::size_t>(signal)], nullptr);
  // A fault comes back when the handler returns, at the same instruction; a signal that was
  // sent is sent again, and ends the process once the handler has returned.
  bool fault = (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL) &&
               info != nullptr && info->si_code > 0;
  if (!fault) raise(signal);
}

void OnStop(int signal) {
  int savedErrno = errno;
  GiveTerminalsBack();
  struct sigaction stop{};
  struct sigaction ours{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signal, &stop, &ours);
  sigset_t only{};
  sigset_t before{};
  sigemptyset(&only);
  sigaddset(&only, signal);
  // The door stops here; SIGCONT's handler runs once it goes on.
  sigprocmask(SIG_UNBLOCK, &only, &before);
  raise(signal);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(signal, &ours, nullptr);
  errno = savedErrno;
}

void OnContinue(int) {
  int savedErrno = errno;
  TakeTerminalsAgain();
  resumed = 1;
  WakeTheWait();
  errno = savedErrno;
}

void SetSequence(Sequence& sequence, std::string_view bytes) {
  sequence.length = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::size_t length = std::min(bytes.size(), kSequenceBytes);
  std::copy_n(bytes.data(), length, sequence.bytes.data());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  sequence.length = static_cast<std::sig_atomic_t>(length);
}

// A handler that keeps SIGTTOU off while it changes a terminal, and runs on its own stack, so
// that an overflowed stack still gets its terminals back.
struct sigaction HandlerAction() {
  struct sigaction action{};
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTTOU);
  action.sa_flags = SA_ONSTACK | SA_RESTART;
  return action;
}

void UseSignalStack() {
  static std::array<char, 64 * 1024> signalStack;
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t own{};
  own.ss_sp = signalStack.data();
  own.ss_size = signalStack.size();
  sigaltstack(&own, nullptr);
}

bool Ignored(int signal) {
  struct sigaction now{};
  return sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

}  // namespace

int KeepTerminalForSignals(int fd, const termios& found, const termios& door) {
  for (std::size_t i = 0; i < kept.size(); ++i) {
    KeptTerminal& slot = kept[i];
    if (slot.inUse != 0) continue;
    slot.fd = fd;
    slot.found = found;
    slot.door = door;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.inUse = 1;
    return static_cast<int>(i) + 1;
  }
  return 0;
}

void ReleaseTerminalForSignals(int handle) {
  if (handle > 0 && handle <= kTerminals) kept[static_cast<std::size_t>(handle - 1)].inUse = 0;
}

void SetFullScreenSequences(std::string_view leave, std::string_view enter) {
  viewShown = 0;
  SetSequence(leaveView, leave);
  SetSequence(enterView, enter);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  viewShown = leave.empty() && enter.empty() ? 0 : 1;
}

void InstallTerminalSignalHandlers() {
  // Once: a second time would note the door's own handlers as the ones to raise the signal with.
  static bool installed = false;
  if (installed) return;
  installed = true;
  UseSignalStack();
  for (int signal : kEndingSignals) {
    if (Ignored(signal)) continue;
    struct sigaction action = HandlerAction();
    action.sa_flags |= SA_SIGINFO;
    action.sa_sigaction = OnEndingSignal;
    sigaction(signal, &action, &previousActions[static_cast<std::size_t>(signal)]);
  }
  if (!Ignored(SIGTSTP)) {
    struct sigaction stop = HandlerAction();
    stop.sa_handler = OnStop;
    sigaction(SIGTSTP, &stop, nullptr);
  }
  struct sigaction resume = HandlerAction();
  resume.sa_handler = OnContinue;
  sigaction(SIGCONT, &resume, nullptr);
}

bool TakeResumed() {
  if (resumed == 0) return false;
  resumed = 0;
  return true;
}
