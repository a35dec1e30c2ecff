/*
 * Runs the real door as child processes under scripted callers, harms the runs in chosen ways and
 * gathers what went wrong in a FaultReport. Each campaign builds a FaultBbs tree, writes a drop
 * file per node, and lets RunCaller start a door and answer its prompts through a Responder. The
 * crash, load and hostile campaigns then call CheckTree, which compares the queue and user files
 * with what the fixture wrote. The broken-files campaign judges just how each run ended. Nodes
 * share their data files through links, so doors running together compete for the same queue.
 */
#include "faults/fault_scenarios.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/bbs_fixture.h"
#include "support/door_process.h"
#include "vote/bbs_files.h"
#include "vote/vote_record.h"

namespace fs = std::filesystem;

namespace {

// The user base: 1 the sysop, then voters, then new users.
constexpr int kSysop = 1;
constexpr int kFirstVoter = 2;
constexpr int kVoters = 100;
constexpr int kFirstNewUser = kFirstVoter + kVoters;
constexpr int kNewUsers = 60;
// Record 0 counts too: the voters are 2 to 101 and the new users 102 to 161, which makes 162
// records.
constexpr int kUserCount = kFirstNewUser + kNewUsers;
constexpr int kInitialQueue = 10;

constexpr int kNewUserLevel = 10;
constexpr int kVoterLevel = 50;
constexpr int kSysopLevel = 200;

constexpr int kDoorTimeoutMs = 20000;  // far beyond any dialogue here: a door still running hangs
// The longest wait of one pass in RunCaller, kept short so that a planned kill is not held up by a
// read.
constexpr int kPumpMs = 2;
constexpr int kMaxKillDelayMs = 40;
constexpr int kMaxAnswerKillDelayUs = 3000;
// A caller who has seen nothing new for this long, or answered this many prompts, hangs up;
// an ordinary caller waits longer, so a slow machine never looks like a stuck door.
constexpr int kSilenceMs = 1500;
constexpr int kPatientSilenceMs = 10000;
constexpr int kMaxPrompts = 80;

// Door files every node shares through symbolic links; each node has its own drop file.
const std::vector<std::string>& SharedFiles() {
  // DATA is a directory, so one link brings the user files and the index with it. A door runs
  // inside its node directory, so a shared file missing from this list would not be found there.
  static const std::vector<std::string> files = {
      "TVOTE.DAT",    "TSTRING.TXT",  "TNUV.DAT",   "RENEGADE.DAT", "DATA",
      "TOPMENU.ANS",  "NUVMENU.ANS",  "NUVINFO.ANS", "ADDEDNUV.ANS", "NUV3.ANS",
      "VOTEWEL1.ANS"};
  return files;
}

// The name follows from the number alone, so the checks can work out the expected name of any
// record: 102 gives "Newbie 102" and 5 gives "Voter 5". Each caller's name has one blank, where
// WriteNodeCaller splits it.
std::string UserName(int user) {
  if (user == 0) return "";  // record 0 is never a caller
  if (user == kSysop) return "Sam Sysop";
  if (user >= kFirstNewUser) return "Newbie " + std::to_string(user);
  return "Voter " + std::to_string(user);
}

std::vector<std::string> UserNames() {
  std::vector<std::string> names(kUserCount);
  for (int user = 1; user < kUserCount; ++user) names[user] = UserName(user);
  return names;
}

// Prompt lines that are easy to find in the caller's bytes: "<Pn>", with the templates the
// dialogues fill in.
std::vector<std::string> FaultPrompts() {
  std::vector<std::string> lines;
  for (int n = 1; n <= 21; ++n) lines.push_back("<P" + std::to_string(n) + ">");
  // Prompt n sits at index n - 1. Prompts 14 and 18 lose their <Pn> mark below, so a caller cannot
  // look for them by it.
  lines[12 - 1] = "<P12> \x0BNH";
  lines[14 - 1] = "\x0BNL) \x0BNI";
  lines[18 - 1] = "\x0BCH said \x0BCS";
  return lines;
}

// The role decides the security level in the drop file, whether the door gets "*" as its argument,
// and how the caller answers.
enum class Role { Voter, NewUser, Sysop };

// The user number must lie in the range of its role; nothing here checks that the two agree.
struct Caller {
  Role role = Role::Voter;
  int user = kFirstVoter;
};

// A complete tree for several nodes: the shared files lie at the root, and each node directory
// holds links to them and a drop file of its own.
class FaultBbs : public BbsFixture {
 public:
  // The vote limits decide whether entries can leave the queue during a campaign: with 4 and 3 a
  // few votes settle one, while 30000 keeps it open however many doors vote.
  FaultBbs(int nodes, int16_t yesNeeded, int16_t noNeeded) : nodes_(nodes) {
    VoteConfig config;
    config.NewUserLevel = kNewUserLevel;
    config.YesVotesNeeded = yesNeeded;
    config.NoVotesNeeded = noNeeded;
    config.SysopLevel = kSysopLevel;
    config.AllowAnswers = true;
    config.AllowComments = true;
    config.ValidationNote = "Voted in";
    config.ProfileLetter = 'B';
    WriteVoteConfig(config);
    WritePrompts(FaultPrompts());
    std::vector<ValidationProfile> profiles(kProfileCount);
    profiles[1].SecurityLevel = 60;
    profiles[1].FilePoints = 5;
    profiles[1].StartMenu = "VOTED";
    WriteBbsConfig("DATA\\", "DATA\\", profiles);
    WriteUsers("DATA", UserNames());
    // CheckUserFiles works out the same count, 325 records for 162 users, so the two formulas must
    // change together.
    WriteUserIndex("DATA", 2 * kUserCount + 1);
    WriteAnswers("DATA", "User: Newbie 102\r\nAn answer\r\n");
    for (const char* screen : {"TOPMENU.ANS", "NUVMENU.ANS", "NUVINFO.ANS", "ADDEDNUV.ANS"})
      WriteFile(screen, std::string(screen) + "\r");
    // The literal is split because "\x06A" would be read as the single character 0x6A.
    WriteFile("VOTEWEL1.ANS", "Welcome \x06" "A\r");
    WriteFile("NUV3.ANS", "Card \x0BNH Y\x0BNY N\x0BNN A\x0BNA\r\n");
    std::vector<VoteRecord> queue;
    // Queues users 102 to 111, so the later new users start outside the queue.
    for (int i = 0; i < kInitialQueue; ++i) {
      const int user = kFirstNewUser + i;
      queue.push_back(QueueEntry(static_cast<int16_t>(user), UserName(user)));
    }
    WriteQueue(queue);
    for (int node = 1; node <= nodes_; ++node) {
      fs::create_directories(NodeDir(node));
      // The target is relative to the directory of the link, so "../" leads to the root of the
      // tree from any node.
      for (const std::string& file : SharedFiles())
        fs::create_symlink("../" + file, NodeDir(node) + "/" + file);
    }
  }

  // Nodes count from 1, so code that counts doors from 0 must add one.
  std::string NodeDir(int node) const { return Path("node" + std::to_string(node)); }

  // Must run before the node's door starts, since it replaces the drop file. The place of a line
  // gives its meaning, so a line added or left out would shift the ones after it.
  void WriteNodeCaller(int node, const Caller& caller) const {
    const std::string name = UserName(caller.user);
    const std::size_t blank = name.find(' ');
    const int level = caller.role == Role::Sysop     ? kSysopLevel
                      : caller.role == Role::NewUser ? kNewUserLevel
                                                     : kVoterLevel;
    const std::vector<std::string> lines = {
        "Fault BBS", "Sy", "Sop", "COM1", "38400 BAUD,N,8,1", "0", name.substr(0, blank),
        name.substr(blank + 1), "Here", "0", std::to_string(level), "30"};
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    WriteFile("node" + std::to_string(node) + "/DORINFO1.DEF", text);
  }

 private:
  int nodes_;
};

// ---- Checks of what the runs left behind ----

struct QueueCheck {
  std::vector<std::string> problems;
  int votes = 0;  // voters over all whole records
};

// Tests each record against rules that hold however a run ended, so it needs no knowledge of who
// voted. An empty problem list means the queue is whole.
QueueCheck CheckQueue(const BbsFixture& bbs) {
  QueueCheck check;
  const std::size_t size = bbs.QueueFileSize();
  if (size % kVoteRecordSize != 0)
    check.problems.push_back("TNUV.DAT holds a part record: " + std::to_string(size) + " bytes");
  std::set<int> queued;
  int index = 0;
  for (const VoteRecord& r : bbs.ReadQueue()) {
    const std::string where = "TNUV.DAT record " + std::to_string(index++) + " (user " +
                              std::to_string(r.UserNumber) + "): ";
    // Must come before the voter list is read: a count out of range would put the end iterator
    // outside the array. Such a record is skipped and adds nothing to the vote total.
    if (r.VoterCount < 0 || r.VoterCount > kMaxVoters || r.CommentCount < 0 ||
        r.CommentCount > kMaxComments || r.YesVotes < 0 || r.NoVotes < 0 || r.AbstainVotes < 0) {
      check.problems.push_back(where + "a count out of range");
      continue;
    }
    // Each voter casts exactly one kind of vote, so 2 yes, 1 no and 1 abstain need a voter count
    // of 4. A vote written halfway breaks this sum.
    if (r.YesVotes + r.NoVotes + r.AbstainVotes != r.VoterCount)
      check.problems.push_back(where + "yes " + std::to_string(r.YesVotes) + " + no " +
                               std::to_string(r.NoVotes) + " + abstain " +
                               std::to_string(r.AbstainVotes) + " != voters " +
                               std::to_string(r.VoterCount));
    // A set drops repeats, so four voters with one number twice leave a set of three.
    std::set<int> voters(r.Voters.begin(), r.Voters.begin() + r.VoterCount);
    if (static_cast<int>(voters.size()) != r.VoterCount)
      check.problems.push_back(where + "a voter counted twice");
    // A caller may leave an empty comment, but every comment has its author.
    for (int k = 0; k < r.CommentCount; ++k)
      if (r.CommentAuthors[k].str().empty())
        check.problems.push_back(where + "comment " + std::to_string(k + 1) + " has no author");
    // The insert fails if an earlier record already held this user.
    if (!queued.insert(r.UserNumber).second) check.problems.push_back(where + "queued twice");
    if (r.NewUserName.str() != UserName(r.UserNumber))
      check.problems.push_back(where + "name '" + r.NewUserName.str() + "'");
    check.votes += r.VoterCount;
  }
  return check;
}

// The bytes of a user record that validation or deletion may change.
bool DecisionByte(std::size_t offset) {
  namespace F = UserField;
  // Deletion sets a bit of the status set's first byte only.
  if (offset == F::kStatusFlags.offset) return true;
  // These fields may change in every byte they cover, unlike the status set above, where one byte
  // may.
  for (const FieldSpec& field : std::to_array<FieldSpec>(
           {F::kNote, F::kStartMenu, F::kAcFlags, F::kArFlags, F::kFilePoints,
            F::kSecurityLevel, F::kDownloadSecurityLevel, F::kCredit, F::kExpiration, F::kExpireTo})) {
    if (field.Covers(offset)) return true;
  }
  return false;
}

// Builds each record afresh from the fixture's pattern and compares it byte by byte. The loops
// stop at the first problem, since one misplaced write would otherwise be reported for record
// after record.
std::vector<std::string> CheckUserFiles(const BbsFixture& bbs) {
  std::vector<std::string> problems;
  const std::string users = bbs.ReadFile("DATA/USERS.DAT");
  if (users.size() != static_cast<std::size_t>(kUserCount) * kBbsUserSize)
    problems.push_back("USERS.DAT changed its size to " + std::to_string(users.size()));
  for (int user = 0; user < kUserCount && problems.empty(); ++user) {
    const std::vector<uint8_t> expected = BbsFixture::PatternUserRecord(user, UserName(user));
    const std::vector<uint8_t> actual = bbs.ReadUserRecord("DATA", user);
    for (std::size_t offset = 0; offset < kBbsUserSize; ++offset) {
      if (actual[offset] == expected[offset]) continue;
      // The sysop's and the voters' records must match in full; a decision may alter new users
      // alone, and just in the bytes it has reason to write.
      if (user >= kFirstNewUser && DecisionByte(offset)) continue;
      problems.push_back("USERS.DAT record " + std::to_string(user) + " byte " +
                         std::to_string(offset) + " changed");
      break;
    }
  }
  const std::string index = bbs.ReadFile("DATA/USERS.IDX");
  const int records = 2 * kUserCount + 1;
  if (index.size() != static_cast<std::size_t>(records) * kUserIndexSize)
    problems.push_back("USERS.IDX changed its size to " + std::to_string(index.size()));
  for (int record = 0; record < records && problems.empty(); ++record) {
    const std::vector<uint8_t> expected = BbsFixture::PatternIndexRecord(record);
    const std::vector<uint8_t> actual = bbs.ReadIndexRecord("DATA", record);
    // For the first new user, 102, the bound is 2 * 102 - 1 = 203, so index records from 203 on
    // may be marked as deleted.
    const bool newUsers = record >= 2 * kFirstNewUser - 1;
    for (std::size_t offset = 0; offset < kUserIndexSize; ++offset) {
      if (actual[offset] == expected[offset]) continue;
      // The mark must be exactly 1; any other changed value is reported.
      if (newUsers && offset == UserIndexField::kDeleted.offset && actual[offset] == 1) continue;
      problems.push_back("USERS.IDX record " + std::to_string(record) + " byte " +
                         std::to_string(offset) + " changed");
      break;
    }
  }
  return problems;
}

// Runs tvotecfg in the tree; its exit code.
int RunTool(const BbsFixture& bbs, const std::vector<std::string>& args) {
  DoorProcessOptions options;
  options.program = TVOTECFG_BINARY;
  options.args = args;
  options.directory = bbs.Dir();
  options.line = CallerLine::None;
  DoorProcess tool(options);
  return tool.Wait(kDoorTimeoutMs);
}

// Checks the queue; damage must be found by tvotecfg check and mended by --repair with no vote
// lost. Checks the user files too.
void CheckTree(const FaultBbs& bbs, FaultReport& report, const std::string& when) {
  QueueCheck queue = CheckQueue(bbs);
  if (!queue.problems.empty()) {
    // Kept before the repair, because the queue is read again below and its old total would be
    // lost.
    const int votesBefore = queue.votes;
    const std::string first = queue.problems.front();
    if (RunTool(bbs, {"check", "-d", bbs.Dir()}) == 0)
      report.problems.push_back(when + ": tvotecfg check finds nothing wrong with: " + first);
    // The exit code is not used: whether the repair worked is judged by reading the queue again.
    RunTool(bbs, {"check", "-d", bbs.Dir(), "--repair"});
    queue = CheckQueue(bbs);
    for (const std::string& p : queue.problems)
      report.problems.push_back(when + ": after tvotecfg check --repair (" + first + "): " + p);
    if (queue.votes < votesBefore)
      report.problems.push_back(when + ": --repair lost votes: " + std::to_string(votesBefore) +
                                " before, " + std::to_string(queue.votes) + " after");
    // Damage that the tool finds and mends counts as a repair, not as a problem, so a campaign
    // that killed doors in the middle of a write can still pass.
    ++report.repairs;
    report.repaired.push_back(when + ": " + first);
  }
  for (const std::string& p : CheckUserFiles(bbs)) report.problems.push_back(when + ": " + p);
}

// ---- Scripted callers ----

// What a caller sends at each prompt.
using Responder = std::function<std::string(std::string_view prompt)>;

// A prompt that is not listed gets no answer, and the caller sits in silence until he hangs up.
// The order has no effect on which prompt is answered, because RunCaller takes the earliest one in
// the text.
const std::vector<std::string>& PromptTokens() {
  static const std::vector<std::string> tokens = {"<P2>", "<P5>", "<P6>", "<P7>",
                                                  "<P8>", "<P9>", "<P11>", "]:"};
  return tokens;
}

// A door that ran out of time is killed too, but it is marked as hung and not as killed, so the
// campaigns report it instead of counting it as a planned kill.
struct DoorEnd {
  int exitCode = -1;
  bool killed = false;
  bool hung = false;
  int prompts = 0;
  std::string received;
  std::string stderrText;
};

// Uses the steady clock, so setting the system time cannot stretch or shorten a timeout.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// When a door is killed: `afterMs` from its start, or `delayUs` after the caller's answer
// number `afterAnswer` (the moment the door acts on it, such as writing a vote); -1: never.
struct KillPlan {
  int afterMs = -1;
  // Counts from 1, because RunCaller raises its prompt count before comparing.
  int afterAnswer = -1;
  int delayUs = 0;
};

// Runs one door in `dir`, answering each prompt as it appears, killed as planned. A responder answer of "\x04" hangs up instead, and so does a caller who waits
// in silence or has answered too many prompts.
DoorEnd RunCaller(const std::string& dir, const std::vector<std::string>& args,
                  const Responder& respond, const KillPlan& kill = {}, bool telnet = false,
                  int silenceMs = kSilenceMs) {
  DoorProcessOptions options;
  options.program = TVOTE_BINARY;
  options.args = args;
  options.directory = dir;
  if (telnet) options.env.emplace_back("DOOR_TELNET", "ON");
  DoorEnd end;
  DoorProcess door(options);
  const long long start = NowMs();
  // The end of the last prompt answered. Searches start here, so text already dealt with is not
  // answered twice.
  std::size_t mark = 0;
  std::size_t seen = 0;
  long long lastNews = start;
  bool hungUp = false;
  for (;;) {
    const long long elapsed = NowMs() - start;
    // Tested ahead of the read, so a plan of 0 ms kills the door on the first pass, while it may
    // still be starting.
    if (kill.afterMs >= 0 && elapsed >= kill.afterMs) {
      door.Signal(SIGKILL);
      end.killed = true;
      break;
    }
    if (elapsed > kDoorTimeoutMs) {
      door.Signal(SIGKILL);
      end.hung = true;
      break;
    }
    // Waits for the first token alone and gives up after kPumpMs; the scan below looks for the
    // others in whatever has arrived.
    door.ReadUntil(PromptTokens().front(), kPumpMs, mark);
    const std::string& got = door.Received();
    std::size_t best = std::string::npos;
    std::string token;
    for (const std::string& t : PromptTokens()) {
      const std::size_t at = got.find(t, mark);
      // Takes the earliest prompt. If two arrive together at 40 and 95, choosing 95 would move the
      // mark past the one at 40, which would then go unanswered. A token that is not found gives
      // npos, the largest value, so it cannot win.
      if (at < best) {
        best = at;
        token = t;
      }
    }
    if (best != std::string::npos) {
      mark = best + token.size();
      ++end.prompts;
      const std::string answer = respond(token);
      // The mark for hanging up is not sent to the door. The loop goes on afterwards, so the rest
      // of the output and the exit are still collected.
      if (answer == "\x04") {
        door.CloseCaller();
        hungUp = true;
        continue;
      }
      door.Send(answer);
      if (end.prompts == kill.afterAnswer) {
        // The wait begins once the answer is sent, so the kill falls while the door is acting on
        // it.
        usleep(static_cast<useconds_t>(kill.delayUs));
        door.Signal(SIGKILL);
        end.killed = true;
        break;
      }
      // Prompts already received are worked through before the test for a finished door, so the
      // prompt count includes those it printed just before ending.
      continue;
    }
    if (!door.Running()) break;
    // Any growth of the received text counts as news, not just a prompt, so a long screen does not
    // make the caller hang up.
    if (got.size() != seen) {
      seen = got.size();
      lastNews = NowMs();
    }
    // The flag keeps this from closing the line twice. After the hang-up the door has the rest of
    // its overall time limit to end by itself.
    if (!hungUp && (NowMs() - lastNews > silenceMs || end.prompts > kMaxPrompts)) {
      door.CloseCaller();
      hungUp = true;
    }
  }
  end.exitCode = door.Wait(kDoorTimeoutMs);
  if (end.killed && end.exitCode == 0) end.killed = false;  // it had ended before the kill
  end.received = door.Received();
  end.stderrText = door.StderrText();
  return end;
}

// A caller who does the ordinary thing for the role, with seeded choices.
Responder OrdinaryCaller(Role role, std::mt19937& rng) {
  // The counters are held through shared pointers because a std::function can be copied: the
  // copies must go on with one count, or a voter might open the menu entry again.
  auto menus = std::make_shared<int>(0);
  auto removals = std::make_shared<int>(0);
  return [role, &rng, menus, removals](std::string_view prompt) -> std::string {
    const auto pick = [&rng](std::string_view options) {
      return std::string(1, options[std::uniform_int_distribution<std::size_t>(
                                0, options.size() - 1)(rng)]);
    };
    if (prompt == "<P2>") return "x";
    // A voter opens entry 1 at his first menu and quits at the next; other roles quit at once.
    if (prompt == "<P5>") return role == Role::Voter && (*menus)++ == 0 ? "1\r" : "Q\r";
    if (prompt == "<P6>") return "n";
    if (prompt == "<P7>" || prompt == "<P9>") return pick("yn");
    if (prompt == "<P8>") return pick("YNA");
    if (prompt == "<P11>") return "Comment " + pick("abcdefgh") + "\r";
    // Gives a number from 1 to 4 the first time. Later ones fall through to "Q" below, which keeps
    // the dialogue from going round without end.
    if (prompt == "]:" && (*removals)++ == 0)
      return std::to_string(std::uniform_int_distribution<int>(1, 4)(rng)) + "\r";
    return "Q\r";
  };
}

Caller RandomCaller(std::mt19937& rng) {
  // 0 to 59 makes a voter, 60 to 89 a new user and 90 to 99 the sysop, so 60, 30 and 10 in a
  // hundred. Two nodes may draw the same user.
  const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
  if (kind < 60) return {Role::Voter, std::uniform_int_distribution<int>(kFirstVoter, kFirstNewUser - 1)(rng)};
  if (kind < 90)
    return {Role::NewUser, std::uniform_int_distribution<int>(kFirstNewUser, kUserCount - 1)(rng)};
  return {Role::Sysop, kSysop};
}

std::string Describe(const DoorEnd& end) {
  std::string tail = end.received.size() > 300 ? end.received.substr(end.received.size() - 300)
                                               : end.received;
  return "exit " + std::to_string(end.exitCode) + (end.hung ? " (hung)" : "") +
         ", stderr: " + end.stderrText + ", caller's last bytes: " + tail;
}

}  // namespace

void FaultReport::Add(const FaultReport& other) {
  runs += other.runs;
  kills += other.kills;
  inputs += other.inputs;
  repairs += other.repairs;
  repaired.insert(repaired.end(), other.repaired.begin(), other.repaired.end());
  problems.insert(problems.end(), other.problems.begin(), other.problems.end());
}

// Runs whole rounds until enough doors were killed, so the total may end a little above the number
// asked for. It stops early once 20 problems are listed.
FaultReport RunCrashCampaign(int kills, int nodes, uint32_t seed) {
  FaultBbs bbs(nodes, 4, 3);
  FaultReport report;
  std::mt19937 rng(seed);
  for (int round = 0; report.kills < kills && report.problems.size() < 20; ++round) {
    std::vector<Caller> callers;
    std::vector<KillPlan> killAt;
    std::vector<uint32_t> seeds;
    for (int node = 1; node <= nodes; ++node) {
      callers.push_back(RandomCaller(rng));
      KillPlan plan;
      // Four draws in ten kill by time, four after an answer, and two let the door run to its end.
      // A door that finishes before its planned moment is judged like one without a plan.
      const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
      if (kind < 4) plan.afterMs = std::uniform_int_distribution<int>(0, kMaxKillDelayMs)(rng);
      if (kind >= 4 && kind < 8) {
        plan.afterAnswer = std::uniform_int_distribution<int>(1, 6)(rng);
        plan.delayUs = std::uniform_int_distribution<int>(0, kMaxAnswerKillDelayUs)(rng);
      }
      killAt.push_back(plan);
      // Drawn here, before the threads start, so the seed settles callers, plans and answers
      // whatever order the threads run in. Each thread then has a generator of its own, since
      // std::mt19937 may not be shared without a lock.
      seeds.push_back(static_cast<uint32_t>(rng()));
      bbs.WriteNodeCaller(node, callers.back());
    }
    // A queue that has run dry is filled again by new users.
    std::vector<DoorEnd> ends(nodes);
    std::vector<std::thread> threads;
    for (int i = 0; i < nodes; ++i) {
      // The index is captured by value because the loop goes on changing it. Each thread writes to
      // its own element of ends, so no lock is needed.
      threads.emplace_back([&, i] {
        std::mt19937 own(seeds[i]);
        const std::vector<std::string> args =
            callers[i].role == Role::Sysop ? std::vector<std::string>{"*"} : std::vector<std::string>{};
        ends[i] = RunCaller(bbs.NodeDir(i + 1), args, OrdinaryCaller(callers[i].role, own),
                            killAt[i], false, kPatientSilenceMs);
      });
    }
    // The files may be checked once every door has ended; a door still writing could look like
    // damage.
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < nodes; ++i) {
      ++report.runs;
      if (ends[i].killed) {
        ++report.kills;
        // The exit code of a killed door says nothing, but the doors beside it must still end with
        // 0.
        continue;
      }
      if (ends[i].exitCode != 0)
        report.problems.push_back("round " + std::to_string(round) + " node " +
                                  std::to_string(i + 1) + ": " + Describe(ends[i]));
    }
    CheckTree(bbs, report, "after round " + std::to_string(round));
  }
  return report;
}

// Each door casts one vote on the same single entry, and afterwards the entry must name exactly
// the voters sent.
FaultReport RunLoadCampaign(int doors, int rounds) {
  FaultBbs bbs(doors, 30000, 30000);
  FaultReport report;
  for (int round = 0; round < rounds; ++round) {
    const int entryUser = kFirstNewUser + round % kNewUsers;
    // Writes a fresh queue of one entry, so votes from the round before cannot hide a lost one.
    bbs.WriteQueue({BbsFixture::QueueEntry(static_cast<int16_t>(entryUser), UserName(entryUser))});
    std::vector<DoorEnd> ends(doors);
    std::vector<std::thread> threads;
    for (int i = 0; i < doors; ++i) {
      // The voters of a round differ as long as there are at most 100 doors. With 32 doors, round
      // 0 uses users 2 to 33 and round 1 users 34 to 65.
      const Caller voter{Role::Voter, kFirstVoter + (round * doors + i) % kVoters};
      bbs.WriteNodeCaller(i + 1, voter);
    }
    for (int i = 0; i < doors; ++i) {
      threads.emplace_back([&, i] {
        std::mt19937 own(static_cast<uint32_t>(round * 1000 + i));
        ends[i] = RunCaller(bbs.NodeDir(i + 1), {}, OrdinaryCaller(Role::Voter, own), KillPlan{},
                            false, kPatientSilenceMs);
      });
    }
    for (std::thread& t : threads) t.join();
    std::set<int> expected;
    for (int i = 0; i < doors; ++i) {
      ++report.runs;
      expected.insert(kFirstVoter + (round * doors + i) % kVoters);
      if (ends[i].exitCode != 0)
        report.problems.push_back("round " + std::to_string(round) + " door " +
                                  std::to_string(i + 1) + ": " + Describe(ends[i]));
    }
    const std::vector<VoteRecord> queue = bbs.ReadQueue();
    if (queue.size() != 1) {
      report.problems.push_back("round " + std::to_string(round) + ": the queue holds " +
                                std::to_string(queue.size()) + " entries");
      // Also skips the checks below, which need the one entry.
      continue;
    }
    const VoteRecord& entry = queue.front();
    // The clamp keeps a damaged count from moving the iterator outside the array; the comparison
    // below still uses the count as stored.
    std::set<int> voters(entry.Voters.begin(),
                         entry.Voters.begin() + std::clamp<int>(entry.VoterCount, 0, kMaxVoters));
    // The set shows a missing or foreign voter and the count shows one recorded twice, which a set
    // alone would hide.
    if (voters != expected || entry.VoterCount != doors)
      report.problems.push_back("round " + std::to_string(round) + ": " +
                                std::to_string(entry.VoterCount) + " votes recorded of " +
                                std::to_string(doors));
    CheckTree(bbs, report, "load round " + std::to_string(round));
  }
  return report;
}

namespace {

std::string RandomBytes(std::mt19937& rng, std::size_t count) {
  std::string bytes(count, '\0');
  // The cast keeps the low eight bits, so every byte value can come up, zero included.
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

// Telnet commands of every kind, with an occasional real key between them.
std::string TelnetStorm(std::mt19937& rng, int commands) {
  constexpr char kIac = '\xFF';
  std::string bytes;
  for (int i = 0; i < commands; ++i) {
    const int kind = std::uniform_int_distribution<int>(0, 5)(rng);
    // Any byte may come up, 0xFF too, so an option can look like the start of another command.
    const char option = static_cast<char>(rng());
    // Added as a list of characters, not as a C string, so an option of zero does not cut the
    // command short.
    if (kind == 0) bytes += {kIac, '\xFD', option};  // DO
    if (kind == 1) bytes += {kIac, '\xFB', option};  // WILL
    if (kind == 2) bytes += {kIac, '\xFE', option};  // DONT
    if (kind == 3) bytes += {kIac, '\xFA', option, 'x', 'y', kIac, '\xF0'};  // SB ... SE
    // The remainder runs from 0 to 8, which gives the codes 0xF1 to 0xF9.
    if (kind == 4) bytes += {kIac, static_cast<char>(0xF1 + rng() % 9)};   // NOP .. GA
    if (kind == 5) bytes += "x\r";
  }
  return bytes;
}

// A voter's whole dialogue, with `extra` sent before the first answer to each prompt.
Responder WithBefore(Responder inner, std::function<std::string()> extra) {
  auto done = std::make_shared<std::set<std::string>>();
  return [inner, extra, done](std::string_view prompt) {
    // The insert succeeds the first time a prompt is seen, so the extra bytes go out once for each
    // kind of prompt and later answers are plain.
    return (done->insert(std::string(prompt)).second ? extra() : std::string()) + inner(prompt);
  };
}

// Hangs up at the `at`-th prompt (counting from 0), answers the others.
Responder HangUpAt(Responder inner, int at) {
  auto seen = std::make_shared<int>(0);
  return [inner, at, seen](std::string_view prompt) {
    // With `at` 2 the first two prompts are answered and the third brings the hang-up.
    return (*seen)++ == at ? std::string("\x04") : inner(prompt);
  };
}

// The caller sends `bytes` at once at the first prompt and nothing more: the door works
// through them all, until they run out (and the caller hangs up in the silence) or the caller
// has seen enough prompts.
DoorEnd RunBlast(const FaultBbs& bbs, std::string_view bytes, bool telnet) {
  // Shared by the copies of the responder, so the bytes are not sent again at the next prompt.
  auto sent = std::make_shared<bool>(false);
  const std::string blast(bytes);
  return RunCaller(bbs.NodeDir(1), {}, [sent, blast](std::string_view) {
    if (*sent) return std::string();
    *sent = true;
    return blast;
  }, KillPlan{}, telnet);
}

void ExpectOrderlyEnd(const DoorEnd& end, const std::string& what, FaultReport& report) {
  ++report.runs;
  ++report.inputs;
  // Both 0 and 1 are accepted, as the door may finish by itself or see the caller hang up; 1 is
  // also the code the hang-up runs below expect.
  if (end.hung || (end.exitCode != 0 && end.exitCode != 1))
    report.problems.push_back(what + ": " + Describe(end));
}

}  // namespace

// First come the floods of bytes, round by round, then hang-ups at one prompt after another. All
// runs use one tree, so damage from an early run would still be there for the later ones.
FaultReport RunHostileCampaign(int rounds, int keyFlood, uint32_t seed) {
  FaultBbs bbs(1, 4, 3);
  FaultReport report;
  std::mt19937 rng(seed);
  const Caller voter{Role::Voter, kFirstVoter};
  for (int round = 0; round < rounds; ++round) {
    bbs.WriteNodeCaller(1, Caller{Role::Voter, kFirstVoter + round % kVoters});
    const std::string tag = " (round " + std::to_string(round) + ")";
    ExpectOrderlyEnd(RunBlast(bbs, RandomBytes(rng, 4096), false), "random bytes" + tag, report);
    ExpectOrderlyEnd(RunBlast(bbs, TelnetStorm(rng, 2000), true), "telnet storm" + tag, report);
    ExpectOrderlyEnd(RunBlast(bbs, RandomBytes(rng, 4096), true), "random telnet bytes" + tag,
                     report);
    std::string flood;
    // The literal has eleven characters, and index 11 is its closing zero, so a zero byte is one
    // of the twelve possible keys.
    for (int i = 0; i < keyFlood; ++i) flood += "1\ryNn\x08 A?|*"[rng() % 12];
    ExpectOrderlyEnd(RunBlast(bbs, flood, false), "key flood" + tag, report);
    // Control codes before every answer, then the answer.
    auto own = std::make_shared<std::mt19937>(rng());
    ExpectOrderlyEnd(RunCaller(bbs.NodeDir(1), {},
                               WithBefore(OrdinaryCaller(Role::Voter, *own),
                                          [own] {
                                            std::string codes;
                                            // Eight codes below 32, then delete and the escape
                                            // sequence for cursor up, all ahead of the real
                                            // answer.
                                            for (int i = 0; i < 8; ++i)
                                              codes += static_cast<char>((*own)() % 32);
                                            return codes + "\x7F\x1B[A";
                                          }),
                               KillPlan{}),
                     "control codes at every prompt" + tag, report);
    CheckTree(bbs, report, "hostile round " + std::to_string(round));
  }
  // Hanging up at every prompt of the voter's, the new user's and the sysop's dialogues.
  for (Role role : {Role::Voter, Role::NewUser, Role::Sysop}) {
    // The length of a dialogue is not known beforehand, so the loop goes on until a run ends
    // without reaching prompt `at`. With five prompts, `at` 0 to 4 hang up and `at` 5 runs to the
    // normal end.
    for (int at = 0;; ++at) {
      // The last new user, 161, is not among those queued at the start.
      const Caller caller = role == Role::Voter     ? voter
                            : role == Role::NewUser ? Caller{Role::NewUser, kUserCount - 1}
                                                    : Caller{Role::Sysop, kSysop};
      bbs.WriteNodeCaller(1, caller);
      std::mt19937 own(static_cast<uint32_t>(at));
      const std::vector<std::string> args =
          role == Role::Sysop ? std::vector<std::string>{"*"} : std::vector<std::string>{};
      const DoorEnd end =
          RunCaller(bbs.NodeDir(1), args, HangUpAt(OrdinaryCaller(role, own), at));
      ++report.runs;
      ++report.inputs;
      // The prompt count starts at 1 and `at` at 0, so prompt `at` was reached when the count is
      // greater.
      const bool hungUp = end.prompts > at;
      // A hang-up must end with 1 and a finished dialogue with 0, so a door that misses the
      // hang-up is reported even if it ends quietly.
      if (end.hung || end.exitCode != (hungUp ? 1 : 0))
        report.problems.push_back("hang-up at prompt " + std::to_string(at) + ": " +
                                  Describe(end));
      if (!hungUp || at > 12) break;
    }
    CheckTree(bbs, report, "hang-ups");
  }
  return report;
}

namespace {

// One way to spoil a file, applied to its path before the door starts.
struct FileBreak {
  const char* name;
  std::function<void(const std::string& path, std::mt19937& rng)> apply;
};

std::string ReadAll(const std::string& path) { return ReadFileBytes(path); }

const std::vector<FileBreak>& FileBreaks() {
  static const std::vector<FileBreak> breaks = {
      {"truncated",
       [](const std::string& p, std::mt19937&) {
         const std::string bytes = ReadAll(p);
         // Keeps a little over half: 100 bytes become 51, most likely ending inside a record or a
         // line.
         WriteFileBytes(p, bytes.substr(0, bytes.size() / 2 + 1));
       }},
      {"oversized",
       [](const std::string& p, std::mt19937& rng) {
         WriteFileBytes(p, ReadAll(p) + RandomBytes(rng, 100000));
       }},
      {"zero-length", [](const std::string& p, std::mt19937&) { WriteFileBytes(p, ""); }},
      {"read-only", [](const std::string& p, std::mt19937&) { chmod(p.c_str(), 0444); }},
      {"directory",
       [](const std::string& p, std::mt19937&) {
         // The file must go first, since a directory cannot be created under a name still in use.
         fs::remove(p);
         fs::create_directory(p);
       }},
      {"random content",
       [](const std::string& p, std::mt19937& rng) {
         // Keeps the old size, so a check of the size alone finds nothing, but writes at least 64
         // bytes so that a short file gets content too.
         WriteFileBytes(p, RandomBytes(rng, std::max<std::size_t>(ReadAll(p).size(), 64)));
       }},
  };
  return breaks;
}

// Files the door reads, relative to the tree.
const std::vector<std::string>& ReadFiles() {
  static const std::vector<std::string> files = {
      "TVOTE.DAT",    "TSTRING.TXT",  "TNUV.DAT",    "DORINFO1.DEF", "RENEGADE.DAT",
      "DATA/USERS.DAT", "DATA/USERS.IDX", "DATA/NEWUSER.ASW", "TOPMENU.ANS", "NUVMENU.ANS",
      "NUVINFO.ANS",  "ADDEDNUV.ANS", "NUV3.ANS",    "VOTEWEL1.ANS"};
  return files;
}

// Exit codes a run may end with: the termination reasons and the I/O error numbers.
bool DocumentedExit(int code) {
  for (int ok : {0, 1, 2, 3, 4, 5, 6, 7, 100, 101})
    if (code == ok) return true;
  return false;
}

}  // namespace

// Combines 14 files with 6 kinds of damage: 84 runs for the voter alone, 252 with every role. The
// tree is not checked afterwards, because its files were spoiled on purpose.
FaultReport RunBrokenFilesCampaign(uint32_t seed, bool everyRole) {
  FaultReport report;
  std::mt19937 rng(seed);
  for (const std::string& file : ReadFiles()) {
    for (const FileBreak& fileBreak : FileBreaks()) {
      for (Role role : {Role::Voter, Role::NewUser, Role::Sysop}) {
        if (!everyRole && role != Role::Voter) continue;
        // A new tree for each run, so the damage of one case cannot reach the next.
        FaultBbs bbs(1, 4, 3);
        const Caller caller = role == Role::Voter     ? Caller{Role::Voter, kFirstVoter}
                              : role == Role::NewUser ? Caller{Role::NewUser, kUserCount - 1}
                                                      : Caller{Role::Sysop, kSysop};
        bbs.WriteNodeCaller(1, caller);
        // The node's drop file is its own; the other files are the shared ones.
        const std::string path = file == "DORINFO1.DEF" ? bbs.NodeDir(1) + "/DORINFO1.DEF"
                                                        : bbs.Path(file);
        // Comes after the drop file is written, which would otherwise undo the damage to it.
        fileBreak.apply(path, rng);
        std::mt19937 own(static_cast<uint32_t>(rng()));
        const std::vector<std::string> args =
            role == Role::Sysop ? std::vector<std::string>{"*"} : std::vector<std::string>{};
        const DoorEnd end = RunCaller(bbs.NodeDir(1), args, OrdinaryCaller(role, own));
        ++report.runs;
        ++report.inputs;
        const std::string what = file + " " + fileBreak.name + " (" +
                                 (role == Role::Voter ? "voter" : role == Role::NewUser ? "new user" : "sysop") + ")";
        // An ending listed in DocumentedExit is enough here, whatever the damage; codes from 100
        // up must also leave a message on standard error.
        if (end.hung || !DocumentedExit(end.exitCode))
          report.problems.push_back(what + ": " + Describe(end));
        else if (end.exitCode >= 100 && end.stderrText.empty())
          report.problems.push_back(what + ": I/O error " + std::to_string(end.exitCode) +
                                    " without a line on standard error");
        chmod(path.c_str(), 0644);  // so the fixture can remove it
      }
    }
  }
  return report;
}
