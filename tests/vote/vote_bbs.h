#pragma once
// A complete BBS for runs of the real door: the door's files, RENEGADE.DAT pointing at DATA\,
// a user base and a caller's drop file. Tests change what they need and start the door.

#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "support/bbs_fixture.h"
#include "support/door_process.h"

// The user base: record 0 is never a caller.
inline const std::vector<std::string>& VoteUserNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list = {"", "Sam Sysop", "Vera Voter", "Nick Newbie",
                                     "Quinn Queued", "Rita Recent"};
    for (int n = 6; n <= 40; ++n) list.push_back("Voter " + std::to_string(n));
    return list;
  }();
  return names;
}
constexpr int kSysopUser = 1;
constexpr int kVoterUser = 2;
constexpr int kNewbieUser = 3;
constexpr int kQueuedUser = 4;
constexpr int kRecentUser = 5;

constexpr int kNewUserLevel = 10;
constexpr int kVoterLevel = 50;
constexpr int kSysopLevel = 200;
constexpr char kLineEnd[] = "\r\n";
constexpr int kDoorTimeoutMs = 10000;

class VoteBbs : public BbsFixture {
 public:
  VoteBbs() {
    WriteVoteConfig(Config());
    WritePrompts(Prompts());
    WriteBbsConfig("DATA\\", "DATA\\", Profiles());
    WriteUsers("DATA", VoteUserNames());
    WriteUserIndex("DATA", 2 * static_cast<int>(VoteUserNames().size()) + 1);
    WriteFile("TOPMENU.ANS", "TOPMENU\r");
    WriteFile("NUVMENU.ANS", "NUVMENU\r");
    WriteFile("NUVINFO.ANS", "NUVINFO\r");
    WriteFile("ADDEDNUV.ANS", "ADDEDNUV\r");
    WriteFile("NUV3.ANS", "Card \x0BNH\r\nY\x0BNY N\x0BNN A\x0BNA M\x0BNM C\x0BNC\x0Bxx|14\r\n");
    WriteCaller(kVoterUser, kVoterLevel);
  }

  static VoteConfig Config() {
    VoteConfig config;
    config.NewUserLevel = kNewUserLevel;
    config.YesVotesNeeded = 3;
    config.NoVotesNeeded = 2;
    config.SysopLevel = kSysopLevel;
    config.AllowAnswers = true;
    config.AllowComments = true;
    config.ValidationNote = "Voted in by the members of this fine board";
    config.ProfileLetter = 'C';
    return config;
  }

  // Lines that name themselves, and the templates and counts the dialogues show.
  static std::vector<std::string> Prompts() {
    std::vector<std::string> lines = NumberedPrompts();
    lines[12 - 1] = "P12 \x0BNH";
    lines[14 - 1] = "\x0BNL) \x0BNI";
    lines[15 - 1] = "P15 yes \x0BNY";
    lines[16 - 1] = "P16 no \x0BNN";
    lines[17 - 1] = "P17 abstain \x0BNA";
    lines[18 - 1] = "\x0B" "CH said \x0B" "CS";
    lines[19 - 1] = "P19 validating \x0BNH";
    lines[20 - 1] = "P20 deleting \x0BNH";
    return lines;
  }

  // Profile C carries values the validation tests look for; the others stay zero.
  static std::vector<ValidationProfile> Profiles() {
    std::vector<ValidationProfile> profiles(kProfileCount);
    ValidationProfile& c = profiles[2];
    c.SecurityLevel = 60;
    c.DownloadSecurityLevel = 61;
    c.ArFlags = {0x02, 0x00, 0x10, 0x01};
    c.AcFlags = {0x81, 0x42, 0x24};
    c.FilePoints = -1;
    c.Credit = 1000;
    c.Expiration = 0xFEDC;
    c.ExpireTo = 7;
    c.StartMenu = "VOTED";
    return profiles;
  }

  // The drop file of user `user` of the user base, on COM1 without ANSI, with `minutes` left.
  void WriteCaller(int user, int security, int minutes = DorinfoFields().Minutes) const {
    const std::string& name = VoteUserNames()[user];
    const auto blank = name.find(' ');
    DorinfoFields fields;
    fields.Port = "COM1";
    fields.Graphics = 0;
    fields.FirstName = name.substr(0, blank);
    fields.LastName = blank == std::string::npos ? "" : name.substr(blank + 1);
    fields.Security = security;
    fields.Minutes = minutes;
    WriteDorinfo(fields);
  }

  DoorProcessOptions Door(std::vector<std::string> args = {}) const {
    DoorProcessOptions options;
    options.program = TVOTE_BINARY;
    options.args = std::move(args);
    options.directory = Dir();
    return options;
  }
};

// What the caller sees from the door's start to the pause of its greeting: line 21, then line 2
// erased after the key.
constexpr char kGreeting[] = "P21\r\nP2\b \b\b \b";

struct DoorRunResult {
  int exitCode = -1;
  std::string caller;  // every byte the caller received
  std::string local;   // the local console's transcript
};

// Runs the door to its end; the caller types `keys` once the greeting's pause prompt is there.
inline DoorRunResult RunDoorWithKeys(const VoteBbs& bbs, std::string_view keys,
                                     std::vector<std::string> args = {}) {
  DoorProcess door(bbs.Door(std::move(args)));
  door.ReadUntil("P2", kDoorTimeoutMs);
  door.Send(keys);
  DoorRunResult result;
  result.exitCode = door.Wait(kDoorTimeoutMs);
  door.ReadFor(100);
  result.caller = door.Received();
  result.local = door.StdoutText();
  return result;
}

inline bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// A queue entry with the given votes; voters are taken from `voters` in order.
inline VoteRecord EntryWithVotes(int user, int yes, int no, int abstain,
                                 const std::vector<int16_t>& voters) {
  VoteRecord record = BbsFixture::QueueEntry(static_cast<int16_t>(user), VoteUserNames()[user]);
  record.YesVotes = static_cast<int16_t>(yes);
  record.NoVotes = static_cast<int16_t>(no);
  record.AbstainVotes = static_cast<int16_t>(abstain);
  record.VoterCount = static_cast<int16_t>(voters.size());
  for (std::size_t i = 0; i < voters.size(); ++i) record.Voters[i] = voters[i];
  return record;
}

// User `user` of the user base as one validation by profile C leaves it.
inline std::vector<uint8_t> ValidatedOnce(int user) {
  std::vector<uint8_t> record = BbsFixture::PatternUserRecord(user, VoteUserNames()[user]);
  ApplyValidation(record, VoteBbs::Profiles()[2],
                  CutText(VoteBbs::Config().ValidationNote.str(), kValidationNoteUsed));
  return record;
}

// How often TVOTE.LOG holds `text` (a decision line names its event and user once).
inline int LogLinesWith(const VoteBbs& bbs, std::string_view text) {
  if (!bbs.Exists("TVOTE.LOG")) return 0;
  const std::string log = bbs.ReadFile("TVOTE.LOG");
  int lines = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++lines;
  return lines;
}
