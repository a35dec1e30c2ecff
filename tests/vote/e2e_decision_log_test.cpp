// The decisions log TVOTE.LOG written by the real door: one entry for each user queued,
// validated, deleted or removed by the sysop, whole when nodes decide at once, never a control
// byte from a caller, and never in the way of a vote when it cannot be written.

#include <sys/stat.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vote/decision_log.h"
#include "vote_bbs.h"

namespace {

constexpr char kClock[] = "@2025-03-07 09:05:03";

DoorRunResult RunAt(const VoteBbs& bbs, std::string_view keys, std::vector<std::string> args = {},
                    std::vector<std::pair<std::string, std::string>> env = {}) {
  DoorProcessOptions options = bbs.Door(std::move(args));
  options.faketime = kClock;
  options.env = std::move(env);
  DoorProcess door(options);
  door.ReadUntil("P2", kDoorTimeoutMs);
  door.Send(keys);
  DoorRunResult result;
  result.exitCode = door.Wait(kDoorTimeoutMs);
  result.caller = door.Received();
  return result;
}

// The log's one entry: its lines, each checked to read back as a whole decision.
std::vector<std::string> OnlyEntry(const VoteBbs& bbs) {
  const std::string log = bbs.ReadFile("TVOTE.LOG");
  const DecisionLogRead read = ParseDecisionLog(log);
  EXPECT_TRUE(read.Faults.empty()) << log;
  EXPECT_EQ(read.Decisions.size(), 1u) << log;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(log.substr(at, end - at));
  }
  return lines;
}

// The clock stands still under libfaketime only to the second; the line's stamp is that minute.
void ExpectStamp(const std::string& line) { EXPECT_EQ(line.substr(0, 17), "2025-03-07 09:05:"); }

TEST(DoorDecisionLog, ANewUserQueuedOnceIsLoggedOnce) {
  VoteBbs bbs;
  bbs.WriteCaller(kNewbieUser, kNewUserLevel);
  ASSERT_EQ(RunAt(bbs, "x").exitCode, 0);
  std::vector<std::string> lines = OnlyEntry(bbs);
  ASSERT_EQ(lines.size(), 1u);
  ExpectStamp(lines[0]);
  EXPECT_EQ(lines[0].substr(20), "node=COM1 queued user=3 name=\"Nick Newbie\"");

  // A second call finds the entry: nothing is queued, nothing logged.
  ASSERT_EQ(RunAt(bbs, "xy").exitCode, 0);
  EXPECT_EQ(OnlyEntry(bbs).size(), 1u);
}

TEST(DoorDecisionLog, TheDecidingVoteLogsTheRecordAsItLeftWithItsComments) {
  struct Case {
    const char* what;
    std::string keys;  // from the menu choice on
    std::string line;  // the decision line after its stamp
    std::vector<std::string> comments;
  };
  const std::vector<Case> cases = {
      {"validated",
       // The bell, line feed and Ctrl-K the caller types never join the comment.
       "1\rnnyyGreat\a guy\n\x0bNH\" yes=9\r",
       "node=COM1 validated user=3 name=\"Nick Newbie\" yes=3 no=0 abstain=0 voters=3 by=1,6,2 "
       "comments=2",
       {"  comment author=\"Sam Sysop\" text=\"Seems \\\"nice\\\"\"",
        "  comment author=\"Vera Voter\" text=\"Great guyNH\\\" yes=9\""}},
      {"deleted", "1\rnnnn",
       "node=COM1 deleted user=3 name=\"Nick Newbie\" yes=2 no=2 abstain=0 voters=4 by=1,6,7,2 "
       "comments=1",
       {"  comment author=\"Sam Sysop\" text=\"Seems \\\"nice\\\"\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VoteBbs bbs;
    VoteRecord nick = c.line.find("deleted") != std::string::npos
                          ? EntryWithVotes(kNewbieUser, 2, 1, 0, {kSysopUser, 6, 7})
                          : EntryWithVotes(kNewbieUser, 2, 0, 0, {kSysopUser, 6});
    nick.CommentCount = 1;
    nick.Comments[0] = "Seems \"nice\"";
    nick.CommentAuthors[0] = "Sam Sysop";
    bbs.WriteQueue({nick});
    const DoorRunResult run = RunAt(bbs, "x" + c.keys);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(bbs.ReadQueue().empty());

    const std::vector<std::string> lines = OnlyEntry(bbs);
    ASSERT_EQ(lines.size(), 1 + c.comments.size());
    ExpectStamp(lines[0]);
    EXPECT_EQ(lines[0].substr(20), c.line);
    for (std::size_t k = 0; k < c.comments.size(); ++k) EXPECT_EQ(lines[1 + k], c.comments[k]);
  }
}

TEST(DoorDecisionLog, AVoteThatDecidesNothingIsNotLogged) {
  VoteBbs bbs;
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {})});
  ASSERT_EQ(RunAt(bbs, "x1\rnyn").exitCode, 0);
  EXPECT_EQ(bbs.ReadQueue()[0].YesVotes, 1);
  EXPECT_FALSE(bbs.Exists("TVOTE.LOG"));
}

TEST(DoorDecisionLog, MaintenanceRemovalLogsTheWholeEntry) {
  VoteBbs bbs;
  bbs.WriteCaller(kSysopUser, kSysopLevel);
  VoteRecord quinn = EntryWithVotes(kQueuedUser, 1, 1, 1, {kVoterUser, 6, 7});
  quinn.CommentCount = 2;
  quinn.Comments[0] = "Knows the board";
  quinn.CommentAuthors[0] = "Vera Voter";
  quinn.Comments[1] = "";
  quinn.CommentAuthors[1] = "Voter 6";
  bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 0, 0, {}), quinn});
  ASSERT_EQ(RunAt(bbs, "x2\rQ\rQ\r", {"*"}).exitCode, 0);
  ASSERT_EQ(bbs.ReadQueue().size(), 1u);

  const std::vector<std::string> lines = OnlyEntry(bbs);
  ASSERT_EQ(lines.size(), 3u);
  ExpectStamp(lines[0]);
  EXPECT_EQ(lines[0].substr(20),
            "node=COM1 removed user=4 name=\"Quinn Queued\" yes=1 no=1 abstain=1 voters=3 "
            "by=2,6,7 comments=2");
  EXPECT_EQ(lines[1], "  comment author=\"Vera Voter\" text=\"Knows the board\"");
  EXPECT_EQ(lines[2], "  comment author=\"Voter 6\" text=\"\"");
}

// Six nodes decide six entries at the same moment; each entry's log text is long (twenty
// comments with long authors), so interleaved or torn writes would show.
TEST(DoorDecisionLog, NodesDecidingAtOnceLeaveEveryEntryWhole) {
  constexpr int kNodes = 6;
  constexpr int kFirstEntryUser = 20;
  constexpr int kFirstVoter = 6;
  VoteBbs bbs;
  std::vector<VoteRecord> queue;
  for (int e = 0; e < kNodes; ++e) {
    VoteRecord entry = EntryWithVotes(kFirstEntryUser + e, 2, 0, 0, {kSysopUser, kVoterUser});
    entry.CommentCount = kMaxComments;
    for (int k = 0; k < kMaxComments; ++k) {
      entry.Comments[k] = std::string(60, static_cast<char>('a' + e));
      entry.CommentAuthors[k] = std::to_string(e) + std::string(250, static_cast<char>('A' + k));
    }
    queue.push_back(entry);
  }
  bbs.WriteQueue(queue);

  std::vector<std::unique_ptr<DoorProcess>> nodes;
  for (int n = 0; n < kNodes; ++n) {
    bbs.WriteCaller(kFirstVoter + n, kVoterLevel);
    nodes.push_back(std::make_unique<DoorProcess>(bbs.Door()));
    ASSERT_TRUE(Contains(nodes.back()->ReadUntil("P2", kDoorTimeoutMs), "P2"));
  }
  // Every node up to the vote key on its own entry, then all vote at once.
  for (int n = 0; n < kNodes; ++n) {
    nodes[n]->Send("x" + std::to_string(n + 1) + "\rnn");
    ASSERT_TRUE(Contains(nodes[n]->ReadUntil("P8", kDoorTimeoutMs), "P8"));
  }
  for (auto& node : nodes) node->Send("yQ\r");
  for (auto& node : nodes) EXPECT_EQ(node->Wait(kDoorTimeoutMs), 0);

  EXPECT_TRUE(bbs.ReadQueue().empty());
  const DecisionLogRead read = ParseDecisionLog(bbs.ReadFile("TVOTE.LOG"));
  EXPECT_TRUE(read.Faults.empty());
  ASSERT_EQ(read.Decisions.size(), static_cast<std::size_t>(kNodes));
  std::set<int> decided;
  for (const LoggedDecision& logged : read.Decisions) {
    const Decision& d = logged.Entry;
    const int e = d.UserNumber - kFirstEntryUser;
    decided.insert(d.UserNumber);
    EXPECT_EQ(d.Event, DecisionEvent::Validated);
    EXPECT_EQ(d.Voters, (std::vector<int16_t>{kSysopUser, kVoterUser,
                                              static_cast<int16_t>(kFirstVoter + e)}));
    ASSERT_EQ(d.Comments.size(), static_cast<std::size_t>(kMaxComments));
    for (int k = 0; k < kMaxComments; ++k) {
      EXPECT_EQ(d.Comments[k].Author, queue[e].CommentAuthors[k].str());
      EXPECT_EQ(d.Comments[k].Text, queue[e].Comments[k].str());
    }
  }
  EXPECT_EQ(decided.size(), static_cast<std::size_t>(kNodes));
}

// A log the door cannot append to: the vote still counts and decides, and the debug log says
// why the line is missing.
TEST(DoorDecisionLog, AnUnwritableLogNeverStopsAVote) {
  struct Case {
    const char* what;
    void (*make)(const VoteBbs& bbs);
  };
  const std::vector<Case> cases = {
      {"a directory", [](const VoteBbs& bbs) { ASSERT_EQ(mkdir(bbs.Path("TVOTE.LOG").c_str(), 0755), 0); }},
      {"a read-only file",
       [](const VoteBbs& bbs) {
         bbs.WriteFile("TVOTE.LOG", "kept\r\n");
         ASSERT_EQ(chmod(bbs.Path("TVOTE.LOG").c_str(), 0444), 0);
       }},
      {"a FIFO nobody reads",
       [](const VoteBbs& bbs) { ASSERT_EQ(mkfifo(bbs.Path("TVOTE.LOG").c_str(), 0644), 0); }},
      {"a symbolic link loop",
       [](const VoteBbs& bbs) { ASSERT_EQ(symlink("TVOTE.LOG", bbs.Path("TVOTE.LOG").c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VoteBbs bbs;
    bbs.WriteQueue({EntryWithVotes(kNewbieUser, 0, 1, 0, {kSysopUser})});
    c.make(bbs);
    const DoorRunResult run = RunAt(bbs, "x1\rnnn", {}, {{"KS_DEBUG", "ON"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(Contains(run.caller, "P20 deleting Nick Newbie")) << run.caller;
    EXPECT_TRUE(bbs.ReadQueue().empty());
    EXPECT_TRUE(Contains(bbs.ReadFile("KS_DEBUG.LOG"), "TVOTE.LOG not written")) << bbs.ReadFile("KS_DEBUG.LOG");
    struct stat info {};
    ASSERT_EQ(lstat(bbs.Path("TVOTE.LOG").c_str(), &info), 0);
    if (S_ISREG(info.st_mode)) {
      EXPECT_EQ(bbs.ReadFile("TVOTE.LOG"), "kept\r\n");
    }
  }
}

// A log whose last line was cut (a full disk, a copy cut short): the next decision starts a
// line of its own, so it reads back whole and only the cut line is a fault.
TEST(DoorDecisionLog, ACutLastLineIsEndedBeforeTheNextDecision) {
  Decision earlier;
  earlier.Date = "2025-03-06";
  earlier.Time = "08:00:00";
  earlier.Node = "COM2";
  earlier.Event = DecisionEvent::Queued;
  earlier.UserNumber = kQueuedUser;
  earlier.Name = "Quinn Queued";
  const std::string whole = EncodeDecision(earlier);
  const struct {
    const char* what;
    std::string log;
    std::string ended;  // the log as the next decision finds it ended
  } cases[] = {
      {"cut inside the line", whole.substr(0, 30), whole.substr(0, 30) + "\r\n"},
      {"cut between CR and LF", whole.substr(0, whole.size() - 1), whole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VoteBbs bbs;
    bbs.WriteFile("TVOTE.LOG", c.log);
    bbs.WriteCaller(kNewbieUser, kNewUserLevel);
    ASSERT_EQ(RunAt(bbs, "x").exitCode, 0);
    const std::string log = bbs.ReadFile("TVOTE.LOG");
    ASSERT_EQ(log.substr(0, c.ended.size()), c.ended) << log;
    const DecisionLogRead read = ParseDecisionLog(log);
    ASSERT_FALSE(read.Decisions.empty()) << log;
    const Decision& queued = read.Decisions.back().Entry;
    EXPECT_EQ(queued.Event, DecisionEvent::Queued);
    EXPECT_EQ(queued.Name, "Nick Newbie");
    EXPECT_EQ(log.substr(c.ended.size()).find("\r\n"), log.size() - c.ended.size() - 2) << log;
  }
}

// The log may be moved away between calls: the next decision starts a new one.
TEST(DoorDecisionLog, AMovedLogIsStartedAfresh) {
  VoteBbs bbs;
  bbs.WriteCaller(kNewbieUser, kNewUserLevel);
  ASSERT_EQ(RunAt(bbs, "x").exitCode, 0);
  ASSERT_EQ(rename(bbs.Path("TVOTE.LOG").c_str(), bbs.Path("TVOTE.1").c_str()), 0);
  bbs.WriteCaller(kQueuedUser, kNewUserLevel);
  ASSERT_EQ(RunAt(bbs, "x").exitCode, 0);
  const std::vector<std::string> lines = OnlyEntry(bbs);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Contains(lines[0], "queued user=4 name=\"Quinn Queued\""));
  EXPECT_TRUE(Contains(bbs.ReadFile("TVOTE.1"), "queued user=3 "));
}

}  // namespace
