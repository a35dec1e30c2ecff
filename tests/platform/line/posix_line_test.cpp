// The POSIX caller's line in process: the register calls on a real socketpair, and the telnet
// and UTF-8 codings on their own.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/line/cp437_utf8.h"
#include "platform/line/posix_fossil.h"
#include "platform/line/telnet_line.h"

#include "support/scoped_env.h"

namespace {

using namespace std::literals;

uint16_t Fn(PosixFossil& fossil, uint8_t function, uint8_t al, uint16_t dx) {
  FossilRegs regs;
  regs.ax = static_cast<uint16_t>(function << 8 | al);
  regs.dx = dx;
  return fossil.Call(regs);
}

std::string ReadAll(int fd) {
  std::string got;
  char buffer[4096];
  ssize_t n;
  while ((n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) got.append(buffer, n);
  return got;
}

// The driver on its own: activation opens the line and leaves the local console alone.
using PosixLineTest = ::testing::Test;

class SocketLineTest : public PosixLineTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
    env_.emplace("DOOR_COM2", "fd:" + std::to_string(fds_[1]));
  }
  void TearDown() override {
    if (fds_[0] >= 0) close(fds_[0]);
    close(fds_[1]);
  }
  void HangUp() {
    close(fds_[0]);
    fds_[0] = -1;
  }
  int far() const { return fds_[0]; }

  int fds_[2] = {-1, -1};
  std::optional<ScopedEnv> env_;
};

TEST_F(SocketLineTest, ActivationOpensTheLineOfThePort) {
  PosixFossil fossil(NoteHandedOver(), OutputWaitHooks{});
  EXPECT_EQ(Fn(fossil, 0x1C, 0, 0x00FF), 0x1954);  // the probe opens nothing
  EXPECT_EQ(fossil.InputDescriptor(), -1);
  EXPECT_EQ(Fn(fossil, 0x1C, 0, 1), 0x1954);        // COM2
  EXPECT_EQ(fossil.InputDescriptor(), fds_[1]);
  EXPECT_EQ(Fn(fossil, 0x04, 0, 1), 0x1954);        // a second activation keeps the line
}

TEST_F(SocketLineTest, StatusSendAndReceive) {
  PosixFossil fossil(NoteHandedOver(), OutputWaitHooks{});
  ASSERT_EQ(Fn(fossil, 0x04, 0, 1), 0x1954);
  uint16_t status = Fn(fossil, 0x03, 0, 1);
  EXPECT_EQ(status & 0x0100, 0);
  EXPECT_NE(status & 0x2000, 0);
  EXPECT_NE(status & 0x0080, 0);

  ASSERT_EQ(send(far(), "ok", 2, 0), 2);
  EXPECT_NE(Fn(fossil, 0x03, 0, 1) & 0x0100, 0);
  EXPECT_TRUE(fossil.InputBuffered());
  EXPECT_EQ(Fn(fossil, 0x02, 0, 1), 'o');
  EXPECT_EQ(Fn(fossil, 0x02, 0, 1), 'k');
  EXPECT_FALSE(fossil.InputBuffered());

  for (uint8_t c : {uint8_t{'h'}, uint8_t{0xFF}, uint8_t{0x80}}) {
    EXPECT_EQ(Fn(fossil, 0x01, c, 1) & 0x8000, 0);
  }
  fossil.Drain();
  EXPECT_EQ(ReadAll(far()), "h\xFF\x80");
}

TEST_F(SocketLineTest, ALineThatIsGoneIsACarrierLossNotATransmitError) {
  PosixFossil fossil(NoteHandedOver(), OutputWaitHooks{});
  ASSERT_EQ(Fn(fossil, 0x1C, 0, 1), 0x1954);
  auto previous = signal(SIGPIPE, SIG_DFL);  // the driver must protect itself
  HangUp();
  uint16_t status = Fn(fossil, 0x01, 'x', 1);
  EXPECT_EQ(status & 0x8000, 0);
  EXPECT_EQ(Fn(fossil, 0x01, 'y', 1) & 0x8000, 0);
  EXPECT_EQ(Fn(fossil, 0x03, 0, 1) & 0x0080, 0);
  fossil.Drain();  // returns at once: nothing is kept for a dead line
  EXPECT_EQ(fossil.InputDescriptor(), -1);
  signal(SIGPIPE, previous);
}

TEST_F(SocketLineTest, RoomToSendFollowsTheTransmitBuffer) {
  PosixFossil fossil(NoteHandedOver(), OutputWaitHooks{});
  ASSERT_EQ(Fn(fossil, 0x1C, 0, 1), 0x1954);
  int sent = 0;
  // The far end reads nothing: the socket fills, then the transmit buffer.
  while ((Fn(fossil, 0x03, 0, 1) & 0x2000) != 0 && sent < 10'000'000) {
    Fn(fossil, 0x01, 'z', 1);
    ++sent;
  }
  EXPECT_LT(sent, 10'000'000);
  std::string got;
  while (got.size() < static_cast<std::size_t>(sent)) {
    got += ReadAll(far());
    fossil.Drain();
  }
  EXPECT_EQ(got, std::string(sent, 'z'));
  EXPECT_NE(Fn(fossil, 0x03, 0, 1) & 0x2000, 0);
}

TEST_F(SocketLineTest, AFloodingCallerIsHeldBackAndLosesNothing) {
  PosixFossil fossil(NoteHandedOver(), OutputWaitHooks{});
  ASSERT_EQ(Fn(fossil, 0x1C, 0, 1), 0x1954);
  std::string chunk(4096, '\0');
  std::size_t sent = 0;
  auto sendMore = [&] {
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((sent + i) % 251);
    ssize_t n = send(far(), chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (n > 0) sent += static_cast<std::size_t>(n);
    return n > 0;
  };
  // The door keeps asking for status without taking keys: the line must fill up.
  while (sendMore() && sent < 50'000'000) Fn(fossil, 0x03, 0, 1);
  EXPECT_LT(sent, 50'000'000u);
  for (int i = 0; i < 64; ++i) sendMore();
  std::size_t taken = 0;
  while (taken < sent) {
    ASSERT_NE(Fn(fossil, 0x03, 0, 1) & 0x0100, 0) << taken << " of " << sent;
    ASSERT_EQ(Fn(fossil, 0x02, 0, 1), taken % 251) << taken;
    ++taken;
  }
}

TEST_F(SocketLineTest, TelnetAndUtf8CodingsApplyOnTheLine) {
  ScopedEnv telnet("DOOR_TELNET", "On");
  ScopedEnv charset("DOOR_CHARSET", "Utf-8");
  PosixFossil fossil(NoteHandedOver(), OutputWaitHooks{});
  ASSERT_EQ(Fn(fossil, 0x1C, 0, 1), 0x1954);
  ASSERT_EQ(send(far(), "\xC3\xA9\xFF\xFD\x03", 5, 0), 5);  // e acute, DO SGA
  EXPECT_EQ(Fn(fossil, 0x02, 0, 1), 0x82);
  Fn(fossil, 0x01, 0xC9, 1);
  fossil.Drain();
  // The door's requests (WILL ECHO, WILL SGA, DO SGA); the DO SGA agrees and has no answer.
  EXPECT_EQ(ReadAll(far()), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03" "\u2554");
}

TEST_F(PosixLineTest, LinesThatCannotBeOpenedAreNotAnswered) {
  for (const char* setting :
       {"fd:abc", "fd:", "fd:9999", "tcp:nohostport", "tcp:127.0.0.1:1", "/no/such/tty"}) {
    ScopedEnv env("DOOR_COM3", setting);
    PosixFossil fossil(NoteHandedOver(), OutputWaitHooks{});
    EXPECT_EQ(Fn(fossil, 0x1C, 0, 2), 0) << setting;
    // Without a line nothing gets stuck: there is room, no carrier, and bytes are dropped.
    EXPECT_EQ(Fn(fossil, 0x03, 0, 2), 0x2000) << setting;
    EXPECT_EQ(Fn(fossil, 0x01, 'a', 2) & 0x8000, 0) << setting;
  }
}

struct TelnetCase {
  std::string_view raw;
  std::string_view data;
  std::string_view answer;
};

TEST(TelnetCodecTest, CommandsStayOutOfTheDataAndRequestsAreAnswered) {
  const TelnetCase cases[] = {
      {"abc"sv, "abc"sv, ""sv},
      {"a\xFF\xFF" "b"sv, "a\xFF" "b"sv, ""sv},
      {"a\r\nb\r\0c\rd"sv, "a\rb\rc\rd"sv, ""sv},
      {"\xFF\xFD\x01"sv, ""sv, "\xFF\xFB\x01"sv},                 // DO ECHO: WILL
      {"\xFF\xFD\x18"sv, ""sv, "\xFF\xFC\x18"sv},                 // DO TTYPE: WONT
      {"\xFF\xFB\x1F"sv, ""sv, "\xFF\xFE\x1F"sv},                 // WILL NAWS: DONT
      {"\xFF\xFE\x01\xFF\xFC\x18"sv, ""sv, ""sv},                 // DONT/WONT of what is off
      {"x\xFF\xF1y\xFF\xF3z"sv, "xyz"sv, ""sv},                   // NOP, BREAK
      {"\xFF\xFA\x18\x00VT100\xFF\xF0q"sv, "q"sv, ""sv},          // subnegotiation
  };
  for (const TelnetCase& c : cases) {
    TelnetCodec codec;
    std::string data;
    std::string answer;
    codec.Receive(c.raw, data, answer);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(answer, c.answer);
  }
}

TEST(TelnetCodecTest, ALineEndSplitAcrossReadsIsStillOneCr) {
  TelnetCodec codec;
  std::string data;
  std::string answer;
  codec.Receive("a\r"sv, data, answer);
  codec.Receive("\nb\xFF"sv, data, answer);
  codec.Receive("\xFF\r"sv, data, answer);
  codec.Receive("\0"sv, data, answer);
  EXPECT_EQ(data, "a\rb\xFF\r");
}

TEST(TelnetCodecTest, AnFFByteGoesOutDoubled) {
  TelnetCodec codec;
  std::string out;
  codec.Send("a\xFF" "b\r\n"sv, out);
  EXPECT_EQ(out, "a\xFF\xFF" "b\r\n");
}

TEST(Cp437Utf8Test, GraphicBytesBecomeUtf8AndControlsPassUnchanged) {
  std::string out;
  AppendCp437AsUtf8("\x1b[0;1;37;40m\x01\r\n\x7f" "A\xB0\xDB\xE1\xFF"sv, out);
  EXPECT_EQ(out, "\x1b[0;1;37;40m\x01\r\n\x7f" "A\u2591\u2588\u00DF\u00A0");
}

TEST(Cp437Utf8Test, IncomingCharactersBecomeTheirByteOrAreDropped) {
  Utf8ToCp437 decoder;
  std::string out;
  decoder.Decode("a\x01\u00e9\u2591", out);         // plain, control, e acute, shade
  decoder.Decode("\u20ac\u263a", out);              // euro and smiley: no byte for them
  decoder.Decode("\xC3", out);                      // a character split across reads
  decoder.Decode("\xBC" "b", out);
  decoder.Decode("\x80\xC3" "c\xFF" "d", out);      // stray and cut-short bytes are dropped
  EXPECT_EQ(out, "a\x01\x82\xB0\x81" "bcd");
}

}  // namespace
