/*
 * Drives FOSSIL detection, status reading and sending against a scripted driver, then checks the
 * session fields, the recorded register calls and the exit code. Activation cases script which
 * functions go unanswered and list the calls that must follow; the other tests set the state of
 * the line first and look at what was sent or how the run ended. A failed or stalled send ends the
 * run with 7, a hang-up with 1.
 */
#include <csignal>
#include <cstdlib>
#include <functional>
#include <vector>

#include "door/comm/fossil.h"
#include "door/session/door_session.h"
#include "platform/run/event_wait.h"
#include "support/kit_test.h"

namespace {

// One driver behaviour and the calls it must lead to. initFn is the function settled on, and it is
// stored even when the port then fails to activate.
struct ActivationCase {
  const char* name;
  std::function<void(ScriptedFossil&)> script;
  bool outBuff;
  std::vector<std::pair<uint8_t, uint16_t>> calls;  // (AH, DX) in order
  bool found;
  uint8_t initFn;
};

class FossilActivationTest : public KitTest,
                             public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(FossilActivationTest, ProbesActivatesAndSwitchesFlowControl) {
  const ActivationCase& c = GetParam();
  StartRemoteSession();
  Session.ComPort = 1;
  Session.OutBuff = c.outBuff;
  c.script(Fossil());
  bool present = false;
  EXPECT_EQ(RunKit([&] { present = FossilPresent(); }), 0);
  EXPECT_EQ(present, c.found);
  EXPECT_EQ(Session.FossilFound, c.found);
  EXPECT_EQ(Session.FossilInitFn, c.initFn);
  std::vector<std::pair<uint8_t, uint16_t>> calls;
  for (const FossilRegs& r : Fossil().Calls()) {
    // The function number is the high byte of AX: 0x01FF is function 0x01 with the byte 0xFF.
    calls.emplace_back(static_cast<uint8_t>(r.ax >> 8), r.dx);
    EXPECT_EQ(r.bx, 0);
  }
  // Order and number count too, so a repeated or additional call fails the case.
  EXPECT_EQ(calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, FossilActivationTest,
    ::testing::Values(
        ActivationCase{"Knows1Ch", [](ScriptedFossil&) {}, false,
                       {{0x1C, 0xFF}, {0x1C, 1}, {0x0F, 1}}, true, 0x1C},
        ActivationCase{"Only04h", [](ScriptedFossil& f) { f.Answer(0x1C, kEveryPort, 0); },
                       false, {{0x1C, 0xFF}, {0x04, 0xFF}, {0x04, 1}, {0x0F, 1}}, true, 0x04},
        ActivationCase{"ProbeButNotPort", [](ScriptedFossil& f) { f.Answer(0x1C, 1, 0); }, false,
                       {{0x1C, 0xFF}, {0x1C, 1}}, false, 0x1C},
        ActivationCase{"NoDriverAtAll",
                       [](ScriptedFossil& f) {
                         // With both functions unanswered the port is still tried once through
                         // 04h. Flow control (0Fh) is left alone, because no port was activated.
                         f.Answer(0x1C, kEveryPort, 0);
                         f.Answer(0x04, kEveryPort, 0);
                       },
                       false, {{0x1C, 0xFF}, {0x04, 0xFF}, {0x04, 1}}, false, 0x04},
        // 04h is used for the port even when its own probe was not answered either.
        ActivationCase{"Probe04hUnanswered",
                       [](ScriptedFossil& f) {
                         // 04h fails for the probe alone; the call for port 1 is answered, and
                         // that is enough for the driver to count as found.
                         f.Answer(0x1C, kEveryPort, 0);
                         f.Answer(0x04, kFossilNoPort, 0);
                       },
                       false, {{0x1C, 0xFF}, {0x04, 0xFF}, {0x04, 1}, {0x0F, 1}}, true, 0x04},
        ActivationCase{"OutBuffSkipsFlowControl", [](ScriptedFossil&) {}, true,
                       {{0x1C, 0xFF}, {0x1C, 1}}, true, 0x1C}),
    [](const ::testing::TestParamInfo<ActivationCase>& info) { return info.param.name; });

using FossilTest = KitTest;

// Without StartRemoteSession the session is local: presence and room are reported as true, and the
// byte sent reaches no driver.
TEST_F(FossilTest, LocalModeNeedsNoDriver) {
  bool present = false;
  EXPECT_EQ(RunKit([&] {
              present = FossilPresent();
              SendByte('x');
              EXPECT_TRUE(RoomToSend());
            }),
            0);
  EXPECT_TRUE(present);
  EXPECT_TRUE(Session.FossilFound);
  EXPECT_TRUE(Fossil().Calls().empty());
}

TEST_F(FossilTest, StatusOperationsReadOnlyTheirBit) {
  StartRemoteSession();
  struct Case {
    uint16_t status;
    bool waiting, carrier, room;
  };
  // The values set one bit alone or all but one. 0x0100 means a waiting character and nothing
  // else, while 0xFEFF means carrier and room without one; 0x0080 is the carrier bit and 0x2000
  // the room bit.
  for (Case c : {Case{0x0100, true, false, false}, Case{0xFEFF, false, true, true},
                 Case{0x0080, false, true, false}, Case{0xFF7F, true, false, true},
                 Case{0x2000, false, false, true}}) {
    Fossil().ForceStatus(c.status);
    EXPECT_EQ(CharWaiting(), c.waiting) << std::hex << c.status;
    EXPECT_EQ(CarrierPresent(), c.carrier) << std::hex << c.status;
    EXPECT_EQ(RoomToSend(), c.room) << std::hex << c.status;
    // The line status is the high byte of the word: 0xFEFF gives 0xFE.
    EXPECT_EQ(LineStatus(), c.status >> 8);
  }
  // Each question is a fresh status call: nothing is cached.
  EXPECT_EQ(Fossil().CallCount(0x03), 5 * 4);
}

TEST_F(FossilTest, SendByteTransmitsOnTheSessionPort) {
  StartRemoteSession();
  Session.ComPort = 2;
  // The byte has its top bit set, so a sign extension on the way would spoil the 0x01 in the high
  // half of AX.
  EXPECT_EQ(RunKit([] { SendByte(0xFF); }), 0);
  EXPECT_EQ(CallerBytes(), "\xFF");
  const FossilRegs& last = Fossil().Calls().back();
  EXPECT_EQ(last.ax, 0x01FF);
  EXPECT_EQ(last.dx, 2);
}

TEST_F(FossilTest, TransmitErrorEndsTheRunWithCode7) {
  StartRemoteSession();
  Fossil().SetSendFails(true);
  EXPECT_EQ(RunKit([] { SendByte('a'); }), 7);
}

TEST_F(FossilTest, NoRoomToSendEndsTheRunAfterTheBoundedWait) {
  StartRemoteSession();
  Fossil().SetRoomToSend(false);
  Fossil().SetSendTimeout(100);
  EXPECT_EQ(RunKit([] { SendByte('a'); }), 7);
  // The byte was not handed to the transmit function at all: the wait for room comes first.
  EXPECT_EQ(Fossil().CallCount(0x01), 0);
  // The wait sleeps between status calls instead of spinning.
  EXPECT_LT(Fossil().CallCount(0x03), 30);
}

// In a child process of its own: the signal stays there.
TEST_F(FossilTest, AHangUpSignalEndsAStalledSendAsCarrierLoss) {
  StartRemoteSession();
  // Room never comes, so the signal has to end the wait. The code tells the two apart: 1 is
  // carrier loss, a wait that ran out would give 7.
  Fossil().SetRoomToSend(false);
  EXPECT_EXIT(
      {
        InstallHangupHandlers();
        std::raise(SIGTERM);
        std::exit(RunKit([] { SendByte('a'); }));
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(FossilTest, OutBuffSendsWithoutWaitingForRoom) {
  StartRemoteSession();
  Session.OutBuff = true;
  // A send that asked for room first would end with 7 here; with OutBuff set the byte goes out
  // without a single status call.
  Fossil().SetRoomToSend(false);
  EXPECT_EQ(RunKit([] { SendByte('a'); }), 0);
  EXPECT_EQ(CallerBytes(), "a");
  EXPECT_EQ(Fossil().CallCount(0x03), 0);
}

}  // namespace
