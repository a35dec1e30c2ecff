// RunDoor ends every run the same way, whatever ends it: the exit procedure and the platform's
// clean-ups each run once, an error that no part of the door handled is named on standard
// error, and the first end gives the exit code.
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/run/halt.h"

namespace {

int exitProcedureCalls = 0;
std::function<void()> exitProcedureDoes;
void CountingExitProcedure() {
  ++exitProcedureCalls;
  if (exitProcedureDoes) exitProcedureDoes();
}

class RunDoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exitProcedureCalls = 0;
    exitProcedureDoes = nullptr;
    SetExitProcedure(CountingExitProcedure);
    cleanup_ = RegisterPlatformCleanup([this] { ++cleanupCalls_; });
  }
  void TearDown() override {
    ReleasePlatformCleanup(cleanup_);
    SetExitProcedure(nullptr);
  }

  // Runs body in RunDoor; returns the exit code and leaves standard error in `error`.
  int Run(const std::function<void()>& body, std::string& error) {
    testing::internal::CaptureStderr();
    const int code = RunDoor(body);
    error = testing::internal::GetCapturedStderr();
    return code;
  }

  int cleanupCalls_ = 0;

 private:
  int cleanup_ = 0;
};

struct UnhandledCase {
  const char* name;
  std::function<void()> raise;
  int exitCode;
  const char* line;
};

const UnhandledCase kUnhandled[] = {
    {"standard exception", [] { throw std::runtime_error("disk on fire"); }, 217,
     "tvote: unexpected error: disk on fire (runtime error 217)\n"},
    {"logic error", [] { throw std::out_of_range("record 9"); }, 217,
     "tvote: unexpected error: record 9 (runtime error 217)\n"},
    {"failed allocation", [] { throw std::bad_alloc(); }, 203,
     "tvote: out of memory (runtime error 203)\n"},
    {"not an exception class", [] { throw 42; }, 217,
     "tvote: unexpected error of an unknown kind (runtime error 217)\n"},
};

TEST_F(RunDoorTest, AnUnhandledErrorIsNamedAndTheRunEndsAsEveryEndDoes) {
  for (const UnhandledCase& c : kUnhandled) {
    exitProcedureCalls = 0;
    cleanupCalls_ = 0;
    std::string error;
    EXPECT_EQ(Run(c.raise, error), c.exitCode) << c.name;
    EXPECT_EQ(error, c.line) << c.name;
    EXPECT_EQ(exitProcedureCalls, 1) << c.name;
    EXPECT_EQ(cleanupCalls_, 1) << c.name;
  }
}

TEST_F(RunDoorTest, HaltsAndReturnsSayNothing) {
  std::string error;
  EXPECT_EQ(Run([] {}, error), 0);
  EXPECT_EQ(Run([] { Halt(0); }, error), 0);
  EXPECT_EQ(Run([] { Halt(101); }, error), 101);
  EXPECT_EQ(error, "");
  EXPECT_EQ(exitProcedureCalls, 3);
  EXPECT_EQ(cleanupCalls_, 3);
}

// A failing exit procedure (a last write that fails) keeps neither the terminal from being
// given back nor the run's own exit code from counting.
TEST_F(RunDoorTest, AFailingExitProcedureStillLetsTheCleanUpRun) {
  struct Case {
    const char* name;
    std::function<void()> body;
    std::function<void()> exitProcedure;
    int exitCode;
    const char* line;
  };
  const Case cases[] = {
      {"orderly end, hook halts", [] {}, [] { Halt(101); }, 101, ""},
      {"time limit, hook halts", [] { Halt(2); }, [] { Halt(101); }, 2, ""},
      {"orderly end, hook throws", [] {}, [] { throw std::runtime_error("hook"); }, 217,
       "tvote: unexpected error: hook (runtime error 217)\n"},
      {"carrier lost, hook throws", [] { Halt(1); }, [] { throw std::runtime_error("hook"); },
       1, "tvote: unexpected error: hook (runtime error 217)\n"},
  };
  for (const Case& c : cases) {
    cleanupCalls_ = 0;
    exitProcedureDoes = c.exitProcedure;
    std::string error;
    EXPECT_EQ(Run(c.body, error), c.exitCode) << c.name;
    EXPECT_EQ(error, c.line) << c.name;
    EXPECT_EQ(cleanupCalls_, 1) << c.name;
  }
}

TEST_F(RunDoorTest, AFailingCleanUpIsNamedAndTheOthersStillRun) {
  // Registered later, so run before the fixture's own.
  const int failing = RegisterPlatformCleanup([] { throw std::runtime_error("restore"); });
  std::string error;
  EXPECT_EQ(Run([] {}, error), 217);
  EXPECT_EQ(error, "tvote: unexpected error: restore (runtime error 217)\n");
  EXPECT_EQ(cleanupCalls_, 1);
  ReleasePlatformCleanup(failing);
}

// A long message keeps to one line, cut rather than broken, and still gives the number.
TEST_F(RunDoorTest, ALongMessageStaysOneLine) {
  const std::string longText(2000, 'x');
  std::string error;
  EXPECT_EQ(Run([&longText] { throw std::runtime_error(longText); }, error), 217);
  EXPECT_TRUE(error.starts_with("tvote: unexpected error: xxx")) << error;
  EXPECT_TRUE(error.ends_with("x (runtime error 217)\n")) << error;
  EXPECT_EQ(error.find('\n'), error.size() - 1);
}

}  // namespace
