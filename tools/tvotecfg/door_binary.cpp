/*
 * Finds the door program beside the running tool and runs it as a child on the same terminal. Both
 * paths derive from the /proc link to the running program and fall back to bare names when it
 * cannot be read. RunDoorIn turns the end of the child into one number.
 */
#include "tools/tvotecfg/door_binary.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <system_error>

std::string ToolBinaryPath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? "tvotecfg" : self.string();
}

std::string DoorBinaryPath() {
  const std::filesystem::path self = ToolBinaryPath();
  return self.has_parent_path() ? (self.parent_path() / "tvote").string() : "tvote";
}

int RunDoorIn(const std::string& door, const std::string& dir, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(door.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // Like system(): the keys of the terminal belong to the door while it runs.
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  const pid_t child = fork();
  if (child == 0) {
    // Ignored signals stay ignored across execv, so the child takes back the old handling first,
    // or the door could not be interrupted.
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    if (chdir(dir.c_str()) == 0) execv(door.c_str(), argv.data());
    // 127 is the shell's code for a command that could not be run. _exit leaves the output buffers
    // copied from the parent unflushed, so nothing is printed twice.
    _exit(127);
  }
  int status = 0;
  int result = -1;
  if (child > 0) {
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A door killed by a signal gives 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
    result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Keeps the errno of a failed fork for the caller across the sigaction calls.
  const int savedErrno = errno;
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  errno = savedErrno;
  return result;
}
