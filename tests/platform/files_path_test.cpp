/*
 * Exercises ResolveDosPath, which turns a DOS path into a result code and a host path spelled as
 * the entries on disk are. Relative paths start in the test directory, drive C leads to its Bbs
 * subdirectory, and drive D has no mapping.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/files/dos_file.h"
#include "files_test_dir.h"

namespace {

class DosPathTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Write("Door/TNUV.DAT", "");
    Write("Door/Data/users.dat", "");
    MakeDir("Bbs/MSGS");
    SetEnv("DOOR_DRIVE_C", Path("Bbs").c_str());
    // Unset explicitly, so that a mapping inherited from the environment cannot make the D: case
    // resolve.
    SetEnv("DOOR_DRIVE_D", nullptr);
  }
};

struct PathCase {
  const char* dosPath;
  int result;
  const char* hostPath;  // relative to the test directory; "@" stands for it
};

TEST_F(DosPathTest, MapsDrivesSeparatorsAndLetterCase) {
  // A missing last component still yields a host path, in the spelling given: door\NEW.DAT becomes
  // Door/NEW.DAT with kDosFileNotFound. A missing directory, or a file used as one, earlier in the
  // path gives kDosPathNotFound.
  const PathCase cases[] = {
      {"Door\\TNUV.DAT", kDosOk, "Door/TNUV.DAT"},
      {"DOOR\\tnuv.dat", kDosOk, "Door/TNUV.DAT"},
      {"door/DATA/USERS.DAT", kDosOk, "Door/Data/users.dat"},
      {"door\\\\data//users.dat", kDosOk, "Door/Data/users.dat"},
      {"door\\data\\", kDosOk, "Door/Data"},
      {"Door\\.\\data\\..\\TNUV.DAT", kDosOk, "Door/./Data/../TNUV.DAT"},
      {"door\\NEW.DAT", kDosFileNotFound, "Door/NEW.DAT"},
      {"door\\nodir\\NEW.DAT", kDosPathNotFound, nullptr},
      {"door\\tnuv.dat\\X", kDosPathNotFound, nullptr},
      {"C:\\MSGS", kDosOk, "@/Bbs/MSGS"},
      {"c:msgs", kDosOk, "@/Bbs/MSGS"},
      {"C:\\", kDosOk, "@/Bbs"},
      {"C:\\msgs\\LOG.TXT", kDosFileNotFound, "@/Bbs/MSGS/LOG.TXT"},
      {"D:\\MSGS", kDosPathNotFound, nullptr},
      {"", kDosOk, "."},
  };
  for (const PathCase& c : cases) {
    std::string hostPath;
    EXPECT_EQ(ResolveDosPath(c.dosPath, hostPath), c.result) << c.dosPath;
    // Without an expected host path only the result code counts; the output string is not checked.
    if (c.hostPath == nullptr) continue;
    std::string expected = c.hostPath;
    if (expected[0] == '@') expected = Dir() + expected.substr(1);
    EXPECT_EQ(hostPath, expected) << c.dosPath;
  }
}

TEST_F(DosPathTest, LeadingSeparatorIsHostAbsolute) {
  std::string dosPath = Dir() + "/door\\data\\USERS.DAT";
  // Only the first slash is turned round, so the path mixes both separators.
  dosPath[0] = '\\';
  std::string hostPath;
  EXPECT_EQ(ResolveDosPath(dosPath, hostPath), kDosOk);
  EXPECT_EQ(hostPath, Dir() + "/Door/Data/users.dat");
}

TEST_F(DosPathTest, ExactSpellingWinsOverACaseMatch) {
  // Now two names differ only in letter case, and each spelling must find its own file.
  Write("Door/tnuv.dat", "lower");
  std::string hostPath;
  EXPECT_EQ(ResolveDosPath("door\\tnuv.dat", hostPath), kDosOk);
  EXPECT_EQ(hostPath, "Door/tnuv.dat");
  EXPECT_EQ(ResolveDosPath("door\\TNUV.DAT", hostPath), kDosOk);
  EXPECT_EQ(hostPath, "Door/TNUV.DAT");
}

TEST_F(DosPathTest, MappedDriveThatIsMissingIsAPathNotFound) {
  SetEnv("DOOR_DRIVE_E", Path("gone").c_str());
  std::string hostPath;
  EXPECT_EQ(ResolveDosPath("E:", hostPath), kDosPathNotFound);
  EXPECT_EQ(ResolveDosPath("E:\\X.DAT", hostPath), kDosPathNotFound);
  SetEnv("DOOR_DRIVE_E", "");
  EXPECT_EQ(ResolveDosPath("E:\\X.DAT", hostPath), kDosPathNotFound);
}

}  // namespace
