// The record tables: the layout checks reject what a mistyped table would be, every codec gives
// back each field it was given, and the BBS records put their fields at the bytes the BBS reads.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "vote/bbs_files.h"
#include "vote/record_layout.h"
#include "vote/vote_config.h"
#include "vote/vote_record.h"

namespace {

// One table of three fields and the verdicts expected of the two checks. A layout can be ordered
// without being contiguous, so each verdict has its own flag; in the cases below, a layout that is
// not ordered is not contiguous either.
struct LayoutCase {
  std::string name;
  RecordLayout<3> layout;
  bool ordered;
  bool contiguous;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name in
// failures instead of a dump of the object.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

// GoogleTest builds test names from this, so case names must be unique and hold only letters,
// digits and underscores.
std::string LayoutCaseName(const testing::TestParamInfo<LayoutCase>& info) {
  return info.param.name;
}

class LayoutCheckTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutCheckTest, ChecksOrderAndGaps) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(LayoutIsOrdered(c.layout), c.ordered);
  EXPECT_EQ(LayoutIsContiguous(c.layout), c.contiguous);
}

// Sizes decide each verdict. In the good table B takes 3 elements of 9 characters plus a length
// byte, 3 * 10 = 30 bytes from 2, so C starts at 32. Three 2-byte integers from 0 end at 6 and
// overlap a field at 5. The last two tables have offsets that add up (1 + 0 = 1, 1 + 257 = 258),
// so only the element count of 0 and the text length of 256 can get them rejected.
INSTANTIATE_TEST_SUITE_P(
    Tables, LayoutCheckTest,
    testing::Values(
        LayoutCase{"EachFieldWhereThePreviousEnds",
                   {Int16Field{"A", 0}, TextField{"B", 2, 9, 3}, Int32Field{"C", 32}},
                   true, true},
        LayoutCase{"GapBeforeAField",
                   {Int16Field{"A", 0}, ByteField{"B", 5}, Int32Field{"C", 6}}, true, false},
        LayoutCase{"FirstFieldAfterZero",
                   {Int16Field{"A", 1}, ByteField{"B", 3}, ByteField{"C", 4}}, true, false},
        LayoutCase{"ArrayRunsIntoTheNext",
                   {Int16Field{"A", 0, 3}, ByteField{"B", 5}, ByteField{"C", 6}}, false, false},
        LayoutCase{"OutOfOrder",
                   {ByteField{"A", 4}, ByteField{"B", 0}, ByteField{"C", 5}}, false, false},
        LayoutCase{"EmptyArray",
                   {ByteField{"A", 0}, BytesField{"B", 1, 4, 0}, ByteField{"C", 1}}, false,
                   false},
        LayoutCase{"TextLongerThanALengthByteCounts",
                   {ByteField{"A", 0}, TextField{"B", 1, 256}, ByteField{"C", 258}}, false,
                   false}),
    LayoutCaseName);

// Every field and every element of the arrays set to a value no other holds.
VoteRecord DistinctVoteRecord() {
  VoteRecord r;
  // The two bytes of each count differ, so a swapped byte order shows up; the negative count below
  // also checks that the sign survives.
  r.YesVotes = 0x0102;
  r.NoVotes = 0x0304;
  r.AbstainVotes = -0x0506;
  r.VoterCount = 50;
  r.CommentCount = 20;
  r.UserNumber = 0x7A7B;
  for (int k = 0; k < kMaxComments; ++k) {
    // The number and the growing run of plus signs give each comment its own text and length, so a
    // wrong stride or a stale length cannot go unnoticed.
    r.Comments[k] = "comment " + std::to_string(k) + std::string(static_cast<std::size_t>(k), '+');
    // Lengths climb from 236 to 255 over the twenty authors, the last being 236 + 19 = 255 letters
    // 't'. That is the most a length byte can count, and it lets the test check the record's very
    // last byte.
    r.CommentAuthors[k] = std::string(236 + static_cast<std::size_t>(k), static_cast<char>('a' + k));
  }
  for (int k = 0; k < kMaxVoters; ++k) r.Voters[k] = static_cast<int16_t>(1000 + 7 * k);
  r.NewUserName = std::string(255, 'N');
  return r;
}

TEST(RecordTables, VoteRecordGivesBackEveryField) {
  const VoteRecord sent = DistinctVoteRecord();
  // The buffer starts with a pattern rather than zeros, so a field the encoder skipped would not
  // pass for an empty or zero one.
  std::vector<uint8_t> bytes(kVoteRecordSize, 0xA5);
  EncodeVoteRecord(sent, bytes);
  const VoteRecord got = DecodeVoteRecord(bytes);
  EXPECT_EQ(got.YesVotes, sent.YesVotes);
  EXPECT_EQ(got.NoVotes, sent.NoVotes);
  EXPECT_EQ(got.AbstainVotes, sent.AbstainVotes);
  EXPECT_EQ(got.VoterCount, sent.VoterCount);
  EXPECT_EQ(got.CommentCount, sent.CommentCount);
  EXPECT_EQ(got.UserNumber, sent.UserNumber);
  EXPECT_EQ(got.Voters, sent.Voters);
  EXPECT_EQ(got.NewUserName, sent.NewUserName.str());
  for (int k = 0; k < kMaxComments; ++k) {
    EXPECT_EQ(got.Comments[k], sent.Comments[k].str()) << "comment " << k;
    EXPECT_EQ(got.CommentAuthors[k], sent.CommentAuthors[k].str()) << "author " << k;
  }
  // The record is full: the last author's text ends on the record's last byte.
  EXPECT_EQ(bytes[kVoteRecordSize - 1], 'a' + 19);
}

TEST(RecordTables, VoteConfigGivesBackEveryField) {
  VoteConfig sent;
  sent.NewUserLevel = -7;
  sent.YesVotesNeeded = 0x1122;
  sent.NoVotesNeeded = 0x3344;
  sent.SysopLevel = 0x5566;
  sent.AllowAnswers = true;
  sent.AllowComments = false;
  sent.ValidationNote = std::string(255, 'v');
  sent.ProfileLetter = 'Q';
  // Both backgrounds are needed because the record holds a true and a false flag. An unwritten
  // false could pass on zeros and an unwritten true on 0xFF, but neither can pass on both.
  for (uint8_t background : {uint8_t{0x00}, uint8_t{0xFF}}) {
    std::vector<uint8_t> bytes(kVoteConfigSize, background);
    EncodeVoteConfig(sent, bytes);
    const VoteConfig got = DecodeVoteConfig(bytes);
    EXPECT_EQ(got.NewUserLevel, sent.NewUserLevel);
    EXPECT_EQ(got.YesVotesNeeded, sent.YesVotesNeeded);
    EXPECT_EQ(got.NoVotesNeeded, sent.NoVotesNeeded);
    EXPECT_EQ(got.SysopLevel, sent.SysopLevel);
    EXPECT_EQ(got.AllowAnswers, sent.AllowAnswers);
    EXPECT_EQ(got.AllowComments, sent.AllowComments);
    EXPECT_EQ(got.ValidationNote, sent.ValidationNote.str());
    EXPECT_EQ(got.ProfileLetter, sent.ProfileLetter);
  }
}

// Profile p's values all differ from every other profile's and from each other.
ValidationProfile DistinctProfile(int p) {
  // Each profile uses nine byte values, base to base + 8, so a step of 9 keeps the profiles apart:
  // profile 0 has 0 to 8, profile 1 has 9 to 17. The highest, for profile 25, is 225 + 8 = 233,
  // which still fits a byte.
  const auto base = static_cast<uint8_t>(p * 9);
  ValidationProfile profile;
  profile.SecurityLevel = base;
  profile.DownloadSecurityLevel = static_cast<uint8_t>(base + 1);
  profile.ArFlags = {static_cast<uint8_t>(base + 2), static_cast<uint8_t>(base + 3),
                     static_cast<uint8_t>(base + 4), static_cast<uint8_t>(base + 5)};
  profile.AcFlags = {static_cast<uint8_t>(base + 6), static_cast<uint8_t>(base + 7),
                     static_cast<uint8_t>(base + 8)};
  profile.FilePoints = static_cast<int16_t>(-100 - p);
  profile.Credit = 0x10000000 + p;
  // These values lie above 0x7FFF, so they come back unchanged only if the field is treated as
  // unsigned.
  profile.Expiration = static_cast<uint16_t>(0xF000 + p);
  profile.ExpireTo = static_cast<uint8_t>('A' + p);
  // Lengths run through 1 to 8, the field's full width, while the letter tells the profiles apart:
  // profile 7 gets eight 'h', profile 8 one 'i'.
  profile.StartMenu = std::string(1 + p % 8, static_cast<char>('a' + p));
  return profile;
}

TEST(RecordTables, BbsConfigGivesBackBothPathsAndAllProfiles) {
  BbsConfig sent;
  // Forty characters fill this path: its length byte is at 0, its text at 1 to 40, and the next
  // path starts at 41. An overrun would damage that path's length.
  sent.DataPath = std::string(40, 'D');
  sent.AnswerPath = std::string(255, 'W');
  for (int p = 0; p < kProfileCount; ++p) sent.Profiles[p] = DistinctProfile(p);
  std::vector<uint8_t> bytes(kBbsConfigSize, 0x5C);
  EncodeBbsConfig(sent, bytes);
  const BbsConfig got = DecodeBbsConfig(bytes);
  EXPECT_EQ(got.DataPath, sent.DataPath.str());
  EXPECT_EQ(got.AnswerPath, sent.AnswerPath.str());
  for (int p = 0; p < kProfileCount; ++p) {
    const ValidationProfile& a = got.Profiles[p];
    const ValidationProfile& b = sent.Profiles[p];
    EXPECT_EQ(a.SecurityLevel, b.SecurityLevel) << p;
    EXPECT_EQ(a.DownloadSecurityLevel, b.DownloadSecurityLevel) << p;
    EXPECT_EQ(a.ArFlags, b.ArFlags) << p;
    EXPECT_EQ(a.AcFlags, b.AcFlags) << p;
    EXPECT_EQ(a.FilePoints, b.FilePoints) << p;
    EXPECT_EQ(a.Credit, b.Credit) << p;
    EXPECT_EQ(a.Expiration, b.Expiration) << p;
    EXPECT_EQ(a.ExpireTo, b.ExpireTo) << p;
    EXPECT_EQ(a.StartMenu, b.StartMenu.str()) << p;
  }
}

// Bytes at the places the BBS keeps them, written down from its file format.
TEST(RecordTables, BbsConfigPlacesPathsAndProfilesByteByByte) {
  // A round trip cannot notice an offset that is wrong in both directions, so this test compares
  // encoded bytes with literal positions.
  BbsConfig config;
  config.DataPath = "C:\\BBS\\DATA\\";
  config.AnswerPath = "C:\\BBS\\MISC\\";
  config.Profiles[0].SecurityLevel = 0x11;
  config.Profiles[25].StartMenu = "ZZZZZZZZ";
  std::vector<uint8_t> bytes(kBbsConfigSize, 0x5C);
  EncodeBbsConfig(config, bytes);
  EXPECT_EQ(bytes[0], 12);
  // The end iterator is exclusive: the 12 characters occupy bytes 1 to 12, right after the length
  // byte.
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 13), "C:\\BBS\\DATA\\");
  EXPECT_EQ(bytes[41], 12);
  EXPECT_EQ(std::string(bytes.begin() + 42, bytes.begin() + 54), "C:\\BBS\\MISC\\");
  EXPECT_EQ(bytes[7031 + 26], 0x11);           // profile A, its security level
  // Profiles are 55 bytes apart, so Z starts at 7031 + 1375 = 8406 and its menu's length is at
  // 8452. Eight characters follow, at 8453 to 8460.
  EXPECT_EQ(bytes[7031 + 55 * 25 + 46], 8);    // profile Z, its start menu's length
  EXPECT_EQ(bytes[8460], 'Z');                 // ... whose last character ends the record
  // The encoder must leave bytes outside its fields as they were, so the fill value has to survive
  // here.
  EXPECT_EQ(bytes[7030], 0x5C);                // the byte before the profiles is the BBS's
  EXPECT_EQ(bytes[7031 + 44], 0x5C);           // as are the two unused bytes of a profile
}

TEST(RecordTables, UserRecordsKeepTheirNameAndDeletedFlagWhereTheBbsReadsThem) {
  std::vector<uint8_t> user(kBbsUserSize, 0x33);
  PutField(user, UserField::kName, "JOHN SMITH");
  EXPECT_EQ(user[0], 10);
  EXPECT_EQ(UserRecordName(user), "JOHN SMITH");
  MarkUserDeleted(user);
  EXPECT_EQ(user[373], 0x33 | 0x02);
  EXPECT_EQ(user[374], 0x33);

  std::vector<uint8_t> index(kUserIndexSize, 0x44);
  // The name is longer than the field on purpose: 36 of its 40 characters are kept, at bytes 1 to
  // 36, and byte 37 must stay untouched.
  PutField(index, UserIndexField::kName, std::string(40, 'n'));
  EXPECT_EQ(index[0], 36);  // the index keeps 36 characters of a name
  EXPECT_EQ(index[37], 0x44);
  MarkIndexDeleted(index);
  // The flag replaces the whole byte; setting a bit in 0x44 would give 0x45. The bytes on either
  // side keep their fill.
  EXPECT_EQ(index[40], 1);
  EXPECT_EQ(index[39], 0x44);
  EXPECT_EQ(index[41], 0x44);
}

}  // namespace
