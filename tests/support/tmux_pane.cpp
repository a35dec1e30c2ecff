/*
 * Runs a command in a tmux session named "pane" and reads back what it shows. Each action becomes
 * a tmux command line that Tmux hands to RunCommand; the readers cut their answer out of the text
 * returned. Start has to come before keys or reads, and it also makes the destructor kill the
 * server.
 */
#include "support/tmux_pane.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

#include "support/shell_command.h"

namespace {

constexpr int kPollMs = 50;

// An inner quote closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

template <typename Shown>
bool WaitFor(int timeoutMs, Shown&& shown) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (shown()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  // One last look, for what appeared during the final sleep.
  return shown();
}

}  // namespace

TmuxPane::TmuxPane(std::string server) : server_(std::move(server)) {}

TmuxPane::~TmuxPane() {
  if (started_) Tmux("kill-server");
}

void TmuxPane::Start(const std::string& command, int cols, int rows) {
  // Set first, so the server is killed even when a later step throws.
  started_ = true;
  Tmux("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -s pane " +
       Quoted(command));
}

std::string TmuxPane::Tmux(const std::string& args) {
  return RunCommand("tmux -u -L " + server_ + " -f /dev/null " + args + " 2>&1");
}

void TmuxPane::Keys(const std::string& names) { Tmux("send-keys -t pane " + names); }

// With -l tmux types the text literally: "Enter" is five letters, not a key.
void TmuxPane::Type(const std::string& text) { Tmux("send-keys -t pane -l " + Quoted(text)); }

std::string TmuxPane::Screen() { return Tmux("capture-pane -p -t pane"); }

std::string TmuxPane::Row(int row) {
  std::string screen = Screen();
  std::size_t pos = 0;
  for (int r = 1; r < row && pos != std::string::npos; ++r) {
    pos = screen.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  if (pos == std::string::npos) return "";
  // On a last row without a newline the length is still huge, so substr takes the rest.
  return screen.substr(pos, screen.find('\n', pos) - pos);
}

// tmux counts rows from 0.
int TmuxPane::CursorRow() { return std::stoi(Tmux("display-message -p -t pane '#{cursor_y}'")) + 1; }

bool TmuxPane::WaitForScreen(const std::string& text, int timeoutMs) {
  if (WaitFor(timeoutMs, [&] { return Screen().find(text) != std::string::npos; })) return true;
  ADD_FAILURE() << "never shown: " << text << "\n" << Screen();
  return false;
}

bool TmuxPane::WaitForRow(int row, const std::string& start, int timeoutMs) {
  if (WaitFor(timeoutMs, [&] { return Row(row).rfind(start, 0) == 0; })) return true;
  ADD_FAILURE() << "row " << row << " is \"" << Row(row) << "\", not \"" << start << "\"\n"
                << Screen();
  return false;
}
