// An error that no part of the door handles still ends the run as every end does: the caller's
// terminal is given back with the settings it had, one line on standard error names the error,
// and the exit code is the runtime's 217, which no other end of the run gives.
#include <string>

#include <gtest/gtest.h>

#include "support/bbs_fixture.h"
#include "support/door_process.h"
#include "support/pty_settings.h"

namespace {

constexpr int kTimeoutMs = 10000;

struct TerminalLine {
  const char* name;
  CallerLine line;
};

const TerminalLine kTerminalLines[] = {
    {"Stdio", CallerLine::Stdio}, {"Fd", CallerLine::PtyFd}, {"DevicePath", CallerLine::PtyPath}};

void PrintTo(const TerminalLine& t, std::ostream* os) { *os << t.name; }

class UnhandledErrorOnATerminal : public ::testing::TestWithParam<TerminalLine> {};

TEST_P(UnhandledErrorOnATerminal, GivesTheTerminalBackAndSaysWhatFailed) {
  BbsFixture bbs;
  DorinfoFields fields;
  fields.Port = "COM1";
  bbs.WriteDorinfo(fields);
  DoorProcessOptions options;
  options.program = TEST_PROGRAM_DIR "/failing_door";
  options.directory = bbs.Dir();
  options.line = GetParam().line;
  const termios before = CookedSettings();
  options.ptySettings = before;
  DoorProcess door(options);

  ASSERT_TRUE(door.ReadUntil("Press a key: ", kTimeoutMs).ends_with("Press a key: "))
      << door.Received() << door.StderrText();
  ExpectRawAtTheSameSpeed(door, before);
  door.Send("x");
  EXPECT_EQ(door.Wait(kTimeoutMs), 217);
  EXPECT_EQ(door.StderrText(), "tvote: unexpected error: the door broke (runtime error 217)\n");
  termios after{};
  ASSERT_TRUE(door.PtySettings(after));
  EXPECT_EQ(SettingsText(after), SettingsText(before));
}

INSTANTIATE_TEST_SUITE_P(Kit, UnhandledErrorOnATerminal, ::testing::ValuesIn(kTerminalLines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
