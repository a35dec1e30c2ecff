#include "door/session/session_poll.h"

#include <csignal>
#include <cstdlib>

#include "door/session/door_session.h"
#include "platform/run/event_wait.h"
#include "platform/console/local_console.h"
#include "support/kit_test.h"

namespace {

using SessionPollTest = KitTest;

TEST_F(SessionPollTest, MinuteTickWarnsThenDropsAnIdleCaller) {
  StartRemoteSession(0);
  Session.Waiting = true;
  Session.InactiveLeft = 2;
  EXPECT_EQ(RunKit([] { MinuteTick(); }), 0);
  EXPECT_EQ(CallerBytes(), "\a");
  EXPECT_EQ(LocalBytes(), "");
  EXPECT_EQ(RunKit([] { MinuteTick(); }), 3);
  EXPECT_EQ(CallerBytes(), "\a\a\a\a");
  EXPECT_EQ(Session.TimeLeft, 58);
}

TEST_F(SessionPollTest, InactivityEndsALocalSessionTooWithoutBells) {
  Session.Waiting = true;
  Session.InactiveLeft = 1;
  EXPECT_EQ(RunKit([] { MinuteTick(); }), 3);
  EXPECT_TRUE(Fossil().Calls().empty());
  EXPECT_EQ(LocalBytes(), "");
}

TEST_F(SessionPollTest, MinuteTickCountsInactivityOnlyWhileWaiting) {
  StartRemoteSession(0);
  Session.InactiveLeft = 1;
  EXPECT_EQ(RunKit([] { MinuteTick(); }), 0);
  EXPECT_EQ(Session.InactiveLeft, 1);
  EXPECT_EQ(CallerBytes(), "");
}

TEST_F(SessionPollTest, MinuteTickEndsTheRunWhenTimeRunsOut) {
  StartRemoteSession(0);
  Session.TimeLeft = 1;
  Session.Waiting = true;
  EXPECT_EQ(RunKit([] { MinuteTick(); }), 2);
  EXPECT_EQ(Session.TimeLeft, 0);
}

TEST_F(SessionPollTest, PollSessionRedrawsTheStatusLineAtANewSlot) {
  StartRemoteSession(0);
  Session.StatusLine = true;
  Session.LastSlot = 720;  // no slot of the clock
  EXPECT_EQ(RunKit([] { PollSession(); }), 0);
  EXPECT_EQ(CellAt(Screen(), 1, 24).attr, 0x70);
  EXPECT_LT(Session.LastSlot, 720);
}

// Polls that follow each other within a millisecond share one clock reading, but each acts on
// the session's records as they are at that poll.
TEST_F(SessionPollTest, EveryPollOfAMillisecondActsOnTheRecordsOfItsOwnTime) {
  constexpr uint16_t kNoMinute = 2000;  // no minute of the clock
  StartRemoteSession(0);
  Session.StatusLine = true;
  EXPECT_EQ(RunKit([] {
              for (int poll = 0; poll < 3; ++poll) {
                Session.LastMinute = kNoMinute;
                Session.LastSlot = 720;  // no slot of the clock
                PollSession();
              }
            }),
            0);
  EXPECT_EQ(Session.TimeLeft, 57);
  EXPECT_LT(Session.LastSlot, 720);
  Session.TimeLeft = 1;
  Session.LastMinute = kNoMinute;
  EXPECT_EQ(RunKit([] { PollSession(); }), 2);
}

// A quiet poll keeps its record only when a full poll would do nothing else; otherwise it leaves
// the session as it was, for the full poll to act.
TEST_F(SessionPollTest, AQuietPollTakesNothingAPollWouldActOn) {
  constexpr uint16_t kNoMinute = 2000;  // no minute of the clock
  constexpr uint16_t kNoSlot = 720;     // no slot of the clock
  StartRemoteSession(0);
  // The clock may turn a slot between the two polls: the case is taken again then.
  bool quiet = false;
  for (int attempt = 0; attempt < 3 && !quiet; ++attempt) {
    ASSERT_EQ(RunKit([] { PollSession(); }), 0);
    Session.LastPollMs = -1;
    ASSERT_EQ(RunKit([&quiet] { quiet = PollSessionQuietly(); }), 0);
  }
  EXPECT_TRUE(quiet);
  EXPECT_GE(Session.LastPollMs, 0);
  const struct {
    const char* what;
    bool localMode;
    bool carrier;
    uint16_t lastMinute;
    uint16_t lastSlot;
  } turns[] = {
      {"a new minute", false, true, kNoMinute, 0},
      {"a new slot", false, true, 0, kNoSlot},
      {"the carrier lost", false, false, 0, 0},
      {"the carrier lost in a local session", true, false, 0, 0},
  };
  for (const auto& turn : turns) {
    SCOPED_TRACE(turn.what);
    ASSERT_EQ(RunKit([] { PollSession(); }), 0);
    const auto timeLeft = Session.TimeLeft;
    Session.LocalMode = turn.localMode;
    Fossil().SetCarrier(turn.carrier);
    if (turn.lastMinute != 0) Session.LastMinute = turn.lastMinute;
    if (turn.lastSlot != 0) Session.LastSlot = turn.lastSlot;
    const uint16_t minute = Session.LastMinute;
    const uint16_t slot = Session.LastSlot;
    Session.LastPollMs = -1;
    // A local session has no carrier to lose: its poll stays quiet.
    const bool quietExpected = turn.localMode;
    EXPECT_EQ(RunKit([quietExpected] { EXPECT_EQ(PollSessionQuietly(), quietExpected); }), 0);
    EXPECT_EQ(Session.LastPollMs >= 0, quietExpected);
    EXPECT_EQ(Session.LastMinute, minute);
    EXPECT_EQ(Session.LastSlot, slot);
    EXPECT_EQ(Session.TimeLeft, timeLeft);
    Fossil().SetCarrier(true);
    Session.LocalMode = false;
  }
  EXPECT_EQ(CallerBytes(), "");
}

TEST_F(SessionPollTest, PollSessionEndsARemoteRunWhenCarrierIsLost) {
  StartRemoteSession(0);
  Fossil().SetCarrier(false);
  EXPECT_EQ(RunKit([] { PollSession(); }), 1);
  Session.LocalMode = true;
  EXPECT_EQ(RunKit([] { PollSession(); }), 0);
}

// In a child process of its own: the signal stays there.
TEST_F(SessionPollTest, HangupSignalEndsEvenALocalRunAsCarrierLoss) {
  EXPECT_EXIT(
      {
        InstallHangupHandlers();
        if (RunKit([] { PollSession(); }) != 0) std::exit(10);
        std::raise(SIGHUP);
        if (!HangupRequested()) std::exit(11);
        std::exit(RunKit([] { PollSession(); }));
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
