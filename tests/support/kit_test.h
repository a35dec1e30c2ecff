#pragma once
// The door kit's test fixture: a fresh session, and the parts main would hand the kit, built
// for each test: a scripted FOSSIL and a local console whose transcript is kept here. Door code
// that may halt runs inside RunKit, which returns the exit code.
//
//   TEST_F(KitTest, Example) {
//     StartRemoteSession();                 // LocalMode off, COM1, ANSI caller
//     Fossil().QueueCallerKeys("y");
//     EXPECT_EQ(RunKit([] { SendLine(0, 7, 0, "Hi"); }), 0);
//     EXPECT_EQ(CallerBytes(), "\x1b[0;0;37;40mHi\r\n");
//   }
//
// A test that needs another line hands the kit its own for a while, on the fixture's console:
//   const KitPartsInUse parts({line, Console(), SessionOutputWaits()});

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "door/session/kit_parts.h"
#include "platform/console/local_console.h"
#include "support/scripted_fossil.h"

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The driver handed over for this test.
  ScriptedFossil& Fossil() { return *fossil_; }
  // The console handed over for this test, and its screen.
  LocalConsole& Console() { return *console_; }
  LocalScreen& Screen() { return ConsoleScreen(*console_); }
  // Everything transmitted to the caller, and everything written to the local console.
  std::string CallerBytes() const;
  std::string LocalBytes() const;
  void ClearOutput();  // forgets both records (the local console keeps its screen)

  // A caller on COM1 with the given ANSI setting and 60 minutes left; the clock's minute and
  // slot count as seen, so that the first poll of the test takes no minute off.
  void StartRemoteSession(uint8_t ansiGraphics = 1);
  // Restarts the local console with these sysop keys queued (0 then a scan code for F-keys).
  // Unlike the caller's keys, running out of them ends nothing: a local session then waits
  // for ever, so give it the keys that finish what the test runs.
  void SetLocalKeys(std::string_view keys);

  // Runs door code inside RunDoor; a normal return is exit code 0.
  int RunKit(const std::function<void()>& body);

 private:
  std::optional<ScriptedFossil> fossil_;
  std::string transcript_;  // what the local console's transcript showed
  std::optional<LocalConsole> console_;
  std::optional<KitPartsInUse> inUse_;
};
