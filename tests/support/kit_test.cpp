#include "support/kit_test.h"

#include <memory>

#include "door/session/door_session.h"
#include "platform/run/clock.h"
#include "platform/run/event_wait.h"
#include "platform/run/halt.h"
#include "platform/console/local_console.h"

namespace {

void DoNothing() {}

}  // namespace

void KitTest::SetUp() {
  Session = DoorSession{};
  Session.ExitHook = DoNothing;
  SetExitProcedure(nullptr);
  // A test that ran start-up left its output wait poll behind; each test installs its own.
  SetOutputWaitPoll(nullptr);
  SetLocalKeys({});
  auto driver = std::make_unique<ScriptedFossil>();
  fossil_ = driver.get();
  InstallFossilDriver(std::move(driver));
}

void KitTest::TearDown() {
  InstallFossilDriver(nullptr);
  fossil_ = nullptr;
  UseLocalConsole(nullptr);
  console_.reset();
}

std::string KitTest::CallerBytes() const { return fossil_->Sent(); }

std::string KitTest::LocalBytes() const { return transcript_; }

void KitTest::ClearOutput() {
  fossil_->ClearRecord();
  transcript_.clear();
}

void KitTest::StartRemoteSession(uint8_t ansiGraphics) {
  Session.LocalMode = false;
  Session.ComPort = 0;
  Session.AnsiGraphics = ansiGraphics;
  Session.TimeLeft = 60;
  DosClock now = ReadDosClock();
  Session.LastMinute = static_cast<uint16_t>(now.hour * 60 + now.minute);
  Session.LastSlot = static_cast<uint16_t>((now.minute * 60 + now.second) / 5);
}

void KitTest::SetLocalKeys(std::string_view keys) {
  UseLocalConsole(nullptr);
  transcript_.clear();
  console_ = std::make_unique<LocalConsole>([this](std::string_view bytes) { transcript_ += bytes; },
                                            keys);
  UseLocalConsole(console_.get());
}

int KitTest::RunKit(const std::function<void()>& body) { return RunDoor(body); }
