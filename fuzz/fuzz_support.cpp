#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "door/session/door_session.h"
#include "door/session/kit_parts.h"
#include "door/session/wait_polls.h"
#include "platform/console/local_console.h"
#include "platform/run/clock.h"
#include "platform/run/halt.h"
#include "support/scripted_fossil.h"

namespace {

char scratchDir[] = "/tmp/tvote-fuzz-XXXXXX";

void RemoveScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchDir, ignored);
}

// The scratch directory, made once per process and removed at its exit.
const std::string& ScratchDir() {
  static const std::string dir = [] {
    if (mkdtemp(scratchDir) == nullptr) {
      std::perror("scratch directory");
      std::abort();
    }
    std::atexit(RemoveScratchDir);
    return std::string(scratchDir);
  }();
  return dir;
}

void DoNothing() {}

// The kit's parts for one input: a scripted line, a console whose transcript is kept, and their
// hand-over. Never destroyed: the last input's parts stay in use until the process ends.
struct FuzzParts {
  explicit FuzzParts(std::string& transcript)
      : console([&transcript](std::string_view bytes) { transcript += bytes; }, {}),
        inUse(KitParts{fossil, console, SessionOutputWaits()}) {}
  ScriptedFossil fossil;
  LocalConsole console;
  KitPartsInUse inUse;
};

std::unique_ptr<FuzzParts>& PartsSlot() {
  static auto* slot = new std::unique_ptr<FuzzParts>();
  return *slot;
}

std::string& Transcript() {
  static auto* transcript = new std::string();
  return *transcript;
}

}  // namespace

std::string_view InputText(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

void WriteScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchDir() + "/" + name;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror(path.c_str());
    std::abort();
  }
  close(fd);
}

ScriptedFossil& ResetKit(std::string_view callerKeys) {
  Session = DoorSession{};
  Session.ExitHook = DoNothing;
  Session.LocalMode = false;
  Session.ComPort = 0;
  Session.AnsiGraphics = 1;
  Session.TimeLeft = 60;
  // Read as the polls read it: the clock of this millisecond, which they share.
  const DosClock now = DosClockAt(SteadyMs());
  Session.LastMinute = static_cast<uint16_t>(now.hour * 60 + now.minute);
  Session.LastSlot = static_cast<uint16_t>((now.minute * 60 + now.second) / 5);
  SetExitProcedure(nullptr);
  PartsSlot().reset();
  Transcript().clear();
  PartsSlot() = std::make_unique<FuzzParts>(Transcript());
  ScriptedFossil& fossil = PartsSlot()->fossil;
  fossil.QueueCallerKeys(callerKeys);
  return fossil;
}

const std::string& KitTranscript() { return Transcript(); }

void RunHalting(const std::function<void()>& body) {
  // libFuzzer reads its corpus relative to the directory it started in: go back afterwards.
  const int started = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (started < 0 || chdir(ScratchDir().c_str()) != 0) std::abort();
  (void)RunDoor(body);
  if (fchdir(started) != 0) std::abort();
  close(started);
}
