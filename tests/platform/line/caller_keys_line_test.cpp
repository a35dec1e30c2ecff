// What the caller's terminal sends besides keys, end to end on kit_probe: cursor and function
// key sequences, split across writes, a lone ESC, a telnet subnegotiation longer than the telnet
// layer keeps, and the clears that go out to the caller.
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/door_process.h"
#include "support/probe_dir.h"

namespace {

using namespace std::literals;

const std::string kProbe = TEST_PROGRAM_DIR "/kit_probe";
const std::string kPrompt = "Say something: ";
constexpr int kTimeoutMs = 10000;

DoorProcessOptions Probe(const ProbeDir& dir, bool telnet, CallerLine line = CallerLine::Socket) {
  DoorProcessOptions options;
  options.program = kProbe;
  options.directory = dir.path();
  options.line = line;
  if (telnet) options.env = {{"DOOR_TELNET", "ON"}};
  return options;
}

// What the caller got after `mark`.
std::string Since(const DoorProcess& door, std::size_t mark) {
  return door.Received().substr(mark);
}

struct TypedCase {
  const char* name;
  std::vector<std::string_view> writes;  // sent one by one, a moment apart
  std::string_view line;                 // what the door read as the line
  bool telnet = false;
};

TEST(CallerKeysLineTest, KeySequencesNeverReachTheLineEvenSplitAcrossWrites) {
  const TypedCase cases[] = {
      {"cursor keys", {"he\x1b[D\x1b[Cllo\r"sv}, "hello"sv},
      {"application keys", {"a\x1bOA\x1bOBb\r"sv}, "ab"sv},
      {"function keys and edit keys", {"x\x1b[21~\x1bOP\x1b[3~\x1b[1;5Hy\r"sv}, "xy"sv},
      {"split in single bytes", {"a"sv, "\x1b"sv, "["sv, "1"sv, "5"sv, "~"sv, "b\r"sv}, "ab"sv},
      {"split after ESC", {"c"sv, "\x1b"sv, "OD"sv, "d\r"sv}, "cd"sv},
      {"through telnet", {"te\x1b[Dl\x1b"sv, "[B"sv, "net\r\n"sv}, "telnet"sv, true},
      {"telnet commands inside a sequence", {"a\x1b\xFF\xF1[\xFF\xF1"sv, "1~b\r\0"sv}, "ab"sv,
       true},
  };
  for (const TypedCase& c : cases) {
    ProbeDir dir("kitkeys");
    DoorProcess door(Probe(dir, c.telnet));
    door.ReadUntil(kPrompt, kTimeoutMs);
    std::size_t mark = door.Received().size();
    for (std::string_view write : c.writes) {
      door.Send(write);
      usleep(40'000);
    }
    // The typed line is echoed as it is read, then said back.
    std::string expected = std::string(c.line) + "\r\nYou said: " + std::string(c.line) + "\r\n";
    door.ReadUntil(expected + kPrompt, kTimeoutMs, mark);
    EXPECT_EQ(Since(door, mark), expected + kPrompt) << c.name;
    door.CloseCaller();
    EXPECT_EQ(door.Wait(kTimeoutMs), 1) << c.name;
  }
}

TEST(CallerKeysLineTest, ALoneEscIsTheEscKeyAndWhatFollowsIsKeys) {
  for (CallerLine line : {CallerLine::Socket, CallerLine::PtyFd}) {
    ProbeDir dir("kitkeys");
    DoorProcess door(Probe(dir, false, line));
    door.ReadUntil(kPrompt, kTimeoutMs);
    // Nothing after the ESC: after half a second it is the key.
    std::size_t mark = door.Received().size();
    door.Send("key\r\x1b");
    EXPECT_NE(door.ReadUntil("Key 27\r\n", kTimeoutMs, mark).find("Key 27\r\n", mark),
              std::string::npos);
    // An ESC followed by another key: both are keys, the other one typed into the next line.
    mark = door.Received().size();
    door.Send("key\r\x1bx\r");
    std::string got = door.ReadUntil("You said: x\r\n", kTimeoutMs, mark);
    EXPECT_NE(got.find("Key 27\r\n", mark), std::string::npos) << Since(door, mark);
    EXPECT_NE(got.find("You said: x\r\n", mark), std::string::npos) << Since(door, mark);
    door.CloseCaller();
    EXPECT_EQ(door.Wait(kTimeoutMs), 1);
  }
}

// The wait for what follows an ESC ends after half a second, not at the door's next clock
// event: with the clock slowed ten times, half a second is 5 s here and that event 50 s.
TEST(CallerKeysLineTest, ALoneEscIsReadAfterHalfASecondNotAtTheNextClockEvent) {
  ProbeDir dir("kitkeys");
  DoorProcessOptions options = Probe(dir, false);
  options.faketime = "@2026-01-01 10:00:00 x0.1";
  DoorProcess door(options);
  door.ReadUntil(kPrompt, 30000);
  std::size_t mark = door.Received().size();
  door.Send("key\r\x1b");
  EXPECT_NE(door.ReadUntil("Key 27\r\n", 25000, mark).find("Key 27\r\n", mark),
            std::string::npos)
      << Since(door, mark);
  door.CloseCaller();
  EXPECT_EQ(door.Wait(60000), 1);
}

long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string content((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(content.substr(content.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);
  }
  return ticks;
}

// The half-second wait for the rest of a sequence is a kernel wait too, and ends.
TEST(CallerKeysLineTest, ADoorHoldingAnUnfinishedSequenceStillSleeps) {
  ProbeDir dir("kitkeys");
  DoorProcess door(Probe(dir, false));
  door.ReadUntil(kPrompt, kTimeoutMs);
  door.Send("\x1b[1;");
  long before = CpuTicks(door.Pid());
  usleep(1'000'000);
  EXPECT_LE(CpuTicks(door.Pid()) - before, 5);
  // The unfinished sequence was dropped; what comes now is read as keys.
  std::size_t mark = door.Received().size();
  door.Send("ok\r");
  EXPECT_NE(door.ReadUntil("You said: ok\r\n", kTimeoutMs, mark).find("You said: ok\r\n", mark),
            std::string::npos)
      << Since(door, mark);
  door.CloseCaller();
  EXPECT_EQ(door.Wait(kTimeoutMs), 1);
}

TEST(CallerKeysLineTest, ALongSubnegotiationIsSkippedAndNoneOfItBecomesKeys) {
  std::string escapedFFs;
  for (int i = 0; i < 20000; ++i) escapedFFs += "\xFF\xFF";
  const std::string bodies[] = {std::string(40000, 'k'), escapedFFs,
                                std::string(20000, 'k') + "\xFF\xFF" + std::string(20000, 'm')};
  for (const std::string& body : bodies) {
    ProbeDir dir("kitkeys");
    DoorProcess door(Probe(dir, true));
    door.ReadUntil(kPrompt, kTimeoutMs);
    std::size_t mark = door.Received().size();
    // IAC SB NEW-ENVIRON ... IAC SE, in pieces, then a line.
    std::string raw = "\xFF\xFA\x27"s + body + "\xFF\xF0" + "hi\r\n";
    for (std::size_t at = 0; at < raw.size(); at += 5000) door.Send(raw.substr(at, 5000));
    door.ReadUntil("You said: hi\r\n" + kPrompt, kTimeoutMs, mark);
    EXPECT_EQ(Since(door, mark), "hi\r\nYou said: hi\r\n" + kPrompt) << body.size();
    door.CloseCaller();
    EXPECT_EQ(door.Wait(kTimeoutMs), 1);
  }
}

TEST(CallerKeysLineTest, EveryClearToTheCallerIsFollowedByHomeAndTheLocalConsoleIsUnchanged) {
  for (bool telnet : {false, true}) {
    ProbeDir dir("kitkeys");
    DoorProcess door(Probe(dir, telnet));
    door.ReadUntil(kPrompt, kTimeoutMs);
    std::size_t mark = door.Received().size();
    door.Send("clear\r");
    door.ReadUntil("after", kTimeoutMs, mark);
    EXPECT_NE(Since(door, mark).find("before\x1b[2J\x1b[Hafter\r\n"), std::string::npos)
        << Since(door, mark);
    door.Send("quit\r");
    EXPECT_EQ(door.Wait(kTimeoutMs), 0);
    EXPECT_NE(door.StdoutText().find("before\x1b[2Jafter"), std::string::npos)
        << door.StdoutText();
  }
}

}  // namespace
