// tvotecfg log: the decisions log shown readably and as JSON lines, its filters, and what log
// and check say of a malformed line (the log itself is never changed).

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tvotecfg/tool_process.h"
#include "vote/decision_log.h"

namespace {

// Checks how the tool shows, filters and judges TVOTE.LOG, and what it writes there itself. The
// sample log is built from Decision values with EncodeDecision, so that its lines have the door's
// own format, and SetUp stores it before each ToolLog test. The log command's output is mostly
// compared whole, as text and as JSON, while check's report is searched for single findings. Some
// tests then swap the log for a damaged, empty, missing or unwritable one. The final test goes the
// other way: it removes a queue entry with the tool and reads the new log back with
// ParseDecisionLog.
Decision Logged(std::string date, DecisionEvent event, int16_t user, std::string name) {
  Decision d;
  d.Date = std::move(date);
  d.Time = "10:11:12";
  d.Node = "COM2";
  d.Event = event;
  d.UserNumber = user;
  d.Name = std::move(name);
  return d;
}

// Three decisions on three days: Nick queued, Nick validated with a comment, Nora removed.
std::string ThreeDecisions() {
  // Three yes votes and one abstention make the four voters. Their numbers are deliberately not
  // sorted, since both outputs must keep the order of the entry.
  Decision validated = Logged("2025-03-02", DecisionEvent::Validated, 5, "Nick Newman");
  validated.YesVotes = 3;
  validated.AbstainVotes = 1;
  validated.Voters = {2, 3, 4, 1};
  // The quotes and the backslash must be escaped in JSON but shown as they are in text. Byte 0x81
  // is a u with two dots in the DOS character set; the tool must print it as UTF-8, the bytes C3
  // BC.
  validated.Comments = {{"Vera Voter", "Says \"hi\" \\o/"}, {"Sam Sysop", "J\x81rgen's pal"}};
  Decision removed = Logged("2025-03-03", DecisionEvent::Removed, 6, "Nora Newbie");
  removed.Node = "LOCAL";
  return EncodeDecision(Logged("2025-03-01", DecisionEvent::Queued, 5, "Nick Newman")) +
         EncodeDecision(validated) + EncodeDecision(removed);
}

// Only the log is laid out, which is all the log command needs. A test that runs check must call
// LayOutHealthyBbs first, or check would have other faults to report.
class ToolLog : public ::testing::Test {
 protected:
  void SetUp() override { bbs.WriteFile("TVOTE.LOG", ThreeDecisions()); }
  BbsFixture bbs;
};

// Each of these texts ends with a single newline. The empty line between two decisions is added
// where they are joined, so none is expected after the last one.
constexpr char kQueuedText[] = "2025-03-01 10:11:12  node COM2  Nick Newman (user 5) queued\n";
// The votes line belongs to a validation or a removal and is left out for a queued user. It stays
// even when nobody voted, then without the list of user numbers, as in the removal below.
constexpr char kValidatedText[] =
    "2025-03-02 10:11:12  node COM2  Nick Newman (user 5) validated\n"
    "  votes: 3 yes, 0 no, 1 abstained; 4 voters (users 2, 3, 4, 1)\n"
    "    Vera Voter: Says \"hi\" \\o/\n"
    "    Sam Sysop: J\xc3\xbcrgen's pal\n";
constexpr char kRemovedText[] =
    "2025-03-03 10:11:12  node LOCAL  Nora Newbie (user 6) removed by the sysop\n"
    "  votes: 0 yes, 0 no, 0 abstained; 0 voters\n";

TEST_F(ToolLog, ShowsOneDecisionAParagraphAndFilters) {
  struct Case {
    std::vector<std::string> options;
    std::string out;
  };
  // The --since day itself is included: 2025-03-02 keeps that day's validation. --user ignores
  // case but wants the whole name, so "Nick" finds nothing. Two filters must both match, and
  // 2024-02-29 is accepted because 2024 is a leap year.
  const std::vector<Case> cases = {
      {{}, std::string(kQueuedText) + "\n" + kValidatedText + "\n" + kRemovedText},
      {{"--since", "2025-03-02"}, std::string(kValidatedText) + "\n" + kRemovedText},
      {{"--since", "2025-03-04"}, "No decisions since 2025-03-04 in TVOTE.LOG.\n"},
      {{"--user", "nick NEWMAN"}, std::string(kQueuedText) + "\n" + kValidatedText},
      {{"--user", "Nick", "--since", "2025-03-02"}, "No decisions about Nick since 2025-03-02 in TVOTE.LOG.\n"},
      {{"--since", "2024-02-29"}, std::string(kQueuedText) + "\n" + kValidatedText + "\n" + kRemovedText},
      {{"--user", "Nora Newbie", "--since", "2025-01-31"}, kRemovedText},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"log", "-d", bbs.Dir()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolResult result = RunTool(args);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, c.out) << testing::PrintToString(c.options);
    // Finding nothing is an answer, not an error: the sentence goes to standard output, the code
    // stays 0 and standard error stays empty.
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(ToolLog, JsonIsOneObjectALine) {
  const ToolResult result = RunTool({"log", "-d", bbs.Dir(), "--json", "--since", "2025-03-02"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out,
            "{\"line\":2,\"date\":\"2025-03-02\",\"time\":\"10:11:12\",\"node\":\"COM2\","
            "\"event\":\"validated\",\"user\":5,\"name\":\"Nick Newman\",\"yes\":3,\"no\":0,"
            "\"abstain\":1,\"voters\":4,\"voter_numbers\":[2,3,4,1],\"comments\":["
            "{\"author\":\"Vera Voter\",\"text\":\"Says \\\"hi\\\" \\\\o/\"},"
            "{\"author\":\"Sam Sysop\",\"text\":\"J\xc3\xbcrgen's pal\"}]}\n"
            "{\"line\":5,\"date\":\"2025-03-03\",\"time\":\"10:11:12\",\"node\":\"LOCAL\","
            "\"event\":\"removed\",\"user\":6,\"name\":\"Nora Newbie\",\"yes\":0,\"no\":0,"
            "\"abstain\":0,\"voters\":0,\"voter_numbers\":[],\"comments\":[]}\n");
  // The filter also lets Nick's validation through, so only the first line is compared. A queued
  // decision carries no vote fields at all, not zeros.
  const ToolResult queued = RunTool({"log", "-d", bbs.Dir(), "--json", "--user", "nick newman"});
  EXPECT_EQ(queued.out.substr(0, queued.out.find('\n')),
            "{\"line\":1,\"date\":\"2025-03-01\",\"time\":\"10:11:12\",\"node\":\"COM2\","
            "\"event\":\"queued\",\"user\":5,\"name\":\"Nick Newman\"}");
}

// A line the door never writes: log shows the rest and names the line, check reports it by
// number, and neither touches the file.
TEST_F(ToolLog, AMalformedLineIsNamedByNumberAndLeftAlone) {
  LayOutHealthyBbs(bbs);
  const std::string log = ThreeDecisions() + "edited by hand\r\n" +
                          EncodeDecision(Logged("2025-03-05", DecisionEvent::Queued, 6, "Nora Newbie"));
  bbs.WriteFile("TVOTE.LOG", log);

  // The faulty line has no date to filter by and is reported all the same. The decisions still go
  // to standard output, with only the complaint on standard error, and the exit code is 1.
  const ToolResult shown = RunTool({"log", "-d", bbs.Dir(), "--since", "2025-03-03"});
  EXPECT_EQ(shown.code, 1);
  EXPECT_EQ(shown.out, std::string(kRemovedText) + "\n" +
                           "2025-03-05 10:11:12  node COM2  Nora Newbie (user 6) queued\n");
  EXPECT_EQ(shown.err, "tvotecfg log: TVOTE.LOG line 6: not a decision line as the door writes one\n");

  const ToolResult checked = RunTool({"check", "-d", bbs.Dir()});
  EXPECT_EQ(checked.code, 1) << checked.out;
  EXPECT_NE(checked.out.find("problem: TVOTE.LOG line 6: not a decision line"), std::string::npos)
      << checked.out;
  const ToolResult repaired = RunTool({"check", "-d", bbs.Dir(), "--repair"});
  EXPECT_NE(repaired.out.find("TVOTE.LOG line 6"), std::string::npos) << repaired.out;
  // Compared byte for byte after log, check and check --repair have all run, so a change by one of
  // them would show here.
  EXPECT_EQ(bbs.ReadFile("TVOTE.LOG"), log);
}

TEST_F(ToolLog, CheckIsQuietAboutAWholeOrMissingLogAndWarnsOfAReadOnlyOne) {
  LayOutHealthyBbs(bbs);
  bbs.WriteFile("TVOTE.LOG", ThreeDecisions());
  EXPECT_EQ(RunTool({"check", "-d", bbs.Dir()}).out.find("TVOTE.LOG"), std::string::npos);
  ASSERT_EQ(chmod(bbs.Path("TVOTE.LOG").c_str(), 0444), 0);
  EXPECT_NE(RunTool({"check", "-d", bbs.Dir()}).out.find("problem: TVOTE.LOG is read-only"),
            std::string::npos);
  // Deleting needs write permission on the directory, not on the file, so the read-only log can be
  // removed without another chmod.
  ASSERT_EQ(unlink(bbs.Path("TVOTE.LOG").c_str()), 0);
  EXPECT_EQ(RunTool({"check", "-d", bbs.Dir()}).out.find("TVOTE.LOG"), std::string::npos);

  const ToolResult none = RunTool({"log", "-d", bbs.Dir()});
  EXPECT_EQ(none.code, 0);
  // A missing log and an empty one have different messages, yet both end with 0. With --json
  // neither prints anything, so a program reading the output simply gets no objects.
  EXPECT_EQ(none.out, "No decisions logged yet: " + bbs.Dir() + " has no TVOTE.LOG.\n");
  EXPECT_EQ(RunTool({"log", "-d", bbs.Dir(), "--json"}).out, "");
}

TEST_F(ToolLog, AnEmptyLogSaysSo) {
  bbs.WriteFile("TVOTE.LOG", "");
  const ToolResult result = RunTool({"log", "-d", bbs.Dir()});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "No decisions in TVOTE.LOG (it holds none).\n");
  EXPECT_EQ(RunTool({"log", "-d", bbs.Dir(), "--json"}).out, "");
}

// A log the door cannot append to loses every decision: check names it and why; a link to a
// log not yet started is where the door starts it, and nothing to report.
TEST_F(ToolLog, CheckReportsALogTheDoorCannotAppendTo) {
  // With the rest of the BBS in order, the exit code in each case below depends on the log alone.
  LayOutHealthyBbs(bbs);
  const std::string log = bbs.Path("TVOTE.LOG");
  // The second and fourth cases are both links to a file that does not exist. What separates them
  // is the target's directory: gone/ is missing, so nothing can be created there, while LOGS.TXT
  // would lie in the door directory and can be started by the first append.
  const struct {
    const char* what;
    // Returns void because ASSERT_EQ may only be used in such a function. A failed assertion
    // leaves just the lambda, and the loop goes on.
    std::function<void()> make;
    std::string said;  // "" when check is to stay quiet
  } cases[] = {
      {"a link loop", [&] { ASSERT_EQ(symlink("TVOTE.LOG", log.c_str()), 0); },
       "problem: TVOTE.LOG (" + log + ") is a symbolic link loop, not a file: the door cannot "
       "append to it, so decisions are not logged"},
      {"a link into a missing directory", [&] { ASSERT_EQ(symlink("gone/TVOTE.LOG", log.c_str()), 0); },
       "problem: TVOTE.LOG (" + log + ") is a symbolic link to gone/TVOTE.LOG, which does not exist"},
      {"a directory", [&] { ASSERT_EQ(mkdir(log.c_str(), 0755), 0); },
       "problem: TVOTE.LOG (" + log + ") is a directory, not a file: the door cannot append"},
      {"a link to a log not started yet", [&] { ASSERT_EQ(symlink("LOGS.TXT", log.c_str()), 0); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before left, since symlink and mkdir refuse a name already taken. It
    // removes a link itself and not its target, and a missing file is no error.
    std::filesystem::remove_all(log);
    c.make();
    const ToolResult result = RunTool({"check", "-d", bbs.Dir()});
    if (c.said.empty()) {
      EXPECT_EQ(result.code, 0) << result.out;
      EXPECT_EQ(result.out.find("TVOTE.LOG"), std::string::npos) << result.out;
    } else {
      EXPECT_EQ(result.code, 1) << result.out;
      EXPECT_NE(result.out.find(c.said), std::string::npos) << result.out;
    }
  }
}

// Dates must be written in full and exist in the calendar: 2025-3-1 lacks its zeros, 2025 has no
// February 29 and April no 31st. An option without its value or an unknown one is refused too,
// with nothing on standard output.
TEST_F(ToolLog, BadOptionsAreUsageErrors) {
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{"--since", "2025-3-1"},
                                             {"--since", "2026-13-45"},
                                             {"--since", "2026-00-10"},
                                             {"--since", "2025-02-29"},
                                             {"--since", "2025-04-31"},
                                             {"--since"},
                                             {"--user"},
                                             {"--verbose"}}) {
    std::vector<std::string> args = {"log", "-d", bbs.Dir()};
    args.insert(args.end(), options.begin(), options.end());
    const ToolResult result = RunTool(args);
    EXPECT_EQ(result.code, 2) << testing::PrintToString(options);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("tvotecfg log: "), std::string::npos);
  }
}

}  // namespace

namespace {

// The sysop's removal with the tool is logged as the door's maintenance is, with node LOCAL.
TEST(ToolQueueRemove, IsLoggedWithTheWholeEntry) {
  BbsFixture bbs;
  LayOutHealthyBbs(bbs);
  // The 1 is the entry's place in the queue; the user removed has number 5.
  const ToolResult removed = RunTool({"queue", "-d", bbs.Dir(), "remove", "1"});
  ASSERT_EQ(removed.code, 0) << removed.err;
  const DecisionLogRead read = ParseDecisionLog(bbs.ReadFile("TVOTE.LOG"));
  EXPECT_TRUE(read.Faults.empty());
  // Exactly one decision: the removal is logged once, in a log that held no others.
  ASSERT_EQ(read.Decisions.size(), 1u);
  const Decision& d = read.Decisions[0].Entry;
  EXPECT_EQ(d.Event, DecisionEvent::Removed);
  EXPECT_EQ(d.Node, "LOCAL");
  EXPECT_EQ(d.UserNumber, 5);
  EXPECT_EQ(d.Name, "Nick Newman");
  // Voters and counts come from the queue entry, which is gone after the removal, so they have to
  // be carried into the log whole.
  EXPECT_EQ(d.Voters, (std::vector<int16_t>{3, 4}));
  EXPECT_EQ(d.YesVotes, 1);
  EXPECT_EQ(d.NoVotes, 1);
}

}  // namespace
