// tvotecfg check: each kind of broken door directory is found, and --repair mends what it can
// without changing a vote.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "tests/tvotecfg/tool_process.h"

namespace {

// One way to break a healthy door directory and what check must then report. The name becomes part
// of the gtest name, so it may hold only letters, digits and underscores and must be unique.
struct BrokenCase {
  std::string name;
  std::function<void(const BbsFixture&)> breakIt;
  std::string expected;  // part of the problem's text
  // Decides two expectations: whether the problem's line carries the repair mark, and whether
  // check --repair exits with 0 or 1.
  bool mendable;
  // The break added no real vote (a copy, a wrong count): after repair the queue holds the
  // healthy votes. Otherwise it holds the votes the broken queue held.
  bool healthyVotesAfterRepair = false;
};

// gtest finds this by argument-dependent lookup and prints the name in its messages instead of the
// object's bytes.
void PrintTo(const BrokenCase& broken, std::ostream* out) { *out << broken.name; }

// Also the yardstick for repairs that must restore the healthy votes. VoterCountDerivable patches
// the laid-out TNUV.DAT and is then compared with this queue, so both must hold the same votes.
std::vector<VoteRecord> HealthyQueue() {
  return {EntryWithVotes(5, "Nick Newman", {{3, 'Y'}, {4, 'N'}}),
          EntryWithVotes(6, "Nora Newbie", {{3, 'Y'}})};
}

// Replaces a byte in place and writes all others back as read, so a case breaks just one field.
// The offset must lie inside the file.
void WriteConfigByte(const BbsFixture& bbs, std::size_t offset, uint8_t value) {
  std::string bytes = bbs.ReadFile("TVOTE.DAT");
  bytes[offset] = static_cast<char>(value);
  bbs.WriteFile("TVOTE.DAT", bytes);
}

void WritePromptLines(const BbsFixture& bbs, int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("line " + std::to_string(n));
  bbs.WritePrompts(lines);
}

// The default prompt lines with line 3 replaced.
void WritePromptLineThree(const BbsFixture& bbs, const std::string& line) {
  std::vector<std::string> lines;
  const std::string text = bbs.ReadFile("TSTRING.TXT");
  // Each line must end in CR LF; text after the last pair is not collected. Adding 2 steps over
  // the pair.
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.at(2) = line;
  bbs.WritePrompts(lines);
}

// Starts from a fresh healthy queue rather than the file, so the change is the only difference.
void WriteQueueWith(const BbsFixture& bbs, const std::function<void(std::vector<VoteRecord>&)>& change) {
  std::vector<VoteRecord> queue = HealthyQueue();
  change(queue);
  bbs.WriteQueue(queue);
}

// Overwrites two bytes in the file image and leaves the rest of the record as it was, so a count
// can disagree with the votes beside it. Records count from 0: with 6708-byte records, record 1
// starts at byte 6708.
void PatchQueueInt16(const BbsFixture& bbs, int record, std::size_t offset, int16_t value) {
  std::string bytes = bbs.ReadFile("TNUV.DAT");
  std::vector<uint8_t> raw(bytes.begin(), bytes.end());
  PutInt16(raw, kVoteRecordSize * static_cast<std::size_t>(record) + offset, value);
  bbs.WriteFile("TNUV.DAT", std::string(raw.begin(), raw.end()));
}

const std::vector<BrokenCase>& BrokenCases() {
  // Built on the first call, so the list is ready whenever gtest asks for it, whatever the order
  // of static initialization.
  static const std::vector<BrokenCase> cases{
      {"MissingConfig", [](const BbsFixture& b) { std::remove(b.Path("TVOTE.DAT").c_str()); },
       "TVOTE.DAT is missing", true},
      {"ShortConfig", [](const BbsFixture& b) { b.WriteFile("TVOTE.DAT", std::string(100, '\0')); },
       "shorter than its 342-byte record", false},
      {"MissingPrompts", [](const BbsFixture& b) { std::remove(b.Path("TSTRING.TXT").c_str()); },
       "String Data file not Found", true},
      {"FewPromptLines", [](const BbsFixture& b) { WritePromptLines(b, 19); },
       "has 19 lines; the door needs 21", true},
      {"ManyPromptLines", [](const BbsFixture& b) { WritePromptLines(b, 23); },
       "has 23 lines; the door reads 21", false},
      {"CodeUnknownInItsLine",
       [](const BbsFixture& b) { WritePromptLineThree(b, "Nobody for \x0bNL now"); },
       "TSTRING.TXT line 3: the code Ctrl-K \"NL\" means nothing there", false},
      {"BarThatIsNoColour",
       [](const BbsFixture& b) { WritePromptLineThree(b, "Nobody |x waiting"); },
       "TSTRING.TXT line 3: the bar at column 8 is no colour code", false},
      {"MissingVoteCard", [](const BbsFixture& b) { std::remove(b.Path("NUV3.ANS").c_str()); },
       "NUV3.ANS is missing", true},
      {"BadProfileLetter",
       [](const BbsFixture& b) { WriteConfigByte(b, VoteConfigField::kProfileLetter.offset, '?'); },
       "profile-letter is '?'", false},
      {"SmallProfileLetter",
       [](const BbsFixture& b) { WriteConfigByte(b, VoteConfigField::kProfileLetter.offset, 'c'); },
       "profile-letter is 'c'", true},
      {"UnreachableThreshold",
       [](const BbsFixture& b) { WriteConfigByte(b, VoteConfigField::kYesVotesNeeded.offset, 0); },
       "yes-votes is 0", false},
      {"MissingQueue", [](const BbsFixture& b) { std::remove(b.Path("TNUV.DAT").c_str()); },
       "TNUV.DAT is missing", true},
      {"PartRecordInQueue",
       [](const BbsFixture& b) { b.WriteFile("TNUV.DAT", b.ReadFile("TNUV.DAT") + std::string(300, 'x')); },
       "not a whole number of 6708-byte records", true},
      {"MissingBbsConfig", [](const BbsFixture& b) { std::remove(b.Path("RENEGADE.DAT").c_str()); },
       "RENEGADE.DAT is missing", false},
      {"UnmappedDrive", [](const BbsFixture& b) { b.WriteBbsConfig("Q:\\BBS\\DATA\\", "DATA\\"); },
       "drive Q: is not mapped (set DOOR_DRIVE_Q", false},
      {"DataPathWithoutBackslash", [](const BbsFixture& b) { b.WriteBbsConfig("DATA", "DATA\\"); },
       "does not end with a backslash", false},
      {"UsersNotWholeRecords",
       [](const BbsFixture& b) { b.WriteFile("DATA/USERS.DAT", UserFileBytes(HealthyUserNames()) + "xyz"); },
       "USERS.DAT is", false},
      {"IndexTooShort", [](const BbsFixture& b) { b.WriteUserIndex("DATA", 5); },
       "USERS.IDX has no index records for queued user #6", false},
      {"MissingAnswers", [](const BbsFixture& b) { std::remove(b.Path("DATA/NEWUSER.ASW").c_str()); },
       "Questionare file not found", false},
      {"UserOutsideUsers",
       [](const BbsFixture& b) { WriteQueueWith(b, [](auto& q) { q[1].UserNumber = 40; }); },
       "user #40 is outside USERS.DAT", false},
      {"NameDiffersFromUsers",
       [](const BbsFixture& b) { WriteQueueWith(b, [](auto& q) { q[1].NewUserName = std::string_view("Somebody Else"); }); },
       "belongs to \"Nora Newbie\"", false},
      {"DuplicateDisjoint",
       [](const BbsFixture& b) {
         // Voter 2 is not among the first entry's voters 3 and 4, so the two entries can be joined
         // without choosing between votes.
         WriteQueueWith(b, [](auto& q) { q.push_back(EntryWithVotes(5, "Nick Newman", {{2, 'Y'}})); });
       },
       "queue entries 1 and 3 are both for user #5", true},
      {"DuplicateCopy",
       [](const BbsFixture& b) { WriteQueueWith(b, [](auto& q) { q.push_back(q[0]); }); },
       "queue entries 1 and 3 are both for user #5", true, true},
      {"DuplicateOverlapping",
       [](const BbsFixture& b) {
         // Voter 3 said yes in the first entry and says no here. A merge would have to drop one of
         // the two, so repair must leave both entries alone.
         WriteQueueWith(b, [](auto& q) { q.push_back(EntryWithVotes(5, "Nick Newman", {{3, 'N'}})); });
       },
       "cannot be merged", false},
      {"CountsDoNotAddUp",
       [](const BbsFixture& b) { WriteQueueWith(b, [](auto& q) { q[0].YesVotes = 3; }); },
       "has 3 yes + 1 no + 0 abstained votes but 2 voters", false},
      {"VoterCountDerivable",
       [](const BbsFixture& b) { PatchQueueInt16(b, 0, VoteRecordField::kVoterCount.offset, 1); },
       "but 1 voters", true, true},
      {"VoterTwice",
       [](const BbsFixture& b) { WriteQueueWith(b, [](auto& q) { q[0].Voters[1] = 3; }); },
       "lists the same voter twice", false},
      {"TooManyComments",
       [](const BbsFixture& b) { PatchQueueInt16(b, 1, VoteRecordField::kCommentCount.offset, 25); },
       "claims 25 comments", true},
      {"TooManyVoters",
       [](const BbsFixture& b) { PatchQueueInt16(b, 1, VoteRecordField::kVoterCount.offset, 51); },
       "claims 51 voters", true, true},
      {"PastThreshold",
       [](const BbsFixture& b) {
         WriteQueueWith(b, [](auto& q) {
           // Six different voters and six yes votes: the counts add up, which leaves only the
           // threshold to complain about.
           q[1] = EntryWithVotes(6, "Nora Newbie", {{1, 'Y'}, {2, 'Y'}, {3, 'Y'}, {4, 'Y'}, {5, 'Y'}, {5 + 1, 'Y'}});
         });
       },
       "will never be validated", false},
  };
  return cases;
}

// Every user's votes as the queue holds them: yes, no and abstain counts and the set of voters.
struct UserVotes {
  int yes = 0, no = 0, abstain = 0;
  // A multiset keeps repeats, so a voter entered twice for one user differs from the same voter
  // entered once.
  std::multiset<int16_t> voters;
  bool operator==(const UserVotes&) const = default;
};

// Adds up all entries of one user, so a queue with duplicates equals its merged form. For
// DuplicateDisjoint, {3 yes, 4 no} and {2 yes} give 2 yes, 1 no and voters 2, 3 and 4 both before
// and after the repair.
std::map<int16_t, UserVotes> VotesByUser(const std::vector<VoteRecord>& queue) {
  std::map<int16_t, UserVotes> votes;
  for (const VoteRecord& entry : queue) {
    UserVotes& user = votes[entry.UserNumber];
    user.yes += entry.YesVotes;
    user.no += entry.NoVotes;
    user.abstain += entry.AbstainVotes;
    // Only the first VoterCount slots are votes. The count must not exceed the array, or the range
    // runs past its end.
    user.voters.insert(entry.Voters.begin(), entry.Voters.begin() + entry.VoterCount);
  }
  return votes;
}

class CfgCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { LayOutHealthyBbs(bbs_); }
  ToolResult Check(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"check", "-d", bbs_.Dir()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTool(args);
  }
  BbsFixture bbs_;
};

TEST_F(CfgCheckTest, HealthyBbsIsWell) {
  const ToolResult result = Check();
  EXPECT_EQ(result.code, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("All is well."), std::string::npos) << result.out;
}

TEST_F(CfgCheckTest, DriveLetterResolvesThroughDoorDrive) {
  bbs_.WriteBbsConfig("Q:\\DATA\\", "Q:\\DATA\\");
  // The variable maps Q: to the test's directory, so both configured paths lead to its DATA
  // directory. Without a mapping the drive is itself a problem, as the UnmappedDrive case shows.
  const ToolResult result = RunTool({"check", "-d", bbs_.Dir()}, "/", {{"DOOR_DRIVE_Q", bbs_.Dir()}});
  EXPECT_EQ(result.code, 0) << result.out;
}

TEST_F(CfgCheckTest, ReadOnlyConfigIsReported) {
  // The contents stay healthy; only the write permission goes, so the report has to come from the
  // file's mode.
  chmod(bbs_.Path("TVOTE.DAT").c_str(), 0444);
  const ToolResult result = Check();
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.out.find("TVOTE.DAT is read-only"), std::string::npos) << result.out;
}

// Inherits SetUp, so each case starts from a healthy directory of its own and breaks it in the
// test body.
class CfgBrokenBbsTest : public CfgCheckTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(CfgBrokenBbsTest, IsFoundAndRepairedOnlyWhereNoVoteIsLost) {
  const BrokenCase& broken = GetParam();
  broken.breakIt(bbs_);
  // Read after the break, so it holds the votes of the broken queue, duplicates included. It is
  // empty when the case removed the file.
  const std::vector<VoteRecord> before = bbs_.Exists("TNUV.DAT") ? bbs_.ReadQueue() : std::vector<VoteRecord>{};

  const ToolResult found = Check();
  EXPECT_EQ(found.code, 1) << found.out;
  const std::size_t at = found.out.find(broken.expected);
  ASSERT_NE(at, std::string::npos) << "expected \"" << broken.expected << "\" in\n" << found.out;
  // Cut off at the line's end, so that a repair mark on another problem's line is not taken for
  // this one's.
  const std::string line = found.out.substr(at, found.out.find('\n', at) - at);
  EXPECT_EQ(line.find("[--repair mends this]") != std::string::npos, broken.mendable) << line;

  const ToolResult repaired = Check({"--repair"});
  // Exit code 0 says that nothing is left to report; a problem that cannot be mended must keep the
  // code at 1.
  EXPECT_EQ(repaired.code, broken.mendable ? 0 : 1) << repaired.out << repaired.err;
  // With no votes before there is nothing to compare, as in MissingQueue, where the repair makes
  // the file anew.
  if (bbs_.Exists("TNUV.DAT") && !before.empty()) {
    // A wrong voter count hides or invents voters when the broken queue is read: a count of 1 for
    // user 5 would leave out voter 4. Such cases are therefore held to the healthy queue instead.
    const auto expected = VotesByUser(broken.healthyVotesAfterRepair ? HealthyQueue() : before);
    EXPECT_TRUE(VotesByUser(bbs_.ReadQueue()) == expected) << repaired.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CfgBrokenBbsTest, ::testing::ValuesIn(BrokenCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(CfgCheckTest, RepairMergesDisjointDuplicatesIntoTheFirstEntry) {
  // Voters 2 and 1 are both new to user 5's first entry, and they stand out of numeric order so
  // that the merged order can be told from a sorted one.
  VoteRecord extra = EntryWithVotes(5, "Nick Newman", {{2, 'A'}, {1, 'Y'}});
  extra.CommentCount = 1;
  extra.Comments[0] = std::string_view("Looks fine");
  extra.CommentAuthors[0] = std::string_view("Sam Sysop");
  std::vector<VoteRecord> queue = HealthyQueue();
  queue.push_back(extra);
  bbs_.WriteQueue(queue);

  ASSERT_EQ(Check({"--repair"}).code, 0);
  const std::vector<VoteRecord> mended = bbs_.ReadQueue();
  ASSERT_EQ(mended.size(), 2u);
  EXPECT_EQ(mended[0].UserNumber, 5);
  // Yes is 1 + 1, no is 1 + 0 and abstain is 0 + 1, which makes the four voters below.
  EXPECT_EQ(mended[0].YesVotes, 2);
  EXPECT_EQ(mended[0].NoVotes, 1);
  EXPECT_EQ(mended[0].AbstainVotes, 1);
  EXPECT_EQ(mended[0].VoterCount, 4);
  // The first entry's voters come first, then those of the duplicate, each in their own order.
  EXPECT_EQ(std::vector<int16_t>(mended[0].Voters.begin(), mended[0].Voters.begin() + 4),
            (std::vector<int16_t>{3, 4, 2, 1}));
  // The first entry had no comment, so the duplicate's one lands in slot 0 together with its
  // author.
  EXPECT_EQ(mended[0].CommentCount, 1);
  EXPECT_EQ(mended[0].CommentAuthors[0], "Sam Sysop");
  // The merged entry keeps the first one's place, so user 6 still comes second.
  EXPECT_EQ(mended[1].UserNumber, 6);
}

}  // namespace
