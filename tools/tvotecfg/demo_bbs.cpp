/*
 * Lays out a small but complete BBS in the current directory, so that the door can be tried
 * without a real one. One table of users feeds the user records, the name index and the names in
 * the queue, which keeps these in agreement. Builders each return the bytes of one file as a
 * string, and LayOutDemoBbs creates the directories and writes the files in turn, stopping at the
 * first failure. The drop file is written separately, for a caller chosen by role who must match
 * an entry of the table.
 */
#include "tools/tvotecfg/demo_bbs.h"

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tvotecfg/command_line.h"
#include "tools/tvotecfg/default_files.h"
#include "tools/tvotecfg/drop_file_text.h"
#include "tools/tvotecfg/host_files.h"
#include "tools/tvotecfg/init_command.h"
#include "vote/bbs_files.h"
#include "vote/vote_config.h"
#include "vote/vote_record.h"

namespace {

// The BBS keeps its user files in DATA and the questionnaire in MISC, as DOS paths.
constexpr char kDataDir[] = "DATA";
constexpr char kAnswerDir[] = "MISC";
// The same two directories as above, in the form stored in RENEGADE.DAT; a rename has to be made
// in both places. The closing backslash is needed because the door puts the file name right after
// the path.
constexpr char kDataPath[] = "DATA\\";
constexpr char kAnswerPath[] = "MISC\\";

// Fewer votes than the defaults, so that one demo vote can decide a new user.
constexpr int16_t kDemoVotesNeeded = 3;
// Has to be the ProfileLetter of DefaultVoteConfig, which the demo's TVOTE.DAT takes over
// unchanged; otherwise the vote would apply a profile without the flags and points set below.
constexpr char kValidatedProfile = 'B';

struct DemoUser {
  std::string name;
  uint8_t level;
};

// Record 0 is the BBS's template and never a caller.
const std::vector<DemoUser>& DemoUsers() {
  // The position in this table is the user number. Add new users at the end only: one put in
  // between would shift the numbers that the constants below and the queue rely on.
  static const std::vector<DemoUser> users{
      {"", 0},
      {"Sam Sysop", 255},
      {"Vera Voter", 50},
      {"Victor Vance", 50},
      {"Wanda Wise", 50},
      {"Nick Newman", 10},
      {"Nora Newbie", 10},
      {"Ned Nowhere", 10},
      {"Nadia Novak", 10},
  };
  return users;
}

// Positions in DemoUsers. Numbers 2 and 8 have no constant, since those two users neither voted
// nor wait in the queue.
constexpr int16_t kSam = 1, kVictor = 3, kWanda = 4;
constexpr int16_t kNick = 5, kNora = 6, kNed = 7;

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string BbsConfigBytes() {
  BbsConfig config;
  config.DataPath = std::string_view(kDataPath);
  config.AnswerPath = std::string_view(kAnswerPath);
  // Profile A keeps a new user as new; B is the full member the vote makes of them.
  for (int letter = 0; letter < kProfileCount; ++letter) {
    ValidationProfile& profile = config.Profiles[static_cast<std::size_t>(letter)];
    // Letter 0 is A and gets level 10, that of the new users in the table; each later profile gets
    // 50, that of the voters.
    profile.SecurityLevel = static_cast<uint8_t>(letter == 0 ? 10 : 50);
    profile.DownloadSecurityLevel = profile.SecurityLevel;
    profile.Expiration = 60;
    profile.StartMenu = std::string_view(letter == 0 ? "NEW" : "MEMBER");
  }
  ValidationProfile& member = config.Profiles[kValidatedProfile - 'A'];
  // The character codes 65 and 66 leave 1 and 2 when divided by 8, so A and B are bits 1 and 2 of
  // the first byte: 2 + 4 = 6.
  member.ArFlags = {0x06, 0, 0, 0};  // letters A and B
  member.FilePoints = 100;
  std::vector<uint8_t> bytes(kBbsConfigSize, 0);
  EncodeBbsConfig(config, bytes);
  return Bytes(bytes);
}

std::string UsersBytes() {
  std::string bytes;
  // Records are written in table order, which makes record r the user with number r. The empty
  // template is written too, or each user would sit one record too early.
  for (const DemoUser& user : DemoUsers()) {
    std::vector<uint8_t> record(kBbsUserSize, 0);
    PutField(record, UserField::kName, user.name);
    PutField(record, UserField::kSecurityLevel, user.level);
    PutField(record, UserField::kDownloadSecurityLevel, user.level);
    bytes += Bytes(record);
  }
  return bytes;
}

// Each user's two records hold the name in their first bytes.
std::string IndexBytes() {
  const int32_t users = static_cast<int32_t>(DemoUsers().size());
  std::string bytes;
  // The highest user number is one less than the table size, 8 for nine entries, and
  // IndexRecordsFor turns it into the number of index records to write. IndexRecordUser then tells
  // whose name goes into record r.
  for (int32_t r = 0; r < IndexRecordsFor(users - 1); ++r) {
    std::vector<uint8_t> record(kUserIndexSize, 0);
    const int32_t user = IndexRecordUser(r);
    PutField(record, UserIndexField::kName, DemoUsers()[static_cast<std::size_t>(user)].name);
    bytes += Bytes(record);
  }
  return bytes;
}

// One questionnaire block, headed by the user's name and closed by an empty line. AnswersText
// types the names out again, so a rename in DemoUsers has to be made there as well.
std::string AnswerBlock(std::string_view name, std::string_view found, std::string_view why) {
  return "User: " + std::string(name) + "\r\n" +
         "|11How did you find this board?\r\n"
         "|15   " + std::string(found) + "\r\n"
         "|11Why would you like to join?\r\n"
         "|15   " + std::string(why) + "\r\n"
         "\r\n";
}

std::string AnswersText() {
  return AnswerBlock("Nick Newman", "A friend at the computer club.", "I collect ANSI art.") +
         AnswerBlock("Nora Newbie", "The BBS list in a magazine.", "For the message bases.") +
         AnswerBlock("Ned Nowhere", "Just dialling numbers.", "Dunno.") +
         AnswerBlock("Nadia Novak", "My brother is a member.", "For the door games!");
}

// The voter is a position in DemoUsers. A key of Y or N counts as that vote and any other as an
// abstention.
struct DemoVote {
  int16_t voter;
  char key;
  std::string_view comment;  // empty: none
};

// Raises one of the three tallies for each vote and lists the voter, abstentions included, so
// VoterCount is the sum of the tallies. Two yes votes, one of them with a comment, and an
// abstention give YesVotes 2, AbstainVotes 1, VoterCount 3 and CommentCount 1. The votes must fit
// the arrays of the record.
VoteRecord QueueEntry(int16_t user, const std::vector<DemoVote>& votes) {
  VoteRecord entry;
  entry.UserNumber = user;
  entry.NewUserName = DemoUsers()[static_cast<std::size_t>(user)].name;
  for (const DemoVote& vote : votes) {
    (vote.key == 'Y' ? entry.YesVotes : vote.key == 'N' ? entry.NoVotes : entry.AbstainVotes)++;
    entry.Voters[static_cast<std::size_t>(entry.VoterCount++)] = vote.voter;
    if (vote.comment.empty()) continue;
    // Text and author share one index, so the count goes up only after both are stored.
    entry.Comments[static_cast<std::size_t>(entry.CommentCount)] = vote.comment;
    entry.CommentAuthors[static_cast<std::size_t>(entry.CommentCount++)] =
        DemoUsers()[static_cast<std::size_t>(vote.voter)].name;
  }
  return entry;
}

// Vera has not voted yet; one yes from her validates Nora, one no deletes Ned.
std::string QueueBytes() {
  // Against the demo threshold of 3 the second entry stands at two yes and the third at two no.
  // The first has one of each, so a single vote leaves it undecided.
  const std::vector<VoteRecord> entries{
      QueueEntry(kNick, {{kVictor, 'Y', "Knows his ANSI, seems friendly."},
                         {kWanda, 'N', "Gave a fake phone number?"}}),
      QueueEntry(kNora, {{kVictor, 'Y', ""}, {kWanda, 'Y', "Welcome, Nora!"}, {kSam, 'A', ""}}),
      QueueEntry(kNed, {{kVictor, 'N', "Answers say nothing at all."}, {kWanda, 'N', ""}}),
  };
  std::string bytes;
  for (const VoteRecord& entry : entries) {
    std::vector<uint8_t> record(kVoteRecordSize, 0);
    EncodeVoteRecord(entry, record);
    bytes += Bytes(record);
  }
  return bytes;
}

std::string DemoConfigBytes() {
  VoteConfig config = DefaultVoteConfig();
  config.YesVotesNeeded = kDemoVotesNeeded;
  config.NoVotesNeeded = kDemoVotesNeeded;
  std::vector<uint8_t> record(kVoteConfigSize, 0);
  EncodeVoteConfig(config, record);
  return Bytes(record);
}

// Reports the failure itself, with the file name and the errno text, so a chain of calls can stop
// at the first false without a message of its own.
bool Write(std::string_view command, const std::string& path, std::string_view bytes) {
  if (WriteWholeFile(path, bytes)) return true;
  Failure(command, "cannot write " + path + ": " + ErrnoText());
  return false;
}

}  // namespace

// First and last name joined by a space have to give a name in DemoUsers, and the security its
// level, or the drop file would describe a caller the user base does not know.
DemoCaller DemoCallerFor(DemoRole role) {
  switch (role) {
    case DemoRole::Voter:
      return {"Vera", "Voter", 50};
    case DemoRole::NewUser:
      return {"Nadia", "Novak", 10};
    case DemoRole::Sysop:
      return {"Sam", "Sysop", 255};
  }
  return {};
}

bool LayOutDemoBbs(std::string_view command) {
  if (!MakeDirectories(kDataDir) || !MakeDirectories(kAnswerDir)) {
    Failure(command, "cannot create the directories " + std::string(kDataDir) + " and " + kAnswerDir);
    return false;
  }
  const std::string data = std::string(kDataDir) + "/";
  const std::string answers = std::string(kAnswerDir) + "/";
  // The demo's TVOTE.DAT comes last because the default door files include one with thresholds of
  // 5; written before them, the demo's thresholds of 3 could be lost. Each && stops the chain, so
  // nothing more is written after a failure.
  return Write(command, "RENEGADE.DAT", BbsConfigBytes()) &&
         Write(command, data + "USERS.DAT", UsersBytes()) &&
         Write(command, data + "USERS.IDX", IndexBytes()) &&
         Write(command, answers + "NEWUSER.ASW", AnswersText()) &&
         Write(command, "TNUV.DAT", QueueBytes()) && WriteDoorFiles(command, true).ok &&
         Write(command, "TVOTE.DAT", DemoConfigBytes());
}

// Kept apart from LayOutDemoBbs so that a later run can change the caller while the BBS and its
// votes stay as they are.
bool WriteDemoDorinfo(std::string_view command, DemoRole role) {
  const DemoCaller demo = DemoCallerFor(role);
  DropCaller caller;
  caller.bbsName = "TVOTE DEMO BBS";
  caller.sysopName = "Sam Sysop";
  caller.name = demo.firstName + " " + demo.lastName;
  caller.location = "Springfield";
  caller.security = demo.security;
  caller.port = 0;
  return Write(command, std::string(DropFormName(DropForm::Dorinfo)),
               DropFileText(DropForm::Dorinfo, caller));
}
