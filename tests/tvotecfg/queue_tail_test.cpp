// check --repair on a queue whose last record is cut short, and on comment counts out of
// range: what is whole is kept, only a record cut inside its votes is cut off.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/tvotecfg/tool_process.h"

namespace {

namespace F = VoteRecordField;

// Nora's entry with two comments, written last in the queue.
VoteRecord LastEntry() {
  // One yes vote from user 3 and one no vote from user 4, so the repaired entry has to read back
  // as 1 yes, 1 no and 2 voters.
  VoteRecord entry = EntryWithVotes(6, "Nora Newbie", {{3, 'Y'}, {4, 'N'}});
  // EntryWithVotes fills in votes only, so the count is set by hand and has to match the two slots
  // filled below.
  entry.CommentCount = 2;
  entry.Comments[0] = std::string_view("Seems fine");
  entry.CommentAuthors[0] = std::string_view("Victor Vance");
  entry.Comments[1] = std::string_view("Who is this?");
  entry.CommentAuthors[1] = std::string_view("Wanda Wise");
  return entry;
}

// One way of cutting the last record short, with the texts the tool has to print about it.
// keptBytes must stay below kVoteRecordSize: the test subtracts it from that unsigned size, and a
// larger value would wrap around.
struct TailCase {
  std::string name;
  std::size_t keptBytes;  // of the last record
  bool padded;            // false: cut off
  std::string found;      // part of check's line
  std::string mended;     // part of repair's line
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of TailCase.
// With it a failing case is reported by its name instead of as a dump of the struct's bytes.
void PrintTo(const TailCase& tail, std::ostream* out) { *out << tail.name; }

// The rows go from the least damage to the most, and the point where padding gives way to cutting
// lies in the voters. At(1) + 4 ends four bytes into the second author, so that text is damaged
// but all votes are there, and the record is padded. kVoters.offset + 3 is 1235 bytes, three bytes
// into the voters: the two the entry counts are not both there, and the record is cut off. With 5
// bytes left the message gives the entry number but no user.
const std::vector<TailCase> kTails{
    {"OneByteShort", kVoteRecordSize - 1, true,
     "its last record, entry 2 (user #6, Nora Newbie), is 1 bytes short though its counts and voters are whole",
     "zero bytes make it whole"},
    {"ShortInTheAuthorsRoom", F::kCommentAuthors.At(2), true,
     "is 4608 bytes short though its counts and voters are whole", "zero bytes make it whole"},
    {"ShortInsideAnAuthor", F::kCommentAuthors.At(1) + 4, true,
     "bytes short though its counts and voters are whole", "a text after its voters was cut short"},
    {"CutInsideTheVoters", F::kVoters.offset + 3, false,
     "the last 1235 bytes, entry 2 (user #6), end before its votes do",
     "the last 1235 bytes, entry 2 (user #6), ended before its votes did and were cut off"},
    {"CutInsideTheCounts", 5, false, "the last 5 bytes, entry 2, end before its votes do",
     "were cut off"},
};

// Each row of kTails runs as a test with a BBS of its own, so one row's repair cannot touch the
// next one's queue.
class CfgQueueTailTest : public ::testing::TestWithParam<TailCase> {
 protected:
  void SetUp() override { LayOutHealthyBbs(bbs_); }
  BbsFixture bbs_;
};

// The order of the runs matters: list and check must see the damage before the repair ends it, and
// the second list must then have nothing left to report.
TEST_P(CfgQueueTailTest, PadsWhatIsWholeAndCutsOnlyIncompleteVotes) {
  const TailCase& tail = GetParam();
  // A whole record in front makes the damaged one entry 2, and it is the one that must survive
  // when the tail is cut off.
  const VoteRecord first = EntryWithVotes(5, "Nick Newman", {{3, 'Y'}});
  bbs_.WriteQueue({first, LastEntry()});
  // Read before the cut, this is the reference for both byte comparisons further down.
  const std::string whole = bbs_.ReadFile("TNUV.DAT");
  // One full record and the first keptBytes of the second: for OneByteShort the file is two
  // records less one byte.
  bbs_.WriteFile("TNUV.DAT", whole.substr(0, kVoteRecordSize + tail.keptBytes));

  const ToolResult listed = RunTool({"queue", "-d", bbs_.Dir(), "list"});
  // A short tail is no failure for list: it still shows entry 1 and exits 0.
  EXPECT_EQ(listed.code, 0);
  EXPECT_NE(listed.out.find("Nick Newman"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("The last record of TNUV.DAT, entry 2"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find(", is " + std::to_string(kVoteRecordSize - tail.keptBytes) +
                            " bytes short, so it is not listed"),
            std::string::npos) << listed.out;
  const ToolResult found = RunTool({"check", "-d", bbs_.Dir()});
  // check exits 1 while there is damage to report; the repair below exits 0 once it has been
  // mended.
  EXPECT_EQ(found.code, 1);
  EXPECT_NE(found.out.find(tail.found), std::string::npos) << found.out;
  const ToolResult repaired = RunTool({"check", "-d", bbs_.Dir(), "--repair"});
  EXPECT_NE(repaired.out.find(tail.mended), std::string::npos) << repaired.out;
  EXPECT_EQ(repaired.code, 0) << repaired.out;
  // What is cut off is kept beside the queue, and the repair says where.
  if (tail.padded) {
    // Padding only adds bytes, so a TNUV.CUT here would mean that something was removed as well.
    EXPECT_FALSE(bbs_.Exists("TNUV.CUT"));
  } else {
    EXPECT_NE(repaired.out.find("mended:  TNUV.DAT: the " + std::to_string(tail.keptBytes) +
                                " bytes cut off are kept in " + bbs_.Path("TNUV.CUT")),
              std::string::npos) << repaired.out;
    // Only the last record's bytes belong in the file, hence the start at kVoteRecordSize.
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing raw record bytes.
    EXPECT_TRUE(bbs_.ReadFile("TNUV.CUT") == whole.substr(kVoteRecordSize, tail.keptBytes));
  }
  EXPECT_EQ(RunTool({"queue", "-d", bbs_.Dir(), "list"}).out.find("The last record"), std::string::npos);

  const std::vector<VoteRecord> queue = bbs_.ReadQueue();
  // An ASSERT, because queue[1] is read below and does not exist if the repair dropped the entry.
  ASSERT_EQ(queue.size(), tail.padded ? 2u : 1u);
  // Whichever way it was mended, the file must end on a record boundary.
  EXPECT_EQ(bbs_.QueueFileSize(), queue.size() * kVoteRecordSize);
  if (!tail.padded) return;
  const VoteRecord& kept = queue[1];
  EXPECT_EQ(kept.UserNumber, 6);
  EXPECT_EQ(kept.YesVotes, 1);
  EXPECT_EQ(kept.NoVotes, 1);
  EXPECT_EQ(kept.VoterCount, 2);
  EXPECT_EQ(kept.Voters[1], 4);
  EXPECT_EQ(kept.NewUserName, "Nora Newbie");
  // The second comment and the first author lie before the cut in every padded row. The second
  // author does not, as ShortInsideAnAuthor ends inside it, so it is not compared here.
  EXPECT_EQ(kept.Comments[1], "Who is this?");
  EXPECT_EQ(kept.CommentAuthors[0], "Victor Vance");
  // The bytes that were there are kept as they were.
  EXPECT_TRUE(bbs_.ReadFile("TNUV.DAT").substr(0, kVoteRecordSize + tail.keptBytes) ==
              whole.substr(0, kVoteRecordSize + tail.keptBytes));
}

// Cut bytes kept earlier, in any letter case, are never written over: each cut gets a file.
TEST(CfgQueueCutTest, EachCutIsKeptInAFileOfItsOwn) {
  BbsFixture bbs;
  LayOutHealthyBbs(bbs);
  // The plain name and number 1 are both taken, the latter in lower case, which an exact lookup of
  // TNUV1.CUT would miss on a case-sensitive file system. The next free name is therefore
  // TNUV2.CUT.
  bbs.WriteFile("TNUV.CUT", "first");
  bbs.WriteFile("tnuv1.cut", "second");
  const std::string whole = bbs.ReadFile("TNUV.DAT");
  // Three bytes behind the last whole record are the start of another one that ends long before
  // its votes, so the repair cuts them off.
  bbs.WriteFile("TNUV.DAT", whole + "cut");
  const ToolResult repaired = RunTool({"check", "-d", bbs.Dir(), "--repair"});
  EXPECT_EQ(repaired.code, 0) << repaired.out;
  EXPECT_NE(repaired.out.find("the 3 bytes cut off are kept in " + bbs.Path("TNUV2.CUT")),
            std::string::npos) << repaired.out;
  EXPECT_EQ(bbs.ReadFile("TNUV2.CUT"), "cut");
  EXPECT_EQ(bbs.ReadFile("TNUV.CUT"), "first");
  EXPECT_EQ(bbs.ReadFile("tnuv1.cut"), "second");
  // Both whole records stay; only the three bytes are gone.
  EXPECT_EQ(bbs.QueueFileSize(), whole.size());
}

// A queue whose cut cannot be kept is left as it was, and the repair says why.
TEST(CfgQueueCutTest, ACutThatCannotBeKeptIsNotMade) {
  BbsFixture bbs;
  LayOutHealthyBbs(bbs);
  const std::string damaged = bbs.ReadFile("TNUV.DAT") + "cut";
  bbs.WriteFile("TNUV.DAT", damaged);
  // The link leads into a directory that does not exist, so following it finds nothing, yet the
  // name is in use. The repair must count it as taken.
  ASSERT_EQ(symlink("GONE/CUT", bbs.Path("TNUV.CUT").c_str()), 0);
  // With the link, these directories occupy all 1000 names from TNUV.CUT to TNUV999.CUT. A single
  // free one would let the repair go ahead.
  for (int n = 1; n <= 999; ++n) {
    ASSERT_EQ(mkdir(bbs.Path("TNUV" + std::to_string(n) + ".CUT").c_str(), 0755), 0);
  }
  const ToolResult repaired = RunTool({"check", "-d", bbs.Dir(), "--repair"});
  EXPECT_EQ(repaired.code, 1) << repaired.out;
  EXPECT_NE(repaired.err.find("TNUV.DAT left as it was: the bytes a repair would cut off cannot "
                              "be kept (TNUV.CUT to TNUV999.CUT are all taken)"),
            std::string::npos) << repaired.err;
  // The reason goes to standard error, while the summary on standard output still lists the queue
  // as left.
  EXPECT_NE(repaired.out.find("left:    TNUV.DAT is"), std::string::npos) << repaired.out;
  EXPECT_TRUE(bbs.ReadFile("TNUV.DAT") == damaged);
}

// The row's name becomes part of the test's name, so each must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tails, CfgQueueTailTest, ::testing::ValuesIn(kTails),
                         [](const auto& info) { return info.param.name; });

// A comment count out of range is set to the comments the entry stores: none hidden, no empty
// one shown.
TEST(CfgCommentCountTest, IsMendedFromTheCommentsStored) {
  // Too high, negative and just past the limit: 25 over three stored comments becomes 3, -1 over
  // two becomes 2, and 21 over twenty full slots becomes 20. A count of 300 over empty slots
  // becomes 0.
  const struct {
    int16_t stored;
    int storedComments;  // comments written into the slots, from the first
    int expected;
  } cases[] = {{25, 3, 3}, {-1, 2, 2}, {21, 20, 20}, {300, 0, 0}, {-7, 1, 1}};
  for (const auto& c : cases) {
    BbsFixture bbs;
    LayOutHealthyBbs(bbs);
    VoteRecord entry = EntryWithVotes(6, "Nora Newbie", {{3, 'Y'}});
    for (int k = 0; k < c.storedComments; ++k) {
      entry.Comments[static_cast<std::size_t>(k)] = "comment " + std::to_string(k + 1);
      entry.CommentAuthors[static_cast<std::size_t>(k)] = std::string_view("Victor Vance");
    }
    bbs.WriteQueue({EntryWithVotes(5, "Nick Newman", {{3, 'Y'}}), entry});
    std::string bytes = bbs.ReadFile("TNUV.DAT");
    std::vector<uint8_t> raw(bytes.begin(), bytes.end());
    // The count is patched into the file's bytes, so the bad number gets there whatever WriteQueue
    // does with a record. Skipping kVoteRecordSize bytes makes the field's offset count from the
    // start of the second entry.
    PutField(std::span(raw).subspan(kVoteRecordSize), F::kCommentCount, c.stored);
    bbs.WriteFile("TNUV.DAT", std::string(raw.begin(), raw.end()));

    const ToolResult found = RunTool({"check", "-d", bbs.Dir()});
    EXPECT_NE(found.out.find("claims " + std::to_string(c.stored) + " comments; an entry holds 0 "
                             "to 20 and this one stores " + std::to_string(c.expected)),
              std::string::npos) << found.out;
    const ToolResult repaired = RunTool({"check", "-d", bbs.Dir(), "--repair"});
    EXPECT_EQ(repaired.code, 0) << repaired.out;
    // at() throws if the repair lost the entry, where an index would read past the end.
    const VoteRecord mended = bbs.ReadQueue().at(1);
    EXPECT_EQ(mended.CommentCount, c.expected) << "stored as " << c.stored;
    // With no comments there is no last slot, and the index would be -1. Otherwise the last one
    // counted must hold its own text: for 3, slot 2 holds "comment 3".
    if (c.expected > 0) {
      EXPECT_EQ(mended.Comments[static_cast<std::size_t>(c.expected - 1)],
                "comment " + std::to_string(c.expected));
    }
  }
}

}  // namespace
