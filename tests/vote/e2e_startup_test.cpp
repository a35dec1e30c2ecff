// Start-up failures of the real door: each ends at once with its message and exit code, and
// the caller sees exactly what the door means them to see.

#include <sys/stat.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "vote/vote_config.h"
#include "vote_bbs.h"

namespace {

struct StartUpCase {
  const char* name;
  std::function<void(VoteBbs&, DoorProcessOptions&)> prepare;
  int exitCode;
  std::string localText;   // somewhere on the local console (standard output)
  std::string callerBytes;  // everything the caller receives
  std::string keys = {};    // what the caller types
};

void PrintTo(const StartUpCase& c, std::ostream* os) { *os << c.name; }

class StartUpFailure : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(StartUpFailure, EndsWithItsMessageAndExitCode) {
  const StartUpCase& c = GetParam();
  VoteBbs bbs;
  DoorProcessOptions options = bbs.Door();
  c.prepare(bbs, options);
  DoorProcess door(options);
  if (!c.keys.empty()) door.Send(c.keys);
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), c.exitCode);
  EXPECT_NE(door.StdoutText().find(c.localText), std::string::npos) << door.StdoutText();
  EXPECT_EQ(door.ReadFor(100), c.callerBytes);
}

void Remove(VoteBbs& bbs, const char* file) { ASSERT_EQ(unlink(bbs.Path(file).c_str()), 0); }

// chmod alone does not stop root: the door must still treat the file as one it may not write.
void MakeReadOnly(VoteBbs& bbs, const char* file) {
  ASSERT_EQ(chmod(bbs.Path(file).c_str(), 0444), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Door, StartUpFailure,
    ::testing::Values(
        StartUpCase{"NoConfig", [](VoteBbs& b, DoorProcessOptions&) { Remove(b, "TVOTE.DAT"); },
                    0, "Error: TVOTE.DAT not found.\r\n", ""},
        StartUpCase{"ReadOnlyConfig",
                    [](VoteBbs& b, DoorProcessOptions&) { MakeReadOnly(b, "TVOTE.DAT"); }, 0,
                    "Error: TVOTE.DAT not found.\r\n", ""},
        StartUpCase{"ProfileLetterOutsideAtoZ",
                    [](VoteBbs& b, DoorProcessOptions&) {
                      VoteConfig config = VoteBbs::Config();
                      config.ProfileLetter = '[';
                      b.WriteVoteConfig(config);
                    },
                    0, "Error: TVOTE.DAT profile letter must be A to Z.\r\n", ""},
        StartUpCase{"NoPromptStrings",
                    [](VoteBbs& b, DoorProcessOptions&) { Remove(b, "TSTRING.TXT"); }, 0,
                    "String Data file not Found\r\n", ""},
        StartUpCase{"NoDropFile",
                    [](VoteBbs& b, DoorProcessOptions&) { Remove(b, "DORINFO1.DEF"); }, 4, "",
                    ""},
        StartUpCase{"LineCannotBeOpened",
                    [](VoteBbs&, DoorProcessOptions& o) {
                      o.line = CallerLine::None;
                      o.env.emplace_back("DOOR_COM1", "/dev/no-such-serial-port");
                    },
                    0, "\aWARNING!  Fossil not detected!\r\n", ""},
        StartUpCase{"CallerNotInUserBase",
                    [](VoteBbs& b, DoorProcessOptions&) {
                      DorinfoFields stranger;
                      stranger.Port = "COM1";
                      stranger.Graphics = 0;
                      stranger.FirstName = "Nobody";
                      stranger.LastName = "Known";
                      b.WriteDorinfo(stranger);
                    },
                    0, "Normal termination", "P1\r\n"},
        StartUpCase{"MaintenanceWithoutQueueFile",
                    [](VoteBbs&, DoorProcessOptions& o) { o.args = {"*"}; }, 0, "",
                    "P21\r\nP2\b \b\b \bTavik Vote data file not found\r\n", "x"}),
    [](const ::testing::TestParamInfo<StartUpCase>& info) { return std::string(info.param.name); });

// The scan stops at the first match, and record 0 is never a caller.
TEST(DoorStartUp, CallerNamedInRecordZeroIsNotFound) {
  VoteBbs bbs;
  std::vector<std::string> names = VoteUserNames();
  names[0] = "Vera Voter";
  names[kVoterUser] = "Someone Else";
  bbs.WriteUsers("DATA", names);
  DoorProcess door(bbs.Door());
  EXPECT_EQ(door.Wait(kDoorTimeoutMs), 0);
  EXPECT_EQ(door.ReadFor(100), "P1\r\n");
}

}  // namespace
