/*
 * Checks how the door reads its environment variables and how it verifies a directory. Each test
 * sets variables or passes a path, runs the code through RunKit and compares the exit code, 0 when
 * the run may go on and 6 when a directory is not found, along with the local and the caller's
 * output. The paths on C: resolve only through the DOOR directory and the drive mapping that SetUp
 * makes.
 */
#include "door/session/environment.h"

#include <sys/stat.h>

#include <string>

#include "door/session/door_session.h"
#include "door/session/start_up.h"
#include "session/session_test.h"

namespace {

constexpr const char* kDirErrorLine = "A Directory Change error has occured trying to locate\r\n";

// DOOR_DRIVE_C maps to the test directory, which holds DOOR.
class EnvironmentTest : public SessionTest {
 protected:
  // The base goes first: it creates the directory behind Path and Dir, and it clears DOOR_DRIVE_C,
  // which would undo a mapping set earlier.
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_EQ(mkdir(Path("DOOR").c_str(), 0755), 0);
    SetEnv("DOOR_DRIVE_C", Dir());
  }
};

TEST_F(EnvironmentTest, OutBuffOnlyForOnInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"on", true}, {"ON", true}, {"On", true}, {"YES", false}, {"ON ", false}, {"", false},
  };
  for (const auto& [value, on] : cases) {
    SetEnv("OUTBUFF", value);
    // Starts from the opposite value, so a call that leaves OutBuff alone fails in every case.
    Session.OutBuff = !on;
    ASSERT_EQ(RunKit(ReadEnvOptions), 0);
    EXPECT_EQ(Session.OutBuff, on) << value;
  }
  UnsetEnv("OUTBUFF");
  Session.OutBuff = true;
  ASSERT_EQ(RunKit(ReadEnvOptions), 0);
  EXPECT_FALSE(Session.OutBuff);
}

TEST_F(EnvironmentTest, CheckDirGivesOneTrailingBackslashAndStaysPut) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\DOOR\\", "C:\\DOOR\\"},
      {"C:\\DOOR", "C:\\DOOR\\"},
      {"c:\\door", "c:\\door\\"},
      {"C:", "C:\\"},
      {"DOOR", "DOOR\\"},
      {Dir() + "/DOOR", Dir() + "/DOOR\\"},
      {"", "\\"},
      {"\\", "\\"},
  };
  for (const auto& [dir, expected] : cases) {
    std::string result;
    EXPECT_EQ(RunKit([&] { result = CheckDir(dir); }), 0) << dir;
    EXPECT_EQ(result, expected);
    // The fixture made Dir() current, so a check that entered the directory and stayed there fails
    // here.
    EXPECT_EQ(CurrentDir(), Dir()) << dir;
  }
  EXPECT_EQ(LocalBytes(), "");
}

TEST_F(EnvironmentTest, CheckDirOfAMissingDirectoryEndsWithSix) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\GONE\\", "C:\\GONE"},  // reported without its trailing backslash
      {"C:\\DOOR\\GONE", "C:\\DOOR\\GONE"},
      {"Q:\\DOOR", "Q:\\DOOR"},  // a drive without a mapping
  };
  for (const auto& [dir, reported] : cases) {
    ClearOutput();
    EXPECT_EQ(RunKit([&] { CheckDir(dir); }), 6) << dir;
    std::string local = LocalBytes();
    std::size_t first = local.find(kDirErrorLine);
    EXPECT_NE(first, std::string::npos) << local;
    EXPECT_NE(local.find(std::string(reported) + "\r\n", first), std::string::npos) << local;
    EXPECT_EQ(CurrentDir(), Dir());
  }
  EXPECT_EQ(CallerBytes(), "");
}

TEST_F(EnvironmentTest, DirErrorReachesTheCaller) {
  StartRemoteSession(0);
  EXPECT_EQ(RunKit([] { DirError("C:\\GONE"); }), 6);
  EXPECT_EQ(CallerBytes(), std::string(kDirErrorLine) + "C:\\GONE\r\n");
}

TEST_F(EnvironmentTest, RasemIsCheckedAtStartUp) {
  const std::pair<std::string, int> cases[] = {
      {"C:\\DOOR", 0},   {"C:\\DOOR\\", 0}, {Dir() + "/DOOR", 0},
      {"C:\\GONE", 6},   {"", 0},
  };
  for (const auto& [rasem, code] : cases) {
    SetEnv("RASEM", rasem);
    ClearOutput();
    EXPECT_EQ(RunKit(InitDoor), code) << rasem;
    EXPECT_EQ(CurrentDir(), Dir());
    // The error line must appear exactly when the code is 6; an empty RASEM passes without it.
    EXPECT_EQ(LocalBytes().find(kDirErrorLine) != std::string::npos, code == 6) << rasem;
  }
  EXPECT_EQ(CallerBytes(), "");
}

TEST_F(EnvironmentTest, RasemLooksAtItsFirst45Characters) {
  std::string longName = "C:\\" + std::string(42, 'D');  // 45 characters in all
  ASSERT_EQ(mkdir(Path(std::string(42, 'D')).c_str(), 0755), 0);
  // The name grows to 45 + 7 = 52 characters, and only its first 45 name an existing directory, so
  // 0 proves the cut.
  SetEnv("RASEM", longName + "MISSING");
  EXPECT_EQ(RunKit(ReadEnvOptions), 0);
}

TEST_F(EnvironmentTest, ValuesAreHandedOverAsGivenUpTo255Characters) {
  const std::pair<std::string, std::string> cases[] = {
      {" on ", " on "},  // neither trimmed nor upper-cased here
      {"C:\\DOOR;D:\\", "C:\\DOOR;D:\\"},
      {std::string(255, 'v'), std::string(255, 'v')},
      {std::string(254, 'v') + "xyz", std::string(254, 'v') + "x"},
  };
  for (const auto& [value, handed] : cases) {
    SetEnv("RASEM", value);
    // The last case is 257 characters long: 254 v and the x make 255, and y and z are dropped.
    EXPECT_EQ(EnvironmentText("RASEM"), handed) << value;
  }
  SetEnv("RASEM", "");
  EXPECT_EQ(EnvironmentText("RASEM"), "");
  UnsetEnv("RASEM");
  EXPECT_EQ(EnvironmentText("RASEM"), "");
}

}  // namespace
