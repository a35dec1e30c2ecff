// A door killed between writing the deciding vote and finishing the decision: check finds the
// entry undecided and names what is on disk; check --repair and queue decide leave exactly the
// user files and queue that an uninterrupted door leaves.

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/tvotecfg/tool_process.h"

namespace {

constexpr char kGdb[] = "/usr/bin/gdb";

// The demo's voter casts one vote; `steps` are (text to wait for, keys to send) after the menu.
struct VoteScript {
  std::string choice;  // the ballot number
  std::vector<std::pair<std::string, std::string>> steps;
  std::string outcome;  // what the door says when it decides
};

// Nora Newbie has 2 of 3 yes votes; Ned Nowhere has 2 of 3 no votes.
const VoteScript kValidateNora{
    "2", {{"answers to the questionnaire", "Y"}, {"For the message bases.", "N"}, {"bstain", "Y"},
          {"Leave a comment", "N"}},
    "is being validated"};
const VoteScript kDeleteNed{
    "3", {{"answers to the questionnaire", "N"}, {"comments of other voters", "N"}, {"bstain", "N"},
          {"Leave a comment", "N"}},
    "is being removed"};

struct StopCase {
  std::string name;
  const VoteScript* vote;
  std::string breakpoint;  // where the door is killed
  std::string state;       // what check says is on disk
};

void PrintTo(const StopCase& stop, std::ostream* out) { *out << stop.name; }

const std::vector<StopCase> kStops{
    {"BeforeValidation", &kValidateNora, "ValidateUser", "the user is not validated yet"},
    {"AfterValidationBeforeRemoval", &kValidateNora, "RemoveLocked",
     "USERS.DAT already shows the validation"},
    {"BeforeDeletion", &kDeleteNed, "DeleteUser", "the user is not marked deleted yet"},
    {"BetweenUsersAndIndex", &kDeleteNed, "MarkIndexDeleted",
     "USERS.DAT marks the user deleted, USERS.IDX does not"},
};

struct BbsBytes {
  std::string users, index, queue, log;
  bool operator==(const BbsBytes&) const = default;
};

// TVOTE.LOG without the date and time that begin each decision line.
std::string LogWithoutTimes(const BbsFixture& bbs) {
  if (!bbs.Exists("TVOTE.LOG")) return "";
  std::string log = bbs.ReadFile("TVOTE.LOG");
  constexpr std::size_t kStamp = std::string_view("2026-01-01 10:00:00 ").size();
  std::string kept;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = std::min(log.find('\n', start), log.size() - 1) + 1;
    const std::string line = log.substr(start, end - start);
    kept += line.starts_with("  ") || line.size() < kStamp ? line : line.substr(kStamp);
    start = end;
  }
  return kept;
}

BbsBytes Snapshot(const BbsFixture& bbs) {
  return {bbs.ReadFile("DATA/USERS.DAT"), bbs.ReadFile("DATA/USERS.IDX"), bbs.ReadFile("TNUV.DAT"),
          LogWithoutTimes(bbs)};
}

// Runs the vote; with a breakpoint the door runs under gdb and is killed when it gets there.
void CastVote(const BbsFixture& bbs, const VoteScript& vote, const std::string& breakpoint = "") {
  DoorProcessOptions options;
  options.directory = bbs.Dir();
  options.line = CallerLine::None;
  if (breakpoint.empty()) {
    options.program = TVOTE_BINARY;
  } else {
    options.program = kGdb;
    options.args = {"-q", "-batch", "-ex", "break " + breakpoint, "-ex", "run", "-ex", "kill",
                    "--args", TVOTE_BINARY};
  }
  DoorProcess door(options);
  ASSERT_TRUE(WaitForOutput(door, "Press any key", 30000)) << door.StdoutText() << door.StderrText();
  door.SendLocalKeys(" ");
  ASSERT_TRUE(WaitForOutput(door, "Vote on which new user", 10000)) << door.StdoutText();
  door.SendLocalKeys(vote.choice + "\r");
  for (const auto& [text, keys] : vote.steps) {
    ASSERT_TRUE(WaitForOutput(door, text, 10000)) << text << " in\n" << door.StdoutText();
    door.SendLocalKeys(keys);
  }
  if (!breakpoint.empty()) {
    ASSERT_TRUE(WaitForOutput(door, "killed", 30000)) << door.StdoutText() << door.StderrText();
    EXPECT_EQ(door.StdoutText().find(vote.outcome), std::string::npos);
    EXPECT_EQ(door.Wait(30000), 0);
    return;
  }
  ASSERT_TRUE(WaitForOutput(door, vote.outcome, 10000)) << door.StdoutText();
  door.SendLocalKeys(" ");
  ASSERT_TRUE(WaitForOutput(door, "Vote on which new user", 10000)) << door.StdoutText();
  door.SendLocalKeys("Q\r");
  EXPECT_EQ(door.Wait(10000), 0) << door.StdoutText();
}

void LayOutDemo(const BbsFixture& bbs) {
  ASSERT_EQ(RunTool({"demo", bbs.Dir(), "--no-run"}).code, 0);
}

class CfgUndecidedTest : public ::testing::TestWithParam<StopCase> {
 protected:
  void SetUp() override {
    if (access(kGdb, X_OK) != 0) GTEST_SKIP() << "gdb is not installed";
  }
};

TEST_P(CfgUndecidedTest, IsFoundAndFinishedAsTheDoorWould) {
  const StopCase& stop = GetParam();
  BbsFixture whole, stopped, decided;
  for (const BbsFixture* bbs : {&whole, &stopped, &decided}) LayOutDemo(*bbs);
  CastVote(whole, *stop.vote);
  CastVote(stopped, *stop.vote, stop.breakpoint);
  CastVote(decided, *stop.vote, stop.breakpoint);
  ASSERT_NE(Snapshot(stopped), Snapshot(whole)) << "the kill left nothing to finish";

  const ToolResult found = RunTool({"check", "-d", stopped.Dir()});
  EXPECT_EQ(found.code, 1);
  EXPECT_NE(found.out.find("undecided"), std::string::npos) << found.out;
  EXPECT_NE(found.out.find(stop.state), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("[--repair mends this]"), std::string::npos) << found.out;

  const ToolResult repaired = RunTool({"check", "-d", stopped.Dir(), "--repair"});
  EXPECT_EQ(repaired.code, 0) << repaired.out << repaired.err;
  EXPECT_TRUE(Snapshot(stopped) == Snapshot(whole)) << repaired.out << LogWithoutTimes(stopped)
                                                    << "\nthe door logged:\n" << LogWithoutTimes(whole);

  const std::string n = stop.vote->choice;
  const ToolResult byHand = RunTool({"queue", "-d", decided.Dir(), "decide", n});
  EXPECT_EQ(byHand.code, 0) << byHand.out << byHand.err;
  EXPECT_TRUE(Snapshot(decided) == Snapshot(whole)) << byHand.out;
  // Once decided, there is nothing left to decide.
  EXPECT_EQ(RunTool({"check", "-d", stopped.Dir(), "--repair"}).out.find("finished"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Stops, CfgUndecidedTest, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return info.param.name; });

// Ned Nowhere at his no threshold, with a USERS.IDX that ends before his index records: the
// door would have stopped on it too, so nothing is changed and the repair says what is left.
TEST(CfgUndecidedIndexTest, DeletionIsLeftWhenTheIndexIsTooShort) {
  BbsFixture bbs;
  LayOutDemo(bbs);
  ASSERT_EQ(RunTool({"set", "-d", bbs.Dir(), "no-votes=2"}).code, 0);
  const std::string index = bbs.ReadFile("DATA/USERS.IDX");
  bbs.WriteFile("DATA/USERS.IDX", index.substr(0, kUserIndexSize * 13));  // Ned is #7: 13 and 14
  const BbsBytes before = Snapshot(bbs);

  const ToolResult found = RunTool({"check", "-d", bbs.Dir()});
  EXPECT_NE(found.out.find("Ned Nowhere, user #7) has 2 no votes (2 needed) but is undecided"),
            std::string::npos) << found.out;
  EXPECT_NE(found.out.find("USERS.IDX has 13 records"), std::string::npos) << found.out;

  const ToolResult repaired = RunTool({"check", "-d", bbs.Dir(), "--repair"});
  EXPECT_EQ(repaired.code, 1);
  EXPECT_NE(repaired.out.find("left:    queue entry 3 (Ned Nowhere"), std::string::npos) << repaired.out;
  EXPECT_NE(repaired.out.find("left that --repair could not mend"), std::string::npos) << repaired.out;
  EXPECT_TRUE(Snapshot(bbs) == before);
  const ToolResult byHand = RunTool({"queue", "-d", bbs.Dir(), "decide", "3"});
  EXPECT_EQ(byHand.code, 1);
  EXPECT_NE(byHand.err.find("USERS.IDX has 13 records"), std::string::npos) << byHand.err;
  EXPECT_TRUE(Snapshot(bbs) == before);
}

// A threshold lowered below the votes an entry has: the door never decides it, repair leaves
// it to the sysop, and queue decide does what a deciding vote would have done.
TEST(CfgUndecidedPastTest, PastThresholdIsTheSysopsToDecide) {
  BbsFixture bbs, whole;
  LayOutDemo(bbs);
  LayOutDemo(whole);
  CastVote(whole, kValidateNora);
  ASSERT_EQ(RunTool({"set", "-d", bbs.Dir(), "yes-votes=1"}).code, 0);  // Nora has 2, Nick 1

  const ToolResult repaired = RunTool({"check", "-d", bbs.Dir(), "--repair"});
  EXPECT_EQ(repaired.code, 1);
  EXPECT_NE(repaired.out.find("Nora Newbie, user #6) already has 2 yes votes (1 needed) and will "
                              "never be validated by the door; 'tvotecfg queue decide 1'"),
            std::string::npos) << repaired.out;
  EXPECT_EQ(RunTool({"queue", "-d", bbs.Dir(), "decide", "1"}).code, 0);
  EXPECT_TRUE(bbs.ReadUserRecord("DATA", 6) == whole.ReadUserRecord("DATA", 6));  // Nora
  EXPECT_EQ(bbs.ReadQueue().size(), 1u);  // Ned; Nick was validated by the repair

  const ToolResult nothing = RunTool({"queue", "-d", bbs.Dir(), "decide", "1"});
  EXPECT_EQ(nothing.code, 1);
  EXPECT_NE(nothing.err.find("call for no decision"), std::string::npos) << nothing.err;
}

}  // namespace
