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
  ResetLocalConsoleForTest();
  localMark_ = 0;
  auto driver = std::make_unique<ScriptedFossil>();
  fossil_ = driver.get();
  InstallFossilDriver(std::move(driver));
  ClearHangupForTest();
}

void KitTest::TearDown() {
  InstallFossilDriver(nullptr);
  fossil_ = nullptr;
  ClearHangupForTest();
  ResetLocalConsoleForTest();
}

std::string KitTest::CallerBytes() const { return fossil_->Sent(); }

std::string KitTest::LocalBytes() const { return LocalTranscriptForTest().substr(localMark_); }

void KitTest::ClearOutput() {
  fossil_->ClearRecord();
  localMark_ = LocalTranscriptForTest().size();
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
  ResetLocalConsoleForTest(keys);
  localMark_ = 0;
}

int KitTest::RunKit(const std::function<void()>& body) { return RunDoor(body); }
