/*
 * Checks which exit code, message and hook call the different ends of a run give, and that
 * reporting and shutdown make no FOSSIL call. RunKit runs a body and returns the code it ended
 * with; the bytes and calls the fixture recorded are looked at afterwards. Codes 0 to 9 serve as
 * the reason, the index into the message table and the expected exit code.
 */
#include "door/comm/exit_path.h"

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "door/session/door_session.h"
#include "door/session/start_up.h"
#include "platform/files/dos_file.h"
#include "platform/run/halt.h"
#include "support/kit_test.h"

namespace {

// Lives outside the session, so it is set back to 0 before every run.
int hookCalls = 0;
void CountingHook() { ++hookCalls; }

// The position is the reason number: the time limit stands at 2 and ends the run with 2.
const char* const kMessages[] = {
    "Normal termination",
    "Carrier lost",
    "Time limit exceeded",
    "User inactivity timeout",
    "Dorinfo1.Def file not found",
    "Exitinfo.Bbs file not found",
    "Directory read/change error",
    "CTS - Clear To Send Error/Time Out",
    "RAXIT Semaphore forced Exit",
    "Door.Sys file not found",
};

using ExitPathTest = KitTest;

TEST(TerminationMessage, OneMessagePerReason) {
  for (int code = 0; code < 10; ++code) {
    EXPECT_EQ(TerminationMessage(static_cast<uint8_t>(code)), kMessages[code]) << code;
  }
  // 10 is the first number past the table, 255 the largest a byte holds.
  EXPECT_EQ(TerminationMessage(10), "");
  EXPECT_EQ(TerminationMessage(255), "");
}

TEST_F(ExitPathTest, HaltWithReasonExitsWithItsNumber) {
  for (int code = 0; code < 10; ++code) {
    EXPECT_EQ(RunKit([code] { HaltWithReason(static_cast<TerminationReason>(code)); }), code);
  }
  EXPECT_EQ(LocalBytes(), "");
  EXPECT_EQ(CallerBytes(), "");
}

TEST_F(ExitPathTest, ReportTerminationWritesTheLocalScreenOnly) {
  StartRemoteSession();
  for (int code = 0; code < 10; ++code) {
    ClearOutput();
    ASSERT_EQ(RunKit([code] { ReportTermination(static_cast<uint8_t>(code)); }), 0);
    EXPECT_EQ(LocalBytes(), std::string(kMessages[code]) + "\r\n") << code;
  }
  // A number without a message writes nothing, not even the line end.
  for (int code : {10, 11, 200, 255}) {
    ClearOutput();
    ASSERT_EQ(RunKit([code] { ReportTermination(static_cast<uint8_t>(code)); }), 0);
    EXPECT_EQ(LocalBytes(), "") << code;
  }
  EXPECT_TRUE(Fossil().Calls().empty());
}

// However the run ends, the exit hook runs exactly once, after the end was raised.
TEST_F(ExitPathTest, EveryEndRunsTheExitHookOnce) {
  struct End {
    const char* name;
    std::function<void()> raise;
    int exitCode;
  };
  const End ends[] = {
      {"return", [] {}, 0},
      {"orderly halt", [] { Halt(0); }, 0},
      {"time limit", [] { HaltWithReason(TerminationReason::TimeLimit); }, 2},
      {"fatal file error", [] { FatalFileError("TNUV.DAT", kDosDiskRead); }, 100},
      {"unexpected error", [] { throw std::runtime_error("lost"); }, 217},
      {"failed allocation", [] { throw std::bad_alloc(); }, 203},
  };
  for (const End& end : ends) {
    hookCalls = 0;
    // Holds back what the error ends may print, so that it stays out of the test's own output.
    testing::internal::CaptureStderr();
    const int code = RunKit([&end] {
      // The defaults come first, so that they cannot replace the counting hook.
      SetDoorDefaults();
      Session.ExitHook = CountingHook;
      end.raise();
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, end.exitCode) << end.name;
    EXPECT_EQ(hookCalls, 1) << end.name;
  }
  EXPECT_EQ(CallerBytes(), "");
}

TEST_F(ExitPathTest, DoorShutdownLeavesThePortAlone) {
  StartRemoteSession();
  // One shutdown with a hook set and one with a null hook; the check at the end covers both.
  Session.ExitHook = NoExitHook;
  ASSERT_EQ(RunKit(DoorShutdown), 0);
  Session.ExitHook = nullptr;
  ASSERT_EQ(RunKit(DoorShutdown), 0);
  EXPECT_TRUE(Fossil().Calls().empty());
}

}  // namespace
