#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "door/session/door_session.h"
#include "platform/clock.h"
#include "platform/event_wait.h"
#include "platform/fossil_driver.h"
#include "platform/halt.h"
#include "platform/local_console.h"
#include "support/scripted_fossil.h"

namespace {

void EnterScratchDir() {
  static const bool entered = [] {
    char pattern[] = "/tmp/tvote-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) {
      std::perror("scratch directory");
      std::abort();
    }
    return true;
  }();
  (void)entered;
}

void DoNothing() {}

}  // namespace

std::string_view InputText(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

void WriteScratchFile(const std::string& name, std::string_view bytes) {
  EnterScratchDir();
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror(name.c_str());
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
  const DosClock now = ReadDosClock();
  Session.LastMinute = static_cast<uint16_t>(now.hour * 60 + now.minute);
  Session.LastSlot = static_cast<uint16_t>((now.minute * 60 + now.second) / 5);
  SetExitProcedure(nullptr);
  ResetLocalConsoleForTest();
  auto driver = std::make_unique<ScriptedFossil>();
  ScriptedFossil& fossil = *driver;
  fossil.QueueCallerKeys(callerKeys);
  InstallFossilDriver(std::move(driver));
  ClearHangupForTest();
  return fossil;
}

void RunHalting(const std::function<void()>& body) { (void)RunDoor(body); }
