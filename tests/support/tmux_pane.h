#pragma once
// What the sysop sees: a shell command in a detached tmux pane of a given size, on a tmux server
// of its own, driven with send-keys and read back with capture-pane.

#include <string>

class TmuxPane {
 public:
  // `server` names the tmux server (one per test process and use).
  explicit TmuxPane(std::string server);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Starts `command` (a shell command line) in a pane of cols x rows.
  void Start(const std::string& command, int cols, int rows);
  // tmux with these arguments, its output and errors.
  std::string Tmux(const std::string& args);
  void Keys(const std::string& names);  // key names: "F1", "Enter", "Left Home"
  void Type(const std::string& text);   // the text as it is

  std::string Screen();
  std::string Row(int row);  // from 1
  int CursorRow();           // from 1
  // Waits until the screen shows `text` (or row `row` starts with `start`); a test failure
  // naming what the screen showed instead after timeoutMs.
  bool WaitForScreen(const std::string& text, int timeoutMs = 5000);
  bool WaitForRow(int row, const std::string& start, int timeoutMs = 5000);

 private:
  std::string server_;
  bool started_ = false;
};
