// queue list, show and remove: the vote queue TNUV.DAT as the sysop sees it.

#include <algorithm>
#include <charconv>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "platform/files/dos_file.h"
#include "tools/tvotecfg/command_line.h"
#include "tools/tvotecfg/config_file.h"
#include "tools/tvotecfg/host_files.h"
#include "tools/tvotecfg/pending_decision.h"
#include "tools/tvotecfg/user_base.h"
#include "util/showable_text.h"
#include "vote/queue_repair.h"
#include "vote/queue_snapshot.h"
#include "vote/vote_config.h"
#include "vote/vote_queue.h"

namespace {


constexpr char kHelp[] =
    "Usage: tvotecfg queue [-d DIR] list\n"
    "       tvotecfg queue [-d DIR] show N\n"
    "       tvotecfg queue [-d DIR] remove N\n"
    "       tvotecfg queue [-d DIR] decide N\n"
    "Lists the new users waiting in TNUV.DAT of DIR (default: the current directory),\n"
    "shows entry N (numbered from 1, as the door's maintenance does) with its voters\n"
    "and comments, or removes entry N. Voters are named from USERS.DAT, found through\n"
    "RENEGADE.DAT's DataPath. Removal locks the queue as the door does, so a vote cast\n"
    "meanwhile on another node is kept; the BBS user files are not touched.\n"
    "decide finishes the decision a stopped door began on entry N where it stopped,\n"
    "or decides entry N when its votes stand at or past a threshold (no votes first,\n"
    "as the door decides): the user is deleted or validated in the BBS user files as\n"
    "the door does it, the decision is logged in TVOTE.LOG, and the entry leaves the\n"
    "queue. The user files are changed once, however often a decision is finished.\n"
    "Names and comments are shown with control characters as '?'.\n";

// Entry N (1-based) of the listing, or 0 when the word is not a whole number.
int ParseEntryNumber(const std::string& word) {
  // The whole word must be digits: "12x" stops early and "99999999999" overflows, and both give 0,
  // as does an empty word. "-3" does parse, so the caller has to refuse anything below 1.
  int number = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
  if (error != std::errc() || end != word.data() + word.size()) return 0;
  return number;
}

// A part-record after the whole ones (a write cut short), which no listing shows; in words.
std::optional<std::string> ShortLastRecord() {
  std::string path;
  if (ResolveDosPath(kQueueFileName, path) != kDosOk) return std::nullopt;
  const std::optional<std::string> bytes = ReadWholeFile(path);
  // A file of whole records, an empty one included, leaves no remainder and so has nothing to
  // report.
  if (!bytes || bytes->size() % kVoteRecordSize == 0) return std::nullopt;
  const std::size_t whole = bytes->size() / kVoteRecordSize;
  const std::string_view tail = std::string_view(*bytes).substr(whole * kVoteRecordSize);
  // The tail comes after the whole records, so with 4 of them it is judged as record 5.
  const QueueTail judged = JudgeQueueTail(
      std::span(reinterpret_cast<const uint8_t*>(tail.data()), tail.size()), whole + 1);
  // The shortfall is what the tail lacks of a full record: the record size less the tail's length.
  return "The last record of " + std::string(kQueueFileName) + ", " + judged.what + ", is " +
         std::to_string(kVoteRecordSize - tail.size()) +
         " bytes short, so it is not listed and the door does not see it ('tvotecfg check' "
         "says more, 'tvotecfg check --repair' mends it).";
}

// The short record is looked for first, so it is mentioned even when the list is empty: a file
// holding nothing but a part-record has no whole entries to show.
int ListQueue(const std::vector<VoteRecord>& queue) {
  const std::optional<std::string> shortRecord = ShortLastRecord();
  if (queue.empty()) {
    std::cout << "The queue is empty: nobody is waiting for a vote.\n";
    if (shortRecord) std::cout << *shortRecord << "\n";
    return kExitOk;
  }
  std::cout << "  N  User  Name                                 Yes   No  Abst  Voters  Comments\n";
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const VoteRecord& entry = queue[i];
    // A width applies only to the next item written, so the # and the number are joined first and
    // padded as one. Left and right alignment persist until changed, which is why each row
    // switches back to right for the number columns.
    std::cout << std::right << std::setw(3) << i + 1 << "  " << std::left << std::setw(5)
              << ("#" + std::to_string(entry.UserNumber)) << " " << std::setw(35)
              << ShowableText(entry.NewUserName.str()) << std::right << std::setw(5) << entry.YesVotes
              << std::setw(5) << entry.NoVotes << std::setw(6) << entry.AbstainVotes
              << std::setw(8) << entry.VoterCount << std::setw(10) << entry.CommentCount << "\n";
  }
  if (shortRecord) std::cout << *shortRecord << "\n";
  return kExitOk;
}

// Shows the entry as it was in the snapshot and reads the user base afresh for the names. A user
// base that cannot be read does not stop the listing; the numbers are shown without names.
int ShowEntry(const VoteRecord& entry, int n) {
  const UserBase users = LoadUserBase();
  std::cout << "Entry " << n << ": " << ShowableText(entry.NewUserName.str()) << "\n";
  const std::optional<std::string> recorded = UserName(users, entry.UserNumber);
  std::cout << "  user number  #" << entry.UserNumber;
  if (recorded) {
    std::cout << " (" << ShowableText(*recorded) << " in USERS.DAT)";
  } else if (!users.usersRead) {
    // Kept apart from the case below: an unread file says nothing about whether the user exists,
    // while a file that was read and lacks the record does.
    std::cout << " (USERS.DAT not read: " << users.usersUnread << ")";
  } else {
    std::cout << " (not in USERS.DAT, which holds " << users.users.size() << " records)";
  }
  std::cout << "\n  votes        " << entry.YesVotes << " yes, " << entry.NoVotes << " no, "
            << entry.AbstainVotes << " abstained; " << entry.VoterCount << " voters\n";
  std::cout << "  voters      ";
  if (entry.VoterCount == 0) std::cout << " none yet";
  for (int k = 0; k < entry.VoterCount; ++k) {
    // UserLabel falls back to the bare number, so a voter who is gone from USERS.DAT still appears
    // in the list.
    std::cout << (k > 0 ? ", " : " ") << UserLabel(users, entry.Voters[static_cast<std::size_t>(k)]);
  }
  std::cout << "\n  comments     " << entry.CommentCount << "\n";
  for (int k = 0; k < entry.CommentCount; ++k) {
    const auto at = static_cast<std::size_t>(k);
    std::cout << "    " << ShowableText(entry.CommentAuthors[at].str()) << ": "
              << ShowableText(entry.Comments[at].str()) << "\n";
  }
  return kExitOk;
}

int RemoveEntry(const std::vector<VoteRecord>& queue, int n) {
  // RunQueue has already checked that n lies between 1 and the queue's size, so entry 3 is element
  // 2 here.
  const VoteRecord& entry = queue[static_cast<std::size_t>(n - 1)];
  // The entry counts itself, so 1 means the user number is unique in the snapshot and can serve as
  // the key.
  const auto sameUser = std::ranges::count_if(
      queue, [&](const VoteRecord& other) { return other.UserNumber == entry.UserNumber; });
  RecordFile file;
  if (!OpenQueueFile(file)) return Failure("queue", "cannot open " + std::string(kQueueFileName) + " for writing");
  // By its key, wherever the entry now stands: another node may have moved it since the
  // listing. Only a user queued twice needs the position to tell the entries apart.
  bool removed = true;
  if (sameUser == 1) {
    removed = RemoveQueueUser(file, entry.UserNumber);
  } else {
    RemoveQueueEntry(file, static_cast<int16_t>(n - 1));
  }
  // Closed before the outcome is reported, so the early return below does not leave the queue file
  // open.
  CloseQueueFile(file);
  // Only removal by key can end up here: it finds nothing when the entry went away after the
  // snapshot was taken.
  if (!removed) {
    return Failure("queue", "entry " + std::to_string(n) + " (" + ShowableText(entry.NewUserName.str()) +
                                ") has left the queue meanwhile");
  }
  std::cout << "Removed entry " << n << ": " << ShowableText(entry.NewUserName.str()) << " (#"
            << entry.UserNumber << ")\n";
  return kExitOk;
}

// By the entry's key under the queue lock, as a vote is; the door's settings of TVOTE.DAT.
int DecideEntry(const VoteRecord& entry, int n) {
  // Built first because both the refusal and the success message name the entry by it.
  const std::string label = "entry " + std::to_string(n) + " (" + ShowableText(entry.NewUserName.str()) + ")";
  // The thresholds are needed before anything is decided, so an unreadable TVOTE.DAT ends the
  // command with the queue and the user files untouched.
  const ConfigFileRead read = ReadConfigFile();
  if (!read.config) {
    // The most specific reason comes first: a file that is too short, then one that was not found,
    // then whatever else kept it from being read.
    return Failure("queue", "cannot read the thresholds in " + std::string(kConfigFileName) + ": " +
                                (read.ShortFile()      ? "shorter than its record"
                                 : read.found != kDosOk ? "missing"
                                                        : read.unreadable));
  }
  std::string said;
  // On failure the text in said gives the reason, and on success it tells what was done, so both
  // messages below end with it.
  if (!FinishDecision(entry.UserNumber, *read.config, true, said)) {
    return Failure("queue", label + " is not decided: " + said);
  }
  std::cout << "Decided " << label << ": " << said << "\n";
  return kExitOk;
}

// Checks the words first, then the directory and the queue file, and only then the entry number
// against the queue. A mistyped command is thus refused before any file is looked at.
int RunQueue(const CommandArgs& parsed) {
  const std::vector<std::string>& words = parsed.words;
  if (words.empty()) return UsageError("queue", "say list, show N, remove N or decide N");
  const std::string& action = words[0];
  const bool wantsEntry = action == "show" || action == "remove" || action == "decide";
  if (action != "list" && !wantsEntry) return UsageError("queue", "unknown action '" + action + "'");
  // The count includes the action itself: "show 3" is two words and "list" is one.
  if (words.size() != (wantsEntry ? 2u : 1u)) {
    return UsageError("queue", wantsEntry ? action + " takes one entry number" : "list takes no arguments");
  }
  // For list the number stays 0 and is not used. For the other actions 0 stands for a word that is
  // not a number, and the next line refuses it together with negative numbers.
  const int n = wantsEntry ? ParseEntryNumber(words[1]) : 0;
  if (wantsEntry && n < 1) return UsageError("queue", "'" + words[1] + "' is not an entry number");

  // The files below are named without a directory, so this has to come before the first look at
  // any of them.
  if (!EnterDirectory("queue", parsed.dir)) return kExitFailure;
  if (!FileExists(kQueueFileName)) {
    return Failure("queue", std::string(kQueueFileName) +
                                " is missing: no new user has been queued yet (run 'tvotecfg init' to create it empty)");
  }
  if (!DoorFileReadable("queue", kQueueFileName)) return kExitFailure;
  // One snapshot serves the whole command: the number the sysop gave is checked against it and the
  // entry is taken from it. The live queue may change in the meantime, which removing and deciding
  // must allow for.
  const std::vector<VoteRecord> queue = ReadQueueSnapshot();
  if (action == "list") return ListQueue(queue);
  if (n > static_cast<int>(queue.size())) {
    return Failure("queue", "there is no entry " + std::to_string(n) + "; the queue holds " +
                                std::to_string(queue.size()));
  }
  // Gets the whole queue and not just the entry, because it has to see whether the same user is
  // queued twice.
  if (action == "remove") return RemoveEntry(queue, n);
  if (action == "decide") return DecideEntry(queue[static_cast<std::size_t>(n - 1)], n);
  return ShowEntry(queue[static_cast<std::size_t>(n - 1)], n);
}

}  // namespace

const Command kQueueCommand{"queue", "list, show, remove or decide queued new users", kHelp, true, RunQueue};
