/*
 * Checks pattern matching and directory changes through FileExists, ChangeDir and GetCurrentDir on
 * a small tree of mixed-case names. The fixture builds the tree in the current directory and maps
 * drive C to that same place, so a relative name and its C: form must reach the same entry.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files_test_dir.h"
#include "platform/files/dos_file.h"

namespace {

class DirectoryTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Write("VoteWel1.ans", "");
    Write("VOTEWEL12.ANS", "");
    Write(".hidden", "");
    Write("README", "");
    Write("Door/TNUV.DAT", "");
    MakeDir("MsgBase");
    SetEnv("DOOR_DRIVE_C", Dir().c_str());
  }
};

TEST_F(DirectoryTest, MatchesDosPatternsAgainstEveryEntry) {
  struct Case {
    const char* pattern;
    bool exists;
  };
  const Case cases[] = {
      {"VOTEWEL1.ANS", true},   {"votewel1.ans", true},  {"VOTEWEL2.ANS", false},
      {"VOTEWEL?.ANS", true},   {"VOTEWEL??.ANS", true}, {"VOTEWEL???.ANS", false},
      {"*.ANS", true},          {"*.TXT", false},        {"V*1*.a?s", true},
      {"*", true},              {"*.*", true},           {"README.*", true},
      {"msgbase", true},        {"MSG*", true},          {".HIDDEN", true},
      {".h*", true},            {"door\\tnuv.dat", true}, {"DOOR/T*", true},
      {"C:\\DOOR\\TNUV.DAT", true}, {"c:door\\*.dat", true}, {"C:README", true},
      {"NODIR\\*", false},      {"D:\\*", false},        {"", false},
      {"door\\", false},        {".", false},            {"..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(c.pattern), c.exists) << c.pattern;
}

TEST_F(DirectoryTest, UsesOnlyTheFirst79Characters) {
  std::string name(79, 'A');
  Write(name, "");
  EXPECT_TRUE(FileExists(name + "IGNORED"));
  // Cut to 79 characters, the pattern no longer equals the 80-character name on disk.
  Write(std::string(80, 'B'), "");
  EXPECT_FALSE(FileExists(std::string(80, 'B')));
}

TEST_F(DirectoryTest, EmptyDirectoryHasNoMatchForStar) {
  MakeDir("Empty");
  // The star looks inside the directory, where the entries . and .. do not count; the next check
  // matches the directory itself.
  EXPECT_FALSE(FileExists("EMPTY\\*"));
  EXPECT_TRUE(FileExists("EMPTY"));
}

TEST_F(DirectoryTest, ChangeDirFollowsDosPathsAndReportsFailures) {
  std::string start;
  ASSERT_EQ(GetCurrentDir(start), kDosOk);
  EXPECT_EQ(std::filesystem::path(start), std::filesystem::canonical(Dir()));
  EXPECT_EQ(ChangeDir(""), kDosOk);
  std::string now;
  ASSERT_EQ(GetCurrentDir(now), kDosOk);
  EXPECT_EQ(now, start);
  EXPECT_EQ(ChangeDir("NOWHERE"), kDosPathNotFound);
  EXPECT_EQ(ChangeDir("D:\\"), kDosPathNotFound);
  // README exists but is a file, which gives the same result as a missing directory.
  EXPECT_EQ(ChangeDir("README"), kDosPathNotFound);
  ASSERT_EQ(GetCurrentDir(now), kDosOk);
  EXPECT_EQ(now, start);
  EXPECT_EQ(ChangeDir("msgbase\\"), kDosOk);
  ASSERT_EQ(GetCurrentDir(now), kDosOk);
  EXPECT_EQ(now, start + "/MsgBase");
  // Drive C leads to the fixture's root, so this moves from MsgBase to its sibling.
  EXPECT_EQ(ChangeDir("C:\\DOOR"), kDosOk);
  ASSERT_EQ(GetCurrentDir(now), kDosOk);
  EXPECT_EQ(now, start + "/Door");
}

}  // namespace
