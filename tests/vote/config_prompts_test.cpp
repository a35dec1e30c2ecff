/*
 * Checks the path from the two files on disk, TVOTE.DAT and TSTRING.TXT, to what a caller sees.
 * The first tests load the files through the fixture's bbs; the next call the expanders directly
 * and compare text and counts. The last ones start a remote session, set run.Prompts, queue caller
 * keys where a pause needs them, and compare CallerBytes byte for byte after RunKit. Prompt
 * numbers start at 1, so index 6 of a list handed to WritePrompts is prompt 7, while
 * run.Prompts.Lines is indexed by the number itself.
 */
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/comm/input.h"
#include "support/case_name.h"
#include "vote/dialogue.h"
#include "vote/prompt_codes.h"
#include "vote/record_bytes.h"
#include "vote_test.h"

namespace {

const std::string kEsc = "\x1b";
// The first number is 1 for bar colours above 7 and 0 below: |14 must give 1;33 and |03 must give
// 0;36, both on background 40.
const std::string kYellow = kEsc + "[1;33;40m";
const std::string kCyan = kEsc + "[0;36;40m";
const std::string kGrey = kEsc + "[0;37;40m";
const std::string kWhite = kEsc + "[1;37;40m";
const std::string kK = "\x0B";  // the code mark

using ConfigPromptTest = VoteTest;

TEST_F(ConfigPromptTest, ConfigFieldsSitAtTheirOffsetsAndOtherBytesAreKept) {
  // The 0xEE fill shows which bytes the encoder touches; a buffer of zeros would hide a stray
  // zero.
  std::vector<uint8_t> record(kVoteConfigSize, 0xEE);
  VoteConfig config;
  config.NewUserLevel = 10;
  config.YesVotesNeeded = 3;
  config.NoVotesNeeded = -2;
  config.SysopLevel = 0x1234;
  config.AllowAnswers = true;
  config.AllowComments = false;
  config.ValidationNote = "Voted in";
  config.ProfileLetter = 'C';
  EncodeVoteConfig(config, record);

  EXPECT_EQ(GetInt16(record, 0), 10);
  EXPECT_EQ(GetInt16(record, 2), 3);
  EXPECT_EQ(GetInt16(record, 4), -2);
  // The level is stored low byte first, so 0x1234 puts 0x34 at 10 and 0x12 at 11.
  EXPECT_EQ(record[10], 0x34);
  EXPECT_EQ(record[11], 0x12);
  EXPECT_EQ(record[12], 1);
  EXPECT_EQ(record[13], 0);
  // The note is a length byte at 21 with its text from 22. The room behind the text is left alone,
  // so byte 30 still holds the fill.
  EXPECT_EQ(record[21], 8);
  EXPECT_EQ(std::string(record.begin() + 22, record.begin() + 30), "Voted in");
  EXPECT_EQ(record[312], 'C');
  // Gaps between the fields and the unused room of the note must keep what the record held, so
  // encoding over an existing record does not wipe bytes that no field covers.
  for (std::size_t at : {6u, 7u, 8u, 9u, 14u, 20u, 30u, 311u, 313u, 341u}) {
    EXPECT_EQ(record[at], 0xEE) << "byte " << at;
  }

  record[13] = 0x80;  // any non-zero byte is a set switch
  VoteConfig back = DecodeVoteConfig(record);
  EXPECT_EQ(back.NewUserLevel, 10);
  EXPECT_EQ(back.YesVotesNeeded, 3);
  EXPECT_EQ(back.NoVotesNeeded, -2);
  EXPECT_EQ(back.SysopLevel, 0x1234);
  EXPECT_TRUE(back.AllowAnswers);
  EXPECT_TRUE(back.AllowComments);
  EXPECT_EQ(back.ValidationNote, "Voted in");
  EXPECT_EQ(back.ProfileLetter, 'C');
}

TEST_F(ConfigPromptTest, LoadVoteConfigReadsRecordZero) {
  VoteConfig config;
  config.NewUserLevel = 20;
  config.ProfileLetter = 'B';
  bbs.WriteVoteConfig(config);
  // A second record of zeros follows the first; reading that one would give level 0 and not 20.
  bbs.WriteFile("TVOTE.DAT", bbs.ReadFile("TVOTE.DAT") + std::string(kVoteConfigSize, '\0'));
  const std::optional<VoteConfig> loaded = LoadVoteConfig();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->NewUserLevel, 20);
  EXPECT_EQ(loaded->ProfileLetter, 'B');
}

TEST_F(ConfigPromptTest, MissingOrReadOnlyConfigCountsAsAbsent) {
  EXPECT_FALSE(LoadVoteConfig());
  bbs.WriteVoteConfig(VoteConfig{});
  // Mode 0444 still allows reading, so the absent result shows that the load also needs write
  // access.
  ASSERT_EQ(chmod(bbs.Path("TVOTE.DAT").c_str(), 0444), 0);
  EXPECT_FALSE(LoadVoteConfig());
}

TEST_F(ConfigPromptTest, ShortConfigIsAFatalReadError) {
  // The record is longer than 341 bytes, as the offsets above show, so 100 bytes cannot fill it.
  // Unlike a missing file, which gives an empty optional, this ends the run with code 100.
  bbs.WriteFile("TVOTE.DAT", std::string(100, '\0'));
  EXPECT_EQ(RunKit([] { (void)LoadVoteConfig(); }), 100);
}

TEST_F(ConfigPromptTest, PromptFileGivesExactlyTwentyOneLines) {
  EXPECT_FALSE(LoadPromptStrings());

  // CR LF, LF alone and CR alone each end one line, and the last line needs no end. If CR LF
  // counted twice, "three" would be prompt 4.
  bbs.WriteFile("TSTRING.TXT", "one\r\ntwo\nthree\rfour");
  std::optional<PromptStrings> prompts = LoadPromptStrings();
  ASSERT_TRUE(prompts);
  EXPECT_EQ(PromptLine(*prompts, 1), "one");
  EXPECT_EQ(PromptLine(*prompts, 3), "three");
  EXPECT_EQ(PromptLine(*prompts, 4), "four");
  for (int n = 5; n <= 21; ++n) EXPECT_EQ(PromptLine(*prompts, n), "") << n;
  EXPECT_EQ(PromptLine(*prompts, 0), "");
  EXPECT_EQ(PromptLine(*prompts, 22), "");

  std::vector<std::string> lines = BbsFixture::NumberedPrompts();
  // Prompt 7 is cut to 255 characters and the other 45 are dropped; if they ran on as a new line,
  // prompt 8 would no longer be P8.
  lines[6] = std::string(300, 'x');
  lines.push_back("P22");
  bbs.WritePrompts(lines);
  prompts = LoadPromptStrings();
  ASSERT_TRUE(prompts);
  EXPECT_EQ(PromptLine(*prompts, 7), std::string(255, 'x'));
  EXPECT_EQ(PromptLine(*prompts, 8), "P8");
  EXPECT_EQ(PromptLine(*prompts, 21), "P21");
}

struct ExpandCase {
  std::string text;
  std::string expected;
};

class ExpandMacrosTest : public ConfigPromptTest,
                         public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ExpandMacrosTest, Expands) {
  VoteRecord record;
  record.NewUserName = "Jane Doe";
  record.YesVotes = 3;
  record.NoVotes = 1;
  record.AbstainVotes = 2;
  record.VoterCount = 6;
  record.CommentCount = 4;
  // NU inserts the third argument, 12 here; the other codes read the record.
  EXPECT_EQ(ExpandMacros(GetParam().text, record, 12).Text, GetParam().expected);
}

// A bar takes up to two characters as its number, so "|7 x" loses the space. A number above 15
// repeats the last colour: 99 after |03 gives cyan again, while 20 with no colour before it gives
// nothing. A code mark takes the two characters behind it whether the code is known or not, and
// letter case counts, so nh vanishes. In the last case the second mark and the N are taken as the
// code of the first, which leaves Hz.
INSTANTIATE_TEST_SUITE_P(
    Codes, ExpandMacrosTest,
    ::testing::Values(
        ExpandCase{"|14Hello", kYellow + "Hello"},
        ExpandCase{"|7 x", kGrey + "x"},
        ExpandCase{"|20A|03B|99C", "A" + kCyan + "B" + kCyan + "C"},
        ExpandCase{"end|", "end"},
        ExpandCase{"a|1", "a" + kEsc + "[0;34;40m"},
        ExpandCase{"|00zero", "zero"},
        ExpandCase{kK + "NH: " + kK + "NY/" + kK + "NN/" + kK + "NA of " + kK + "NM, " + kK +
                       "NC notes, " + kK + "NU left",
                   "Jane Doe: 3/1/2 of 6, 4 notes, 12 left"},
        ExpandCase{"x" + kK + "nhy", "xy"},
        ExpandCase{"x" + kK + "QQy", "xy"},
        ExpandCase{"tail" + kK + "N", "tail"},
        ExpandCase{"tail" + kK, "tail"},
        ExpandCase{kK + kK + "NHz", "Hz"}),
    [](const auto& info) { return CaseName(info.param.text); });

TEST_F(ConfigPromptTest, ExpandCountsLineEndsAndPauses) {
  const VoteRecord record;
  // Line ends and pauses leave the text and are only counted, so their places among the letters
  // are lost: a, CR, b, PS, CR gives "ab" with 2 and 1.
  const ExpandedText codes = ExpandMacros("a" + kK + "CRb" + kK + "PS" + kK + "CR", record, 0);
  EXPECT_EQ(codes.Text, "ab");
  EXPECT_EQ(codes.LineEnds, 2);
  EXPECT_EQ(codes.Pauses, 1);
  const ExpandedText plain = ExpandMacros("plain", record, 0);
  EXPECT_EQ(plain.LineEnds, 0);
  EXPECT_EQ(plain.Pauses, 0);
}

TEST_F(ConfigPromptTest, InsertionKeeps255CharactersAndDropsLaterCodes) {
  VoteRecord record;
  record.NewUserName = std::string(250, 'n');
  // "ab" and the 250 letters fill 252 places, which leaves room for "cde" only.
  const ExpandedText expanded = ExpandMacros("ab" + kK + "NHcdefgh" + kK + "CR", record, 0);
  EXPECT_EQ(expanded.Text, "ab" + std::string(250, 'n') + "cde");
  EXPECT_EQ(expanded.LineEnds, 0);  // it fell beyond 255 with the tail
}

TEST_F(ConfigPromptTest, ReplacementsAreNeverExpandedAgain) {
  // A name holding the very code that inserts it would loop for ever if searched again.
  VoteRecord record;
  record.NewUserName = "Mal" + kK + "NHory" + kK + "CR";
  // The name's Ctrl-K marks are its own text, shown as any control byte is.
  const ExpandedText expanded = ExpandMacros("<" + kK + "NH>", record, 0);
  EXPECT_EQ(expanded.Text, "<Mal?NHory?CR>");
  EXPECT_EQ(expanded.LineEnds, 0);

  // An author holding CS must not pull the comment text in twice.
  EXPECT_EQ(ExpandCommentLine(kK + "CH: " + kK + "CS", "Bob" + kK + "CS", "fine"),
            "Bob" + kK + "CS: fine");
  // Comment and list lines pass a mark inside a replacement through unchanged, where ExpandMacros
  // shows '?'.
  EXPECT_EQ(ExpandListLine(kK + "NL) " + kK + "NI", 3, kK + "NL" + kK + "NI"),
            "3) " + kK + "NL" + kK + "NI");
}

TEST_F(ConfigPromptTest, BarInsideAReplacementIsStillAColourCode) {
  VoteRecord record;
  record.NewUserName = "A|14B";
  EXPECT_EQ(ExpandMacros(kK + "NH", record, 0).Text, "A" + kYellow + "B");
  // The unknown XX is dropped before bars are read; otherwise the bar after Joe would have taken
  // the mark and an X as its number.
  EXPECT_EQ(ExpandListLine("|15" + kK + "NL " + kK + "NI" + kK + "XX", 2, "Joe|"),
            kWhite + "2 Joe" + kWhite);  // a trailing bar repeats the last colour
  EXPECT_EQ(ExpandCommentLine(kK + "CH said " + kK + "CS", "Ann", "|03hi"),
            "Ann said " + kCyan + "hi");
}

TEST_F(ConfigPromptTest, CardLinesKeepBarsAndDropOtherCodes) {
  VoteRecord record;
  record.NewUserName = "Kim";
  record.NoVotes = 7;
  // A card line is given only the record, so NU has no count to insert and vanishes as CR does;
  // the space before it stays.
  EXPECT_EQ(ExpandCardLine("|14" + kK + "NH " + kK + "NN " + kK + "NU" + kK + "CR", record),
            "|14Kim 7 ");
}

// The shown prompt lines take their codes from the run: its current entry and its ballot.
TEST_F(ConfigPromptTest, ShownPromptLinesExpandFromTheRun) {
  StartRemoteSession(0);
  run.Prompts.Lines[3] = kK + "NH has " + kK + "NY yes, " + kK + "NU open";
  run.CurrentRecord.NewUserName = "Ann";
  run.CurrentRecord.YesVotes = 4;
  run.Ballot.Count = 2;
  EXPECT_EQ(RunKit([this] { ShowPromptLine(run, 3); }), 0);
  EXPECT_EQ(CallerBytes(), "Ann has 4 yes, 2 open\r\n");
}

TEST_F(ConfigPromptTest, FinishLineSendsLineEndsThenPauses) {
  StartRemoteSession(0);
  std::vector<std::string> lines = BbsFixture::NumberedPrompts();
  lines[1] = "Hit";  // the pause prompt
  // PS stands between the two CRs, yet both line ends go out before the pause, since only counts
  // survive the expansion. The three erases match the three letters of "Hit".
  lines[4] = "Go" + kK + "CR" + kK + "PS" + kK + "CR";
  bbs.WritePrompts(lines);
  run.Prompts = LoadPromptStrings().value();
  Fossil().QueueCallerKeys("k!");  // the spare key keeps the line up
  EXPECT_EQ(RunKit([this] { ShowPromptText(run, 5); }), 0);
  EXPECT_EQ(CallerBytes(), "Go\r\n\r\nHit\b \b\b \b\b \b");
}

TEST_F(ConfigPromptTest, PauseErasesTheStoredLengthOfLineTwo) {
  StartRemoteSession(0);
  std::vector<std::string> lines = BbsFixture::NumberedPrompts();
  lines[1] = "|15Press a key";
  bbs.WritePrompts(lines);
  run.Prompts = LoadPromptStrings().value();
  Fossil().QueueCallerKeys("k!");  // the spare key keeps the line up
  EXPECT_EQ(RunKit([this] { PressAnyKey(run); }), 0);
  std::string erase;
  // The erase count is the length as stored, 3 for |15 plus 11 for the words, so 14, though only
  // 11 characters are on the screen.
  for (int i = 0; i < 14; ++i) erase += "\b \b";
  EXPECT_EQ(CallerBytes(), kWhite + "Press a key" + erase);
}

TEST_F(ConfigPromptTest, EmptyPausePromptOnlyWaitsForAKey) {
  StartRemoteSession(0);
  std::vector<std::string> lines = BbsFixture::NumberedPrompts();
  lines[1] = "";
  bbs.WritePrompts(lines);
  run.Prompts = LoadPromptStrings().value();
  Fossil().QueueCallerKeys("kx!");  // the spare key keeps the line up
  std::string next;
  EXPECT_EQ(RunKit([&] {
              PressAnyKey(run);
              next = std::string(1, static_cast<char>(GetKey()));
            }),
            0);
  EXPECT_EQ(CallerBytes(), "");
  EXPECT_EQ(next, "x");  // exactly one key was taken
}

}  // namespace
