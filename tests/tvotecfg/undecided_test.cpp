// A door killed between writing the deciding vote and finishing the decision: check finds the
// decision begun and names what is done of it; check --repair and queue decide leave exactly the
// user files, queue and log that an uninterrupted door leaves. Counts that merely stand at or
// past a threshold are decided only when the sysop asks.

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/tvotecfg/tool_process.h"
#include "vote/vote_config.h"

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
     "only the removal from the queue is left"},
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
  EXPECT_NE(found.out.find("begun by a door that stopped before it was through"), std::string::npos)
      << found.out;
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

// Ned Nowhere at his no threshold by a lowered setting, with a USERS.IDX that ends before his
// index records: no decision was begun, so nothing is changed, and what stands in the way of
// deciding it is named instead of a command that would fail on it.
TEST(CfgUndecidedIndexTest, DeletionIsLeftWhenTheIndexIsTooShort) {
  BbsFixture bbs;
  LayOutDemo(bbs);
  ASSERT_EQ(RunTool({"set", "-d", bbs.Dir(), "no-votes=2"}).code, 0);
  const std::string index = bbs.ReadFile("DATA/USERS.IDX");
  bbs.WriteFile("DATA/USERS.IDX", index.substr(0, kUserIndexSize * 13));  // Ned is #7: 13 and 14
  const BbsBytes before = Snapshot(bbs);

  const ToolResult found = RunTool({"check", "-d", bbs.Dir()});
  EXPECT_NE(found.out.find("Ned Nowhere, user #7) has 2 no votes (2 needed) but no decision on "
                           "disk"),
            std::string::npos) << found.out;
  EXPECT_NE(found.out.find("it cannot be decided: USERS.IDX has 13 records"), std::string::npos)
      << found.out;
  EXPECT_EQ(found.out.find("queue decide 3"), std::string::npos) << found.out;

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

// Two of two no votes after the threshold was lowered is no deletion begun: a repair meant to
// mend the queue keeps the user, and the command it names deletes them, logged once.
TEST(CfgUndecidedPastTest, RepairKeepsAUserAtTheNoThreshold) {
  BbsFixture bbs;
  LayOutDemo(bbs);
  ASSERT_EQ(RunTool({"set", "-d", bbs.Dir(), "no-votes=2"}).code, 0);
  const BbsBytes before = Snapshot(bbs);
  const ToolResult repaired = RunTool({"check", "-d", bbs.Dir(), "--repair"});
  EXPECT_EQ(repaired.code, 1);
  EXPECT_NE(repaired.out.find("left:    queue entry 3 (Ned Nowhere, user #7) has 2 no votes (2 "
                              "needed) but no decision on disk"),
            std::string::npos) << repaired.out;
  EXPECT_NE(repaired.out.find("'tvotecfg queue decide 3' deletes the user"), std::string::npos)
      << repaired.out;
  EXPECT_TRUE(Snapshot(bbs) == before);

  const ToolResult decided = RunTool({"queue", "-d", bbs.Dir(), "decide", "3"});
  EXPECT_EQ(decided.code, 0) << decided.err;
  EXPECT_EQ(bbs.ReadQueue().size(), 2u);
  EXPECT_NE(bbs.ReadUserRecord("DATA", 7)[373] & kUserDeletedBit, 0);
  const std::string log = LogWithoutTimes(bbs);
  EXPECT_EQ(log.find("deleted user=7"), log.rfind("deleted user=7")) << log;
  EXPECT_NE(log.find("deleted user=7"), std::string::npos) << log;
}

// A threshold lowered to or below the votes entries have: the door never decides them, repair
// decides nothing and names the command, and queue decide does what a deciding vote would
// have done, once.
TEST(CfgUndecidedPastTest, AtOrPastThresholdIsTheSysopsToDecide) {
  BbsFixture bbs, whole;
  LayOutDemo(bbs);
  LayOutDemo(whole);
  CastVote(whole, kValidateNora);
  const ToolResult set = RunTool({"set", "-d", bbs.Dir(), "yes-votes=1"});  // Nick has 1, Nora 2
  ASSERT_EQ(set.code, 0);
  EXPECT_NE(set.err.find("warning: queue entry 1 (Nick Newman, user #5) now has 1 yes and 1 no "
                         "votes, at or past a threshold, and no vote decides it: 'tvotecfg queue "
                         "decide 1' does"),
            std::string::npos) << set.err;
  EXPECT_NE(set.err.find("queue entry 2 (Nora Newbie"), std::string::npos) << set.err;
  EXPECT_EQ(set.err.find("Ned Nowhere"), std::string::npos) << set.err;
  const BbsBytes before = Snapshot(bbs);

  const ToolResult repaired = RunTool({"check", "-d", bbs.Dir(), "--repair"});
  EXPECT_EQ(repaired.code, 1);
  EXPECT_EQ(repaired.out.find("mended:"), std::string::npos) << repaired.out;
  EXPECT_NE(repaired.out.find("left:    queue entry 1 (Nick Newman, user #5) has 1 yes votes (1 "
                              "needed) but no decision on disk"),
            std::string::npos) << repaired.out;
  EXPECT_NE(repaired.out.find("left:    queue entry 2 (Nora Newbie, user #6) already has 2 yes "
                              "votes (1 needed) and will never be validated by the door; "
                              "'tvotecfg queue decide 2' validates the user"),
            std::string::npos) << repaired.out;
  EXPECT_TRUE(Snapshot(bbs) == before);

  EXPECT_EQ(RunTool({"queue", "-d", bbs.Dir(), "decide", "2"}).code, 0);
  EXPECT_TRUE(bbs.ReadUserRecord("DATA", 6) == whole.ReadUserRecord("DATA", 6));  // Nora
  EXPECT_EQ(bbs.ReadQueue().size(), 2u);  // Nick and Ned
  const ToolResult nothing = RunTool({"queue", "-d", bbs.Dir(), "decide", "2"});  // Ned
  EXPECT_EQ(nothing.code, 1);
  EXPECT_NE(nothing.err.find("call for no decision"), std::string::npos) << nothing.err;
}

// A profile letter outside A to Z chooses no profile, for the tool as for the door: queue
// decide leaves a validation alone and says why, and does it once the letter is one.
TEST(CfgUndecidedPastTest, AValidationWaitsForAProfileLetterAToZ) {
  BbsFixture bbs, whole;
  LayOutDemo(bbs);
  LayOutDemo(whole);
  CastVote(whole, kValidateNora);
  ASSERT_EQ(RunTool({"set", "-d", bbs.Dir(), "yes-votes=2"}).code, 0);  // Nora has 2
  const std::string config = bbs.ReadFile("TVOTE.DAT");
  std::string unlettered = config;
  unlettered[VoteConfigField::kProfileLetter.offset] = '[';
  bbs.WriteFile("TVOTE.DAT", unlettered);
  const BbsBytes before = Snapshot(bbs);

  const ToolResult refused = RunTool({"queue", "-d", bbs.Dir(), "decide", "2"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("entry 2 (Nora Newbie) is not decided: its validation cannot be "
                             "done: profile-letter is not a letter A to Z"),
            std::string::npos) << refused.err;
  EXPECT_TRUE(Snapshot(bbs) == before);

  bbs.WriteFile("TVOTE.DAT", config);
  EXPECT_EQ(RunTool({"queue", "-d", bbs.Dir(), "decide", "2"}).code, 0);
  EXPECT_TRUE(bbs.ReadUserRecord("DATA", 6) == whole.ReadUserRecord("DATA", 6));  // Nora
}

}  // namespace
