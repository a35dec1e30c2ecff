/*
 * Builds a fresh driver, console and session for each test and hands them to the door code until
 * the test ends. The console writes into a transcript held by the fixture, and the parts in use
 * are made from the driver and the console. They are therefore released before either of those
 * goes and made again last, both in teardown and when new keys restart the console.
 */
#include "support/kit_test.h"

#include "door/session/door_session.h"
#include "door/session/wait_polls.h"
#include "platform/run/clock.h"
#include "platform/run/halt.h"

namespace {

void DoNothing() {}

}  // namespace

void KitTest::SetUp() {
  Session = DoorSession{};
  Session.ExitHook = DoNothing;
  SetExitProcedure(nullptr);
  fossil_.emplace();
  // Comes after the driver is made, since it hands that driver over.
  SetLocalKeys({});
}

void KitTest::TearDown() {
  inUse_.reset();
  console_.reset();
  fossil_.reset();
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
  // Read as the polls read it: the clock of this millisecond, which they share.
  const DosClock now = DosClockAt(SteadyMs());
  // At 13:05:12 the minute is 785 and the five-second slot is 312 / 5 = 62.
  Session.LastMinute = static_cast<uint16_t>(now.hour * 60 + now.minute);
  Session.LastSlot = static_cast<uint16_t>((now.minute * 60 + now.second) / 5);
}

void KitTest::SetLocalKeys(std::string_view keys) {
  inUse_.reset();
  transcript_.clear();
  console_.emplace([this](std::string_view bytes) { transcript_ += bytes; }, keys);
  inUse_.emplace(KitParts{*fossil_, *console_, SessionOutputWaits()});
}

int KitTest::RunKit(const std::function<void()>& body) { return RunDoor(body); }
