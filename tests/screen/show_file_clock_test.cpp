// A screen's clock codes under a stopped libfaketime clock that the test moves: the time and
// date a code shows are those of the block it goes out in, read again after every wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/bbs_fixture.h"
#include "support/door_process.h"

namespace {

const std::string kProbe = TEST_PROGRAM_DIR "/kit_probe";
const std::string kPrompt = "Say something: ";
constexpr int kTimeoutMs = 10000;

TEST(ShowFileClock, CodesAfterAWaitShowTheClockMovedOnAcrossMidnight) {
  if (access(kFaketimeLibrary, R_OK) != 0) GTEST_SKIP() << "libfaketime is not installed";
  BbsFixture bbs;
  DorinfoFields fields;
  fields.Port = "COM1";
  fields.Graphics = 0;
  bbs.WriteDorinfo(fields);
  // Lines of plain text between the codes, more than a block; Ctrl-A waits for Enter.
  std::string screen = "first \x0bI \x0bJ|\r\n";
  for (int line = 0; line < 400; ++line) screen += std::string(70, 'x') + "\r\n";
  screen += "last \x0bI \x0bJ|\r\n\x01next \x0bI \x0bJ|\r\n";
  bbs.WriteFile("PROBE.ANS", screen);
  const std::string clock = bbs.Path("clock");
  SetFaketimeFile(clock, "2026-03-09 23:59:59");
  DoorProcessOptions options;
  options.program = kProbe;
  options.directory = bbs.Dir();
  options.faketimeFile = clock;
  options.env = {{"TZ", "UTC0"}};
  DoorProcess door(options);
  ASSERT_NE(door.ReadUntil(kPrompt, kTimeoutMs).find(kPrompt), std::string::npos);
  const std::size_t from = door.Received().size();
  door.Send("screen\r");
  // The codes before the wait show the clock as it stood; the wait has their block gone.
  const std::string before = "23:59:59 03-09-26|\r\n";
  const std::string shown = door.ReadUntil("last " + before, kTimeoutMs, from).substr(from);
  ASSERT_NE(shown.find("first " + before), std::string::npos) << shown.substr(0, 40);
  ASSERT_NE(shown.find("last " + before), std::string::npos);
  SetFaketimeFile(clock, "2026-03-10 00:00:01");
  door.Send("\r");
  const std::string after = door.ReadUntil(kPrompt, kTimeoutMs, from).substr(from);
  EXPECT_NE(after.find("last " + before + "next 00:00:01 03-10-26|\r\n" + kPrompt), std::string::npos)
      << after.substr(after.size() > 80 ? after.size() - 80 : 0);
  door.Send("quit\r");
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
}

}  // namespace
