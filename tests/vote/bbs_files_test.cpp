/*
 * Checks how the door finds its caller in the BBS's files and how it changes a user's record.
 * LocateCaller takes the paths and the validation profile from RENEGADE.DAT, then looks for the
 * name in USERS.DAT under the data path; ValidateUser and DeleteUser write to user records through
 * run.Bbs. The tests lay out small files, run a call inside the kit and compare its exit code and
 * the raw bytes, so that a write at a wrong offset shows. A missing or short file ends the run
 * with a non-zero code, while an unknown name gives 0 and no result.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vote/record_bytes.h"
#include "vote_test.h"

namespace {

class BbsFilesTest : public VoteTest {
 protected:
  void SetUp() override {
    VoteTest::SetUp();
    run.Config.ProfileLetter = 'A';
  }

  // LocateCaller inside the kit; its exit code. What it found is in `located`.
  int Locate(std::string_view userName) {
    // Without the reset, a call that fails would leave the caller found by the one before.
    located.reset();
    return RunKit([&] { located = LocateCaller(run.Config, userName); });
  }

  std::optional<LocatedCaller> located;

  // The bytes of `after` that differ from `before`, by offset.
  static std::vector<std::size_t> ChangedOffsets(const std::vector<uint8_t>& before,
                                                 const std::vector<uint8_t>& after) {
    std::vector<std::size_t> changed;
    // Both records must have the same size, as `after` is read at each index of `before`.
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i] != after[i]) changed.push_back(i);
    }
    return changed;
  }
};

TEST_F(BbsFilesTest, CallerIsFoundCaseBlindAndPathsAreTaken) {
  ValidationProfile c;
  c.SecurityLevel = 77;
  // The profiles are in letter order, so c, the third, is the one that 'C' chooses below.
  bbs.WriteBbsConfig("DATA\\", "MISC\\" + std::string(40, 'x'), {{}, {}, c});
  bbs.WriteUsers("DATA", {"Template", "JOHN SMYTH", "JOHN SMITH", "john smith"});
  run.Config.ProfileLetter = 'C';
  EXPECT_EQ(Locate("john smith"), 0);
  ASSERT_TRUE(located);
  // Records 2 and 3 both match when case is ignored; the first one wins.
  EXPECT_EQ(located->CallerNumber, 2);
  EXPECT_EQ(located->Bbs.DataPath, "DATA\\");
  // The path is cut to 30 characters: 5 of "MISC\" and 25 of the x's.
  EXPECT_EQ(located->Bbs.AnswerPath, "MISC\\" + std::string(25, 'x'));
  EXPECT_EQ(located->Bbs.Profile.SecurityLevel, 77);
}

TEST_F(BbsFilesTest, DriveLetterPathsResolveThroughTheDriveMapping) {
  bbs.WriteBbsConfig("Q:\\BBS\\DATA\\", "");
  bbs.WriteUsers("bbs/data", {"Template", "Ann Lee"});
  ASSERT_EQ(setenv("DOOR_DRIVE_Q", bbs.Dir().c_str(), 1), 0);
  int code = Locate("Ann Lee");
  // The variable is removed before the checks, since a failed ASSERT would return at once and
  // leave it set for later tests.
  unsetenv("DOOR_DRIVE_Q");
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(located);
  EXPECT_EQ(located->CallerNumber, 1);
}

TEST_F(BbsFilesTest, CallerNotFoundIsAnAnswerAndShowsNothing) {
  bbs.WriteBbsConfig("", "");
  // A match in record 0 does not count, even with the same name later on.
  bbs.WriteUsers("", {"Jane Roe", "Other One", "Jane Roe"});
  StartRemoteSession(0);
  // "Other" is only the beginning of record 1's name; names must match as a whole.
  for (const std::string_view name : {"Jane Roe", "jane roe", "Nobody Known", "", "Other"}) {
    EXPECT_EQ(Locate(name), 0) << name;
    EXPECT_FALSE(located) << name;
  }
  EXPECT_EQ(Locate("other one"), 0);
  ASSERT_TRUE(located);
  EXPECT_EQ(located->CallerNumber, 1);
  EXPECT_EQ(CallerBytes(), "");
  EXPECT_EQ(LocalBytes(), "");
}

// The scan reads many users at a time: a match at either side of a read's edge, and far down.
TEST_F(BbsFilesTest, CallerIsFoundAcrossTheReadsOfALargeUserBase) {
  std::vector<std::string> names;
  for (int u = 0; u < 200; ++u) names.push_back("User " + std::to_string(u));
  bbs.WriteUsers("", names);
  BbsSettings settings;
  // The numbers lie around 64 and 128, and 199 is the last record. "USER 1" also proves whole-name
  // comparison, as "User 10" and others begin with it.
  for (const int16_t user : {1, 63, 64, 65, 127, 128, 199}) {
    std::optional<int16_t> found;
    ASSERT_EQ(RunKit([&] { found = FindCaller(settings, "USER " + std::to_string(user)); }), 0);
    ASSERT_TRUE(found) << user;
    EXPECT_EQ(*found, user);
  }
  std::optional<int16_t> found;
  ASSERT_EQ(RunKit([&] { found = FindCaller(settings, "User 200"); }), 0);
  EXPECT_FALSE(found);
}

// Each step supplies what the one before lacked, so the run gets further each time and ends with a
// different code.
TEST_F(BbsFilesTest, MissingBbsFilesAreFatal) {
  EXPECT_EQ(Locate("Ann"), 2);  // no RENEGADE.DAT
  bbs.WriteFile("RENEGADE.DAT", std::string(100, '\0'));
  EXPECT_EQ(Locate("Ann"), 100);  // shorter than its record
  bbs.WriteBbsConfig("DATA\\", "");
  EXPECT_EQ(Locate("Ann"), 3);  // no DATA directory
}

// The settings a run keeps take the profile of a letter A to Z, and none for any other.
TEST_F(BbsFilesTest, ProfileLetterMustBeALetterAToZ) {
  BbsConfig config;
  config.DataPath = "DATA\\";
  config.AnswerPath = std::string(40, 'm');
  for (std::size_t i = 0; i < config.Profiles.size(); ++i) {
    // Levels start at 1 so that 0 can only mean that no profile was taken.
    config.Profiles[i].SecurityLevel = static_cast<uint8_t>(i + 1);
  }
  for (char letter : {'A', 'M', 'Z'}) {
    run.Config.ProfileLetter = letter;
    EXPECT_TRUE(ProfileLetterValid(run.Config)) << letter;
    const BbsSettings derived = DeriveBbsSettings(config, run.Config);
    EXPECT_EQ(derived.Profile.SecurityLevel, letter - 'A' + 1) << letter;
    EXPECT_EQ(derived.DataPath, "DATA\\");
    EXPECT_EQ(derived.AnswerPath, std::string(kAnswerPathKept, 'm'));
  }
  // '@' and '[' are the neighbours of A and Z, and \xC1 is 'A' with its high bit set, which a
  // signed char makes negative.
  for (char letter : {'a', '@', '[', '\0', '\xC1'}) {
    run.Config.ProfileLetter = letter;
    EXPECT_FALSE(ProfileLetterValid(run.Config)) << static_cast<int>(letter);
    EXPECT_EQ(DeriveBbsSettings(config, run.Config).Profile.SecurityLevel, 0)
        << static_cast<int>(letter);
  }
}

TEST_F(BbsFilesTest, ProfileCodecUsesItsOffsets) {
  ValidationProfile profile;
  profile.SecurityLevel = 1;
  profile.DownloadSecurityLevel = 2;
  profile.ArFlags = {3, 4, 5, 6};
  profile.AcFlags = {7, 8, 9};
  profile.FilePoints = -1;
  profile.Credit = 0x01020304;
  profile.Expiration = 0xABCD;
  profile.ExpireTo = 10;
  profile.StartMenu = "NEWBIE";
  // The 0xEE filler shows which bytes the encoder leaves alone.
  std::vector<uint8_t> bytes(kValidationProfileSize, 0xEE);
  EncodeValidationProfile(profile, bytes);
  const std::vector<uint8_t> fields(bytes.begin() + 26, bytes.begin() + 44);
  // The 18 bytes are two levels, four AR and three AC flag bytes, then file points, credit and
  // expiration with the low byte first, and the ExpireTo byte. Credit 0x01020304 is thus 4, 3, 2,
  // 1.
  EXPECT_EQ(fields, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFF, 0xFF, 4, 3, 2, 1,
                                          0xCD, 0xAB, 10}));
  // The start menu is stored with its length in front: 6 for "NEWBIE".
  EXPECT_EQ(bytes[46], 6);
  EXPECT_EQ(bytes[0], 0xEE);
  EXPECT_EQ(bytes[44], 0xEE);
  ValidationProfile back = DecodeValidationProfile(bytes);
  EXPECT_EQ(back.FilePoints, -1);
  EXPECT_EQ(back.Credit, 0x01020304);
  EXPECT_EQ(back.Expiration, 0xABCD);
  EXPECT_EQ(back.StartMenu, "NEWBIE");
}

TEST_F(BbsFilesTest, ValidationAppliesEveryProfileFieldAndNothingElse) {
  bbs.WriteUsers("", {"Template", "A", "B", "New Guy"});
  run.Bbs.DataPath = "";
  run.Bbs.Profile.SecurityLevel = 50;
  run.Bbs.Profile.DownloadSecurityLevel = 51;
  run.Bbs.Profile.ArFlags = {0x02, 0, 0, 0x04};
  run.Bbs.Profile.AcFlags = {0x01, 0x80, 0x40};
  run.Bbs.Profile.FilePoints = -1;
  run.Bbs.Profile.Credit = 1000;
  run.Bbs.Profile.Expiration = 0xFFFE;
  run.Bbs.Profile.ExpireTo = 9;
  run.Bbs.Profile.StartMenu = "VAL";
  run.Config.ValidationNote = std::string(40, 'v');
  const std::vector<uint8_t> before = bbs.ReadUserRecord("", 3);

  ASSERT_EQ(RunKit([this] { ValidateUser(run.Bbs, run.Config, 3); }), 0);
  const std::vector<uint8_t> after = bbs.ReadUserRecord("", 3);
  EXPECT_EQ(after[451], 50);
  EXPECT_EQ(after[452], 51);
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 375, after.begin() + 379),
            (std::vector<uint8_t>{0x02, 0, 0, 0x04}));
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 370, after.begin() + 373),
            (std::vector<uint8_t>{0x01, 0x80, 0x40}));
  // File points and credit are added to what the user has, while the other fields are replaced.
  // Adding -1 takes one point away, wrapping within 16 bits.
  EXPECT_EQ(GetUint16(after, 421), static_cast<uint16_t>(GetUint16(before, 421) - 1));
  EXPECT_EQ(GetUint32(after, 1551), GetUint32(before, 1551) + 1000);
  // The 16-bit expiration goes into a 32-bit field without its sign extended, so the upper half is
  // 0.
  EXPECT_EQ(GetUint32(after, 1559), 0xFFFEu);
  EXPECT_EQ(after[1563], 9);
  EXPECT_EQ(GetText(after, 352, 8), "VAL");
  // The note of 40 characters is cut to 35, which fill 317 to 351 after the length byte at 316.
  EXPECT_EQ(GetText(after, 316, 255), std::string(35, 'v'));

  // Only the fields (their texts as long as written) changed.
  std::vector<std::size_t> allowed = {316, 352, 370, 371, 372, 375, 376, 377, 378, 421, 422,
                                      451, 452, 1551, 1552, 1553, 1554, 1559, 1560, 1561, 1562,
                                      1563};
  for (std::size_t i = 317; i < 352; ++i) allowed.push_back(i);
  for (std::size_t i = 353; i < 356; ++i) allowed.push_back(i);
  for (std::size_t offset : ChangedOffsets(before, after)) {
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), offset), allowed.end()) << offset;
  }
  EXPECT_EQ(bbs.ReadUserRecord("", 2), BbsFixture::PatternUserRecord(2, "B"));
}

TEST_F(BbsFilesTest, ValidationAdditionsWrapWithinTheirWidth) {
  bbs.WriteUsers("", {"Template", "Wrap"});
  std::vector<uint8_t> user = bbs.ReadUserRecord("", 1);
  PutUint16(user, 421, 0xFFFF);
  PutUint32(user, 1551, 0x7FFFFFFF);
  // Record 0 is kept as it was and record 1 is replaced by the edited one, as there are just two
  // users.
  bbs.WriteFile("USERS.DAT", std::string(bbs.ReadFile("USERS.DAT").substr(0, kBbsUserSize)) +
                                 std::string(user.begin(), user.end()));
  run.Bbs.Profile.FilePoints = 2;
  run.Bbs.Profile.Credit = 1;
  ASSERT_EQ(RunKit([this] { ValidateUser(run.Bbs, run.Config, 1); }), 0);
  user = bbs.ReadUserRecord("", 1);
  // 0xFFFF + 2 is 0x10001, of which 16 bits keep 1; the carry must not spill into the next field.
  EXPECT_EQ(GetUint16(user, 421), 1);
  EXPECT_EQ(GetUint32(user, 1551), 0x80000000u);
}

TEST_F(BbsFilesTest, DeletionMarksTheUserAndBothIndexRecords) {
  std::vector<std::string> names;
  for (int u = 0; u < 9; ++u) names.push_back("User " + std::to_string(u));
  bbs.WriteUsers("DATA", names);
  bbs.WriteUserIndex("DATA", 19);
  run.Bbs.DataPath = "DATA\\";
  const std::vector<uint8_t> before = bbs.ReadUserRecord("DATA", 7);

  ASSERT_EQ(RunKit([this] { DeleteUser(run.Bbs, 7); }), 0);
  const std::vector<uint8_t> after = bbs.ReadUserRecord("DATA", 7);
  EXPECT_EQ(after[373], before[373] | 0x02);
  // The pattern may already have the deleted bit set at 373, in which case no byte changes.
  std::vector<std::size_t> changed = ChangedOffsets(before, after);
  EXPECT_TRUE(changed.empty() || changed == std::vector<std::size_t>{373});
  for (int r = 0; r < 19; ++r) {
    std::vector<uint8_t> expected = BbsFixture::PatternIndexRecord(r);
    // User u has the index records 2u - 1 and 2u, so user 7 has 13 and 14; byte 40 marks each as
    // deleted.
    if (r == 13 || r == 14) expected[40] = 1;
    EXPECT_EQ(bbs.ReadIndexRecord("DATA", r), expected) << "index record " << r;
  }
  for (int u = 0; u < 9; ++u) {
    if (u == 7) continue;
    EXPECT_EQ(bbs.ReadUserRecord("DATA", u), BbsFixture::PatternUserRecord(u, names[u])) << u;
  }
}

TEST_F(BbsFilesTest, UserBeyondTheFilesIsAFatalReadError) {
  bbs.WriteUsers("", {"Template", "One"});
  // Three index records are just enough for user 1, who has records 1 and 2.
  bbs.WriteUserIndex("", 3);
  EXPECT_EQ(RunKit([this] { ValidateUser(run.Bbs, run.Config, 5); }), 100);
  EXPECT_EQ(RunKit([this] { DeleteUser(run.Bbs, 1); }), 0);
  EXPECT_EQ(RunKit([this] { DeleteUser(run.Bbs, 2); }), 100);  // USERS.DAT has no record 2
}

}  // namespace
