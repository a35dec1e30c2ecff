// The caller's line end to end: kit_probe runs as a real process on a socket, a pty, standard
// input and output, or a TCP connection.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/door_process.h"

namespace {

using namespace std::literals;

const std::string kProbe = TEST_PROGRAM_DIR "/kit_probe";
const std::string kPrompt = "Say something: ";
constexpr int kTimeoutMs = 10000;

// A door directory whose drop file names the port, the ANSI setting and the minutes left.
class KitDir {
 public:
  // The port is the fourth line, the ANSI setting the tenth and the minutes the twelfth and last,
  // each ended by CR LF. With the defaults the file ends in "0", "100", "60".
  explicit KitDir(std::string_view port = "COM1", int minutes = 60, int ansi = 0)
      : path_(MakeTempDir("kitprobe")) {
    std::string lines[] = {"TEST BBS", "SYSOP",  "ONE", std::string(port), "2400 BAUD,N,8,1",
                           "0",        "JOHN",   "SMITH", "NEW YORK, NY",   std::to_string(ansi),
                           "100",      std::to_string(minutes)};
    std::string dorinfo;
    for (const std::string& line : lines) dorinfo += line + "\r\n";
    WriteFileBytes(path_ + "/DORINFO1.DEF", dorinfo);
  }
  // Tests declare the KitDir before the DoorProcess, so the process object is destroyed first and
  // its directory outlives it.
  ~KitDir() { RemoveTree(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

DoorProcessOptions ProbeOptions(const KitDir& dir, CallerLine line = CallerLine::Socket) {
  DoorProcessOptions options;
  options.program = kProbe;
  options.directory = dir.path();
  options.line = line;
  return options;
}

// Gives the text behind the first occurrence of the marker. A missing marker and a marker at the
// very end both give an empty string.
std::string After(const std::string& text, std::string_view marker) {
  std::size_t at = text.find(marker);
  return at == std::string::npos ? std::string() : text.substr(at + marker.size());
}

// The array is indexed by the enumerator's value, so its order must follow that of CallerLine, or
// the tests run under wrong names.
std::string LineName(const ::testing::TestParamInfo<CallerLine>& info) {
  const char* names[] = {"Socket", "PtyFd", "PtyPath", "Stdio", "None"};
  return names[static_cast<int>(info.param)];
}

class LineKindTest : public ::testing::TestWithParam<CallerLine> {};

TEST_P(LineKindTest, ConversationArrivesInOrderAndQuitEndsWithZero) {
  KitDir dir;
  DoorProcess door(ProbeOptions(dir, GetParam()));
  ASSERT_NE(door.ReadUntil(kPrompt, kTimeoutMs).find(kPrompt), std::string::npos);
  door.Send("hello\r");
  std::string got = door.ReadUntil("You said: hello\r\n" + kPrompt, kTimeoutMs);
  // Nothing of the local console reaches the caller, not even on standard output.
  EXPECT_TRUE(got.starts_with(kPrompt + "hello\r\nYou said: hello\r\n" + kPrompt)) << got;
  door.Send("quit\r");
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
  EXPECT_TRUE(door.Received().ends_with("quit\r\nBye\r\n")) << door.Received();
}

TEST_P(LineKindTest, ClosingTheFarEndIsACarrierLoss) {
  KitDir dir;
  DoorProcess door(ProbeOptions(dir, GetParam()));
  door.ReadUntil(kPrompt, kTimeoutMs);
  door.CloseCaller();
  EXPECT_EQ(door.Wait(kTimeoutMs), 1);
}

// CallerLine::None is left out because both tests need a far end to type on or to close.
INSTANTIATE_TEST_SUITE_P(Lines, LineKindTest,
                         ::testing::Values(CallerLine::Socket, CallerLine::PtyFd,
                                           CallerLine::PtyPath, CallerLine::Stdio),
                         LineName);

// The 200 lines have 68 fixed bytes each plus 492 digits in all, which makes 14092 bytes.
TEST(CallerLineTest, OutputLargerThanTheTransmitBufferArrivesWholeAndInOrder) {
  KitDir dir;
  DoorProcess door(ProbeOptions(dir));
  door.ReadUntil(kPrompt, kTimeoutMs);
  door.Send("flood\r");
  std::string got = After(door.ReadUntil("Line 200 ", kTimeoutMs), "flood\r\n");
  // The opening prompt is already in the received text, so the marker ties the prompt to the last
  // line; only then is the whole flood in.
  got = door.ReadUntil("Line 200 " + std::string(60, '.') + "\r\n" + kPrompt, kTimeoutMs);
  std::string expected;
  for (int i = 1; i <= 200; ++i) expected += "Line " + std::to_string(i) + " " + std::string(60, '.') + "\r\n";
  EXPECT_EQ(After(got, "flood\r\n"), expected + kPrompt);
  door.CloseCaller();
  EXPECT_EQ(door.Wait(kTimeoutMs), 1);
}

TEST(CallerLineTest, HangUpSignalsEndTheRunAsCarrierLoss) {
  for (int signalNumber : {SIGHUP, SIGTERM}) {
    KitDir dir;
    DoorProcess door(ProbeOptions(dir));
    door.ReadUntil(kPrompt, kTimeoutMs);
    door.Signal(signalNumber);
    EXPECT_EQ(door.Wait(kTimeoutMs), 1) << signalNumber;
  }
}

// With COM0 and no caller line, the keys come from the local side and the answer is looked for on
// standard output.
TEST(CallerLineTest, HangUpSignalEndsALocalSessionToo) {
  KitDir dir("COM0");
  DoorProcessOptions options = ProbeOptions(dir, CallerLine::None);
  DoorProcess door(options);
  door.SendLocalKeys("hello\r");
  // Polls for at most 100 times 20 ms, 2 s in all, so that the signal arrives after the line was
  // answered. Running out of tries is not reported here but by the last expectation.
  for (int i = 0; i < 100 && door.StdoutText().find("You said: hello") == std::string::npos; ++i) {
    usleep(20000);
  }
  door.Signal(SIGHUP);
  EXPECT_EQ(door.Wait(kTimeoutMs), 1);
  EXPECT_NE(door.StdoutText().find("You said: hello"), std::string::npos) << door.StdoutText();
}

// The device path lies in the fresh temporary directory and does not exist. The door then warns on
// its standard output and ends with 0, not with the 1 of a lost carrier.
TEST(CallerLineTest, ALineThatCannotBeOpenedIsAMissingFossil) {
  KitDir dir;
  DoorProcessOptions options = ProbeOptions(dir, CallerLine::None);
  options.env = {{"DOOR_COM1", dir.path() + "/no-such-device"}};
  DoorProcess door(options);
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
  EXPECT_NE(door.StdoutText().find("WARNING!  Fossil not detected!"), std::string::npos)
      << door.StdoutText();
}

TEST(CallerLineTest, ADropFileWithOneMinuteEndsAtTheFirstPoll) {
  KitDir dir("COM1", 1);
  DoorProcessOptions options = ProbeOptions(dir);
  options.faketime = "@2026-01-01 10:00:30";
  DoorProcess door(options);
  // No key is sent and the line stays open, so 2 is the code for used-up time, distinct from 1 for
  // a lost carrier and 3 for an idle caller.
  EXPECT_EQ(door.Wait(kTimeoutMs), 2);
}

TEST(CallerLineTest, AnIdleCallerHearsOneBellThenThreeAndIsDropped) {
  KitDir dir;
  DoorProcessOptions options = ProbeOptions(dir);
  // The door's clock runs sixty times as fast, so one of its minutes passes in a real second and
  // the idle limit is reached within the timeouts.
  options.faketime = "@2026-01-01 10:00:00 x60";
  DoorProcess door(options);
  door.ReadUntil(kPrompt, kTimeoutMs);
  std::string oneBell = door.ReadUntil(kPrompt + "\a", 30000);
  // The text read up to the first bell holds that bell alone; the other three come later and make
  // up the four counted after the exit.
  EXPECT_EQ(After(oneBell, kPrompt), "\a");
  EXPECT_EQ(door.Wait(30000), 3);
  EXPECT_EQ(After(door.Received(), kPrompt), "\a\a\a\a");
}

TEST(CallerLineTest, TcpLineConnectsToTheBbs) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  // The address was bound with port 0, so the kernel picked a free port; it is read back here for
  // the door's tcp: setting.
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  // Listening starts before the door does, so its connection is queued even if accept4 has not
  // been reached yet.
  ASSERT_EQ(listen(listener, 1), 0);

  KitDir dir;
  DoorProcessOptions options = ProbeOptions(dir, CallerLine::None);
  options.env = {{"DOOR_COM1", "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port))}};
  DoorProcess door(options);
  int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(connection, 0);
  // From here on the accepted connection is the caller's end, and Send, ReadUntil and CloseCaller
  // work on it.
  door.AdoptCaller(connection);
  door.ReadUntil(kPrompt, kTimeoutMs);
  door.Send("tcp\r");
  EXPECT_NE(door.ReadUntil("You said: tcp", kTimeoutMs).find("You said: tcp"), std::string::npos);
  door.CloseCaller();
  EXPECT_EQ(door.Wait(kTimeoutMs), 1);
}

TEST(CallerLineTest, TelnetCommandsNeverReachTheDoor) {
  KitDir dir;
  DoorProcessOptions options = ProbeOptions(dir);
  options.env = {{"DOOR_TELNET", "on"}};
  DoorProcess door(options);
  std::string start = door.ReadUntil(kPrompt, kTimeoutMs);
  // The door's one request for character mode: WILL ECHO, WILL SGA, DO SGA.
  EXPECT_TRUE(start.starts_with("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03" + kPrompt)) << start;

  // DO ECHO is supported, WILL NAWS and DO TTYPE are refused, the rest is dropped.
  door.Send("\xFF\xFD\x01" "\xFF\xFB\x1F" "\xFF\xFD\x18" "h\xFF\xF1i" "\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0" "\r\n"sv);
  // The command FF F1 between "h" and "i" and the whole subnegotiation, NUL bytes included, must
  // vanish from the line, leaving "hi".
  std::string got = door.ReadUntil("You said: hi\r\n", kTimeoutMs);
  EXPECT_NE(got.find("\xFF\xFB\x01"), std::string::npos);  // WILL ECHO
  EXPECT_NE(got.find("\xFF\xFE\x1F"), std::string::npos);  // DONT NAWS
  EXPECT_NE(got.find("\xFF\xFC\x18"), std::string::npos);  // WONT TTYPE
  EXPECT_NE(got.find("You said: hi\r\n"), std::string::npos) << got;

  // CR NUL and CR LF are one CR: the key read next is the x, not a NUL or LF.
  for (std::string_view lineEnd : {std::string_view("\r\0", 2), std::string_view("\r\n")}) {
    // The mark keeps the search to this round's reply, since earlier prompts are already in the
    // received text.
    std::size_t mark = door.Received().size();
    door.Send("key");
    door.Send(lineEnd);
    door.Send("x");
    std::string reply = door.ReadUntil("\r\n" + kPrompt, kTimeoutMs, mark).substr(mark);
    // The probe answers "key" with the code of the next key. A leftover NUL or LF would be
    // reported as 0 or 10 instead of 120, the code of "x".
    EXPECT_NE(reply.find("Key 120\r\n"), std::string::npos) << reply;
  }
  // IAC IAC is the byte 0xFF.
  door.Send("key\r\xFF\xFF");
  EXPECT_NE(door.ReadUntil("Key 255", kTimeoutMs).find("Key 255"), std::string::npos);
  // An 0xFF that the door sends goes out doubled.
  door.Send("cp437\r");
  EXPECT_NE(door.ReadUntil(" end", kTimeoutMs).find("\xC9\xCD\xBB \xFF\xFF end"),
            std::string::npos);
  door.Send("quit\r");
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
}

TEST(CallerLineTest, Utf8CharsetTranslatesBothWays) {
  // ANSI is switched on in the drop file, so the first prompt also shows that colour sequences
  // pass through the translation untouched.
  KitDir dir("COM1", 60, 1);
  DoorProcessOptions options = ProbeOptions(dir);
  options.env = {{"DOOR_CHARSET", "utf-8"}};
  DoorProcess door(options);
  std::string start = door.ReadUntil(kPrompt, kTimeoutMs);
  EXPECT_NE(start.find("\x1b[0;1;33;40m" + kPrompt), std::string::npos) << "ANSI unchanged";
  door.Send("cp437\r");
  // These are the bytes C9 CD BB, a space and FF of the telnet test, now as Unicode characters. FF
  // becomes the no-break space U+00A0.
  EXPECT_NE(door.ReadUntil(" end", kTimeoutMs).find("\u2554\u2550\u2557 \u00A0 end"),
            std::string::npos)
      << door.Received();
  // e acute is 82h in code page 437; the euro sign has no byte there and is dropped.
  door.Send("key\r\u00e9");
  // The letter arrives as the two UTF-8 bytes C3 A9 and must count as one key, 130.
  EXPECT_NE(door.ReadUntil("Key 130", kTimeoutMs).find("Key 130"), std::string::npos);
  door.Send("key\r\u20acx");
  // If any byte of the euro sign had become a key, that key would have been reported in place of
  // the "x".
  EXPECT_NE(door.ReadUntil("Key 120", kTimeoutMs).find("Key 120"), std::string::npos);
  door.Send("quit\r");
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
}

// An idle door sleeps in the kernel: over a second of waiting it uses next to no CPU.
TEST(CallerLineTest, AnIdleDoorSleeps) {
  KitDir dir;
  DoorProcess door(ProbeOptions(dir));
  door.ReadUntil(kPrompt, kTimeoutMs);
  auto cpuTicks = [&] {
    std::ifstream stat("/proc/" + std::to_string(door.Pid()) + "/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), {});
    // The program name in parentheses may itself hold spaces or brackets, so parsing starts two
    // characters after the last ")". The first field read is therefore number 3, and fields 14 and
    // 15 are the user and system CPU time in clock ticks.
    std::istringstream fields(content.substr(content.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stol(field);
    }
    return ticks;
  };
  // Taken after the prompt has arrived, so the cost of starting up is not counted.
  long before = cpuTicks();
  usleep(1'000'000);
  // At the usual 100 ticks a second, 5 ticks are 50 ms of CPU time in one second; a door that
  // polled in a busy loop would use close to 100.
  EXPECT_LE(cpuTicks() - before, 5);
  door.CloseCaller();
  EXPECT_EQ(door.Wait(kTimeoutMs), 1);
}

}  // namespace
