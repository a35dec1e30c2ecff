/*
 * Inspects the files of a door directory and, as a separate step, mends those faults that need no
 * judgement of the sysop's. CheckDoorFiles gathers its results in one Findings list, where an
 * entry is a problem or a note and a problem may be marked mendable. RepairDoorFiles does not take
 * that list: it looks at the files afresh and returns a sentence for each thing done. Both find
 * files by DOS name through Find, which judges access as the door would. The repair steps have a
 * fixed order, since later ones read what earlier ones have written.
 */
#include "tools/tvotecfg/door_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "platform/files/dos_file.h"
#include "door/session/drop_forms.h"
#include "door/session/start_up.h"
#include "tools/tvotecfg/command_line.h"
#include "tools/tvotecfg/config_file.h"
#include "tools/tvotecfg/config_rules.h"
#include "tools/tvotecfg/decision_log_file.h"
#include "tools/tvotecfg/default_files.h"
#include "tools/tvotecfg/drop_file_check.h"
#include "tools/tvotecfg/host_files.h"
#include "tools/tvotecfg/init_command.h"
#include "tools/tvotecfg/queue_audit.h"
#include "tools/tvotecfg/pending_decision.h"
#include "tools/tvotecfg/user_base.h"
#include "util/showable_text.h"
#include "util/text_helpers.h"
#include "vote/vote_queue.h"
#include "vote/bbs_files.h"
#include "vote/prompt_codes.h"
#include "vote/prompts.h"
#include "vote/screens.h"
#include "vote/vote_config.h"
#include "vote/vote_record.h"
#include "vote/answers.h"

namespace {


// The result of one lookup, in one of three states: path empty when the file is missing, unusable
// set when it is there but cannot be read, and otherwise a file to work with. It is a snapshot, so
// code that needs the present size calls Find again.
struct HostFile {
  std::string path;  // "" when missing
  off_t size = 0;
  bool writable = false;
  std::string unusable;  // why it cannot be read as a file ("" when it can)
  int doorError = kDosAccessDenied;  // what the door ends with when `unusable`
};

HostFile Find(std::string_view dosName) {
  HostFile file;
  std::string host;
  struct stat info {};
  // Leaves the path empty, which the callers take as missing.
  if (ResolveDosPath(dosName, host) != kDosOk) return file;
  file.path = AbsolutePath(host);
  // errno is turned into a DOS error first, before the search for a reason makes calls that could
  // change it. Size and writable keep their defaults in this case.
  if (stat(host.c_str(), &info) != 0) {
    // There, but not to be followed to a file: a link loop or a link to nothing.
    file.doorError = DosErrorFromErrno(errno, false);
    file.unusable = UnfollowedLinkReason(host);
    return file;
  }
  file.size = info.st_size;
  file.unusable = UnreadableReason(host);
  // The door's own rule: a file without write bits is read-only, for root too.
  file.writable = !IsReadOnlyFile(host) && access(host.c_str(), W_OK) == 0;
  return file;
}

// Keeps the findings in the order they were made. A note is neither a problem nor mendable, so
// only Problem can mark something for the repair.
class Findings {
 public:
  void Problem(std::string text, bool mendable = false) {
    list_.push_back({std::move(text), mendable, true});
  }
  void Note(std::string text) { list_.push_back({std::move(text), false, false}); }
  // Moves the list out, so it is called once, when all checks are done.
  std::vector<CheckFinding> Take() { return std::move(list_); }

 private:
  std::vector<CheckFinding> list_;
};

// A file that is there but cannot be read as one (a directory, a FIFO, no read permission)
// fails the door as access denied; false then.
bool CheckReadable(const HostFile& file, std::string_view name, Findings& findings) {
  // A missing file passes too, since its unusable is empty; callers test the path first.
  if (file.unusable.empty()) return true;
  findings.Problem(std::string(name) + " (" + file.path + ") " + file.unusable +
                   ": the door cannot read it and ends with " +
                   std::string(DosErrorText(file.doorError)));
  return false;
}

// A file the door opens for reading and writing; false when it is missing or no file.
bool CheckReadWrite(const HostFile& file, std::string_view name, std::string_view whenMissing,
                    bool mendable, Findings& findings) {
  if (file.path.empty()) {
    findings.Problem(std::string(name) + " is missing: " + std::string(whenMissing), mendable);
    return false;
  }
  if (!CheckReadable(file, name, findings)) return false;
  // A read-only file is reported but still gives true, since its contents can be read and checked
  // further.
  if (!file.writable) {
    findings.Problem(std::string(name) +
                     " is read-only: the door opens it for reading and writing and fails "
                     "(make it writable: chmod u+w " + file.path + ")");
  }
  return true;
}

void CheckRecordSize(const HostFile& file, std::string_view name, std::size_t recordSize,
                     Findings& findings, bool mendable = false) {
  // An empty file passes, as 0 leaves no remainder.
  if (file.size % static_cast<off_t>(recordSize) == 0) return;
  findings.Problem(std::string(name) + " is " + std::to_string(file.size) +
                       " bytes, not a whole number of " + std::to_string(recordSize) +
                       "-byte records; the last " +
                       std::to_string(file.size % static_cast<off_t>(recordSize)) +
                       " bytes are not a record",
                   mendable);
}

// Gives the configuration to the checks that depend on it. Without one they still run, but cannot
// take the sysop's settings into account. A doubtful value is reported and the configuration is
// returned all the same.
std::optional<VoteConfig> CheckConfig(Findings& findings) {
  const HostFile file = Find(kConfigFileName);
  if (!CheckReadWrite(file, kConfigFileName, "the door says \"Error: TVOTE.DAT not found.\"", true,
                      findings)) {
    return std::nullopt;
  }
  const ConfigFileRead read = ReadConfigFile();
  if (read.ShortFile()) {
    findings.Problem(std::string(kConfigFileName) + " is " + std::to_string(read.size) +
                     " bytes, shorter than its " + std::to_string(kVoteConfigSize) +
                     "-byte record; the door stops with a read error");
  }
  if (!read.config) return std::nullopt;
  const VoteConfig& config = *read.config;
  if (!ProfileLetterValid(config)) {
    // isprint and islower are undefined for negative values, which a plain char above 127 can
    // have, so the letter is made unsigned first. Only a lower-case letter is marked mendable: the
    // repair can raise b to B, while a digit does not tell which profile was meant.
    const unsigned char letter = static_cast<unsigned char>(config.ProfileLetter);
    findings.Problem("profile-letter is " +
                         (std::isprint(letter) ? "'" + std::string(1, config.ProfileLetter) + "'"
                                               : "byte " + std::to_string(letter)) +
                         ", not a letter A to Z (tvotecfg set profile-letter=B)",
                     std::islower(letter) != 0);
  }
  for (SettingProblem& problem : SettingProblems(config)) findings.Problem(std::move(problem.text));
  if (config.ValidationNote.size() > kValidationNoteUsed) {
    findings.Note("validation-note is " + std::to_string(config.ValidationNote.size()) +
                  " characters; only the first 35 reach the user record");
  }
  return config;
}

// The lines of TSTRING.TXT as the door reads them, or nothing when it cannot be opened.
std::optional<std::vector<std::string>> ReadPromptLines(const HostFile& file) {
  TextFile text;
  if (OpenTextFile(text, file.path) != kDosOk) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (ReadTextLine(text, line)) lines.push_back(line);
  CloseTextFile(text);
  return lines;
}

// The two entry lines take only their own pair of codes, so NH is known in most lines but reported
// in the line for a queue entry, just as NL is reported outside it.
bool CodeKnownInLine(int n, std::string_view code) {
  static const std::set<std::string_view> kRecordCodes{"NH", "NY", "NN", "NM", "NA",
                                                       "NC", "NU", "CR", "PS"};
  if (n == kBallotEntryLine) return code == "NL" || code == "NI";
  if (n == kCommentEntryLine) return code == "CH" || code == "CS";
  return kRecordCodes.contains(code);
}

// Wants two digits with a value from 1 to 15: "07" gives 0 * 10 + 7 = 7 and passes, "00" and "16"
// do not. A bar at the end of a line leaves fewer than two characters and fails as well.
bool IsColourCode(std::string_view digits) {
  if (digits.size() != 2 || !std::isdigit(static_cast<unsigned char>(digits[0])) ||
      !std::isdigit(static_cast<unsigned char>(digits[1]))) {
    return false;
  }
  const int colour = (digits[0] - '0') * 10 + (digits[1] - '0');
  return colour >= 1 && colour <= 15;
}

// Codes that the door silently drops, so the sysop's text would not read as meant.
void CheckPromptCodes(int n, const std::string& line, Findings& findings) {
  const std::string where = std::string(kPromptFileName) + " line " + std::to_string(n);
  for (std::size_t at = line.find(kCodeMark); at != std::string::npos; at = line.find(kCodeMark, at + 1)) {
    // At the end of a line this gives one character or none, which matches no known code and is
    // reported like any other. The search goes on one place after the mark, so a mark directly
    // behind another is looked at too.
    const std::string code = line.substr(at + 1, 2);
    if (!CodeKnownInLine(n, code)) {
      findings.Problem(where + ": the code Ctrl-K \"" + code + "\" means nothing there and is removed");
    }
  }
  for (std::size_t at = line.find(kColourMark); at != std::string::npos;
       at = line.find(kColourMark, at + 1)) {
    if (!IsColourCode(std::string_view(line).substr(at + 1, 2))) {
      // Columns count from 1 and include the codes themselves, as an editor would show the raw
      // line.
      findings.Problem(where + ": the bar at column " + std::to_string(at + 1) +
                       " is no colour code |01 to |15; the door removes it with the two characters after it");
    }
  }
}

void CheckPrompts(Findings& findings) {
  const HostFile file = Find(kPromptFileName);
  if (file.path.empty()) {
    findings.Problem(std::string(kPromptFileName) + " is missing: the door says \"String Data file not Found\"",
                     true);
    return;
  }
  if (!CheckReadable(file, kPromptFileName, findings)) return;
  const std::optional<std::vector<std::string>> read = ReadPromptLines(file);
  // -1 stands for a file that could not be opened, as distinct from 0 for an empty one, which the
  // repair can fill up. The loop below does nothing for either, and it leaves out lines past the
  // 21st, which the door does not read.
  const int lines = read ? static_cast<int>(read->size()) : -1;
  for (int n = 1; n <= std::min(lines, kPromptLineCount); ++n) {
    CheckPromptCodes(n, (*read)[static_cast<std::size_t>(n - 1)], findings);
  }
  if (lines < 0) {
    findings.Problem(std::string(kPromptFileName) + " cannot be read");
  } else if (lines < kPromptLineCount) {
    findings.Problem(std::string(kPromptFileName) + " has " + std::to_string(lines) +
                         " lines; the door needs 21 and shows nothing for lines " +
                         std::to_string(lines + 1) + " to 21",
                     true);
  } else if (lines > kPromptLineCount) {
    findings.Problem(std::string(kPromptFileName) + " has " + std::to_string(lines) +
                     " lines; the door reads 21 and ignores the rest");
  }
}

void CheckScreens(Findings& findings) {
  for (const std::string_view screen : kFixedScreens) {
    const HostFile file = Find(screen);
    if (file.path.empty()) {
      const std::string card =
          screen == kVoteCardScreen ? " (the vote card: \"" + std::string(screen) + " Missing\")" : "";
      findings.Problem(std::string(screen) + " is missing: callers see \"ShowFile Error: missing file\"" + card,
                       true);
    } else {
      CheckReadable(file, screen, findings);
    }
  }
  const std::string firstWelcome = WelcomeScreenName(1);
  if (Find(firstWelcome).path.empty()) {
    // Only a note, because a door without welcome screens still works; the fixed screens above
    // count as problems.
    findings.Note("there is no " + firstWelcome + ", so no welcome screen is shown");
    return;
  }
  // Welcome screens are shown only when they open for writing, up to the first absent one.
  for (int n = 1; n <= kWelcomeScreenLimit; ++n) {
    const std::string name = WelcomeScreenName(n);
    const HostFile file = Find(name);
    // With screens 1, 2 and 4 present the loop ends at 3 and does not look at 4, which the door
    // would not show either. A missing number ends it silently, an unreadable screen with a
    // finding.
    if (file.path.empty() || !CheckReadable(file, name, findings)) break;
    if (!file.writable) {
      findings.Problem(name + " is read-only, so the door treats it as absent and shows no welcome "
                       "screen from it on (chmod u+w " + file.path + ")");
      break;
    }
  }
}

// Cuts the file into whole records and leaves a remainder out: 13500 bytes give two records of
// 6708 and 84 bytes over, which are for CheckQueueTail to judge. A file that cannot be read gives
// an empty list, the same as an empty queue.
std::vector<RecordBytes> ReadWholeRecords(const std::string& path) {
  std::vector<RecordBytes> records;
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return records;
  for (std::size_t at = 0; at + kVoteRecordSize <= bytes->size(); at += kVoteRecordSize) {
    records.emplace_back(bytes->begin() + static_cast<std::ptrdiff_t>(at),
                         bytes->begin() + static_cast<std::ptrdiff_t>(at + kVoteRecordSize));
  }
  return records;
}

void CheckUserFiles(const UserBase& users, const std::optional<VoteConfig>& config,
                    int highestQueuedUser, Findings& findings) {
  const HostFile bbs = Find(kBbsConfigFileName);
  // Calls CheckReadWrite only for a file that is there, readable and read-only, so nothing but the
  // read-only finding can come of it and the text for a missing file may stay empty.
  if (!bbs.path.empty() && bbs.unusable.empty() && !bbs.writable) {
    CheckReadWrite(bbs, kBbsConfigFileName, "", false, findings);
  }
  for (const std::string& problem : users.problems) {
    // The problems arrive as plain text, so those about the answers are told by their wording:
    // they name the file or begin with "AnswerPath". A change to these texts has to keep that.
    const bool isAnswers = problem.find(kAnswerFileName) != std::string::npos ||
                           problem.starts_with("AnswerPath");
    // With answers switched off the fault has no effect and becomes a note. When the configuration
    // could not be read it stays a problem.
    if (isAnswers && config && !config->AllowAnswers) {
      findings.Note(problem + " (allow-answers is off, so the door does not look for it)");
    } else {
      findings.Problem(problem + (isAnswers ? "; voters see \"Error: Questionare file not found\"" : ""));
    }
  }
  if (users.config) {
    const std::string& dataPath = users.config->DataPath.str();
    // Without the backslash "DATA" and "USERS.DAT" would join to "DATAUSERS.DAT".
    if (!dataPath.empty() && dataPath.back() != '\\' && dataPath.back() != '/') {
      findings.Problem("RENEGADE.DAT's DataPath \"" + dataPath +
                       "\" does not end with a backslash; the door puts the file name right after it");
    }
  }
  if (!users.usersPath.empty() && users.usersRead) {
    const HostFile usersFile = Find(users.usersPath);
    CheckReadWrite(usersFile, kUsersFileName, "", false, findings);
    CheckRecordSize(usersFile, kUsersFileName, kBbsUserSize, findings);
  }
  if (!users.answersPath.empty() && config && config->AllowAnswers) {
    const HostFile answers = Find(users.answersPath);
    if (!answers.path.empty()) CheckReadable(answers, kAnswerFileName, findings);
  }
  if (!users.indexPath.empty() && users.indexRead) {
    const HostFile index = Find(users.indexPath);
    if (!index.path.empty()) {
      CheckReadWrite(index, kIndexFileName, "", false, findings);
      CheckRecordSize(index, kIndexFileName, kUserIndexSize, findings);
      // The index has to reach the two records of the highest queued user. With an empty queue
      // that number is 0 and the length is not judged.
      const off_t needed = static_cast<off_t>(kUserIndexSize) * IndexRecordsFor(highestQueuedUser);
      if (highestQueuedUser > 0 && index.size < needed) {
        findings.Problem("USERS.IDX has no index records for queued user #" +
                         std::to_string(highestQueuedUser) + "; deleting that user would fail");
      }
    }
  }
}

// The part-record at the end of the queue, and what --repair does with it.
void CheckQueueTail(const HostFile& queue, std::size_t wholeRecords, Findings& findings) {
  const auto recordSize = static_cast<off_t>(kVoteRecordSize);
  const off_t tailSize = queue.size % recordSize;
  if (tailSize == 0) return;
  const std::optional<std::string> bytes = ReadWholeFile(queue.path);
  // The file is read again after Find took its size. If it has become shorter since, the tail
  // worked out from that size no longer exists, so nothing is said about it.
  if (!bytes || bytes->size() < static_cast<std::size_t>(queue.size)) return;
  const std::string_view tail = std::string_view(*bytes).substr(wholeRecords * kVoteRecordSize);
  // Records are counted from 1 in messages, so the part-record after the whole ones has the number
  // wholeRecords + 1.
  const QueueTail judged = JudgeQueueTail(
      std::span(reinterpret_cast<const uint8_t*>(tail.data()), tail.size()), wholeRecords + 1);
  const std::string size = std::string(kQueueFileName) + " is " + std::to_string(queue.size) +
                           " bytes, not a whole number of 6708-byte records: ";
  // A tail is either filled up with zero bytes or cut off. For 13400 bytes it is 13400 - 6708 =
  // 6692 bytes long and lacks 16, which is what the first message would name.
  if (judged.pad) {
    findings.Problem(size + "its last record, " + judged.what + ", is " +
                         std::to_string(recordSize - tailSize) +
                         " bytes short though its counts and voters are whole; the door does "
                         "not see it until zero bytes make it whole",
                     true);
  } else {
    findings.Problem(size + "the last " + std::to_string(tailSize) + " bytes, " + judged.what +
                         ", end before its votes do and are no record",
                     true);
  }
}

void CheckDropFileText(const HostFile& file, std::string_view name, Findings& findings) {
  if (!CheckReadable(file, name, findings)) return;
  for (CheckFinding& found : DropFileFindings(file.path)) {
    // Carries over only the text and the kind, so no drop file finding is marked mendable here.
    found.problem ? findings.Problem(std::move(found.text)) : findings.Note(std::move(found.text));
  }
}

// Where the door finds its drop file for a call: its own lookup of DOOR_DROPFILE.
void CheckDropFile(Findings& findings) {
  const char* given = std::getenv("DOOR_DROPFILE");
  // getenv gives a null pointer for an unset variable, from which no string may be made; empty
  // stands for unset from here on.
  const std::string named = given == nullptr ? "" : given;
  const std::string dropFile = DropFileName(named);
  const HostFile file = Find(dropFile);
  if (file.path.empty()) {
    // Words the place in three ways: the door directory when the variable is unset, the value
    // itself when DropFileName returned it unchanged as a file, and otherwise a directory in which
    // the default name was looked for.
    const std::string dorinfo(DropFormName(DropForm::Dorinfo));
    const std::string where = named.empty() ? dorinfo + " in the door directory"
                              : dropFile == named ? named
                                                  : dorinfo + " in " + named;
    findings.Note("there is no " + where +
                  ": that is normal between calls, since the BBS writes one for each call "
                  "(or DOOR_DROPFILE names a node's own)");
    return;
  }
  CheckDropFileText(file, LastPathPart(dropFile), findings);
}

// Names the door directory holds in two spellings: only one of them is the file the door
// opens, and the other is easily taken for it.
void CheckCaseTwins(Findings& findings) {
  // Names that differ only in case fall under one upper-case key, so a group of two or more is a
  // set of twins.
  std::map<std::string, std::vector<std::string>> byUpper;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    const std::string name = entry.path().filename().string();
    byUpper[UpperText(name)].push_back(name);
  }
  for (auto& [upper, names] : byUpper) {
    if (names.size() < 2) continue;
    // A directory lists its names in no fixed order; sorting makes the message the same at each
    // run.
    std::ranges::sort(names);
    std::string list;
    for (std::size_t k = 0; k < names.size(); ++k) {
      // Three names come out as "A, B and C": nothing before the first, a comma in between and
      // "and" before the last.
      list += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    }
    // The door's choice is certain only when one of the names is all upper case.
    const bool upperThere = std::ranges::find(names, upper) != names.end();
    findings.Note("warning: " + ShowableText(list) + " differ only in letter case; " +
                  (upperThere ? "the door opens " + upper + ", so the other is stale"
                              : "which one the door opens is left to chance") +
                  " (remove or rename the one the BBS does not write)");
  }
}

}  // namespace

// Runs the checks in the order in which their findings are to be listed. The configuration comes
// first because the checks of the user files and the queue need it.
std::vector<CheckFinding> CheckDoorFiles() {
  Findings findings;
  const std::optional<VoteConfig> config = CheckConfig(findings);
  CheckPrompts(findings);
  CheckScreens(findings);
  CheckDropFile(findings);
  CheckCaseTwins(findings);

  const HostFile queue = Find(kQueueFileName);
  // Stays empty when the queue is missing or unreadable, so the checks below still run and find
  // nobody queued.
  std::vector<RecordBytes> records;
  if (CheckReadWrite(queue, kQueueFileName,
                     "voters see the \"nobody waiting\" line and the sysop's * run says \"Tavik "
                     "Vote data file not found\"",
                     true, findings)) {
    records = ReadWholeRecords(queue.path);
    CheckQueueTail(queue, records.size(), findings);
  }
  const UserBase users = LoadUserBase();
  int highestQueuedUser = 0;
  for (const RecordBytes& record : records) {
    // Stays 0 for an empty queue, which CheckUserFiles takes as having no user to look up in the
    // index.
    highestQueuedUser = std::max<int>(highestQueuedUser, DecodeVoteRecord(record).UserNumber);
  }
  CheckUserFiles(users, config, highestQueuedUser, findings);
  for (QueueFinding& finding : AuditQueue(records, config, users)) {
    findings.Problem(std::move(finding.text), finding.mendable);
  }
  for (std::string& problem : DecisionLogProblems()) findings.Problem(std::move(problem));
  return findings.Take();
}

namespace {

// Reads the prompts as lines only to count them and then adds to the raw bytes, so the sysop's own
// lines stay as they were.
void CompletePrompts(std::vector<std::string>& done) {
  const HostFile file = Find(kPromptFileName);
  const std::optional<std::vector<std::string>> read =
      file.path.empty() || !file.unusable.empty() ? std::nullopt : ReadPromptLines(file);
  const int lines = read ? static_cast<int>(read->size()) : -1;
  // An empty file, with 0 lines, goes on and gets all 21 defaults. A file that cannot be read or
  // has enough lines is left alone.
  if (lines < 0 || lines >= kPromptLineCount) return;
  std::string text = ReadWholeFile(file.path).value_or("");
  // Text after a Ctrl-Z is never read, so the lines must come before it.
  text = text.substr(0, text.find('\x1a'));
  // Without this the first added line would run on behind a last line that has no line end.
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
  const std::vector<std::string> defaults = DefaultPromptLines();
  // n counts from 0 while prompts count from 1: a file of 18 lines starts with defaults[18], which
  // is prompt 19.
  for (int n = lines; n < kPromptLineCount; ++n) text += defaults[static_cast<std::size_t>(n)] + "\r\n";
  if (WriteWholeFile(file.path, text)) {
    done.push_back(std::string(kPromptFileName) + ": the default lines " + std::to_string(lines + 1) +
                   " to 21 added");
  }
}

void UpperCaseProfileLetter(std::vector<std::string>& done) {
  if (!Find(kConfigFileName).unusable.empty()) return;
  RecordFile file;
  VoteConfigRecord read = ReadVoteConfigRecord(file);
  if (!read.Read()) return;
  // A view of the bytes just read, so PutField changes the letter alone and the rest of the record
  // is written back as it was, without being decoded and encoded.
  std::span<uint8_t> record(read.bytes);
  const char letter = GetField(record, VoteConfigField::kProfileLetter);
  if (!std::islower(static_cast<unsigned char>(letter))) return;
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  PutField(record, VoteConfigField::kProfileLetter, upper);
  WriteRecord(file, 0, record);
  done.push_back("profile-letter set to " + std::string(1, upper));
}

// The bytes a repair cuts off the queue, kept in a new file beside it (TNUV.CUT, else TNUV1.CUT,
// TNUV2.CUT, ...: an earlier one is never written over). Its host path, or "" with `why`.
std::string KeepCutBytes(const RecordBytes& cut, std::string& why) {
  constexpr int kMaxCutFiles = 999;
  for (int n = 0; n <= kMaxCutFiles; ++n) {
    const std::string name = "TNUV" + (n == 0 ? std::string() : std::to_string(n)) + ".CUT";
    std::string host;
    // Goes on only with a name that is not there yet; any other answer, an error included, moves
    // on to the next number.
    if (ResolveDosPath(name, host) != kDosFileNotFound) continue;
    if (CreateNewFile(host, std::string_view(reinterpret_cast<const char*>(cut.data()), cut.size()))) {
      return AbsolutePath(host);
    }
    // EEXIST means that the name was taken between the lookup and the creation, so the next number
    // is tried. Another error ends the search, with errno still telling why.
    if (errno != EEXIST) {
      why = "cannot write " + AbsolutePath(host) + ": " + std::strerror(errno);
      return "";
    }
  }
  why = "TNUV.CUT to TNUV" + std::to_string(kMaxCutFiles) + ".CUT are all taken";
  return "";
}

// Under the lock the door takes for every change of the queue, so no vote is lost meanwhile.
void MendQueueFile(std::vector<std::string>& done) {
  if (!Find(kQueueFileName).unusable.empty()) return;
  RecordFile file;
  if (OpenRecordFile(file, kQueueFileName, kVoteRecordSize) != kDosOk) return;
  // Taken before anything is counted or read, so the plan is made from the same records it is
  // applied to. The pointless alternative, reading first, would let a vote arrive in between.
  RecordFileLock lock(file, nullptr);
  const int32_t count = RecordCount(file);
  std::vector<RecordBytes> records(static_cast<std::size_t>(count), RecordBytes(kVoteRecordSize));
  for (int32_t i = 0; i < count; ++i) ReadRecord(file, i, records[static_cast<std::size_t>(i)]);
  const off_t whole = static_cast<off_t>(count) * static_cast<off_t>(kVoteRecordSize);
  // The size is looked up again under the lock; what lies past the whole records is the tail. The
  // lower bound of 0 keeps a negative length from becoming a huge one.
  RecordBytes tail(static_cast<std::size_t>(std::max<off_t>(0, Find(kQueueFileName).size - whole)));
  // Index count is one past the last whole record, and the buffer is only as long as the tail.
  if (!tail.empty()) ReadRecord(file, count, tail);
  const QueueRepair plan = PlanQueueRepair(records, tail, RepairScope::Everything);
  if (plan.Done.empty()) return;
  std::string kept, why;
  // The bytes to be cut are stored before the queue is touched. An empty path means that they
  // could not be, and then no part of the plan is applied, not even steps that cut nothing.
  if (!plan.Cut.empty() && (kept = KeepCutBytes(plan.Cut, why)).empty()) {
    Failure("check", std::string(kQueueFileName) + " left as it was: the bytes a repair would "
                     "cut off cannot be kept (" + why + ")");
    return;
  }
  ApplyQueueRepair(file, records, plan);
  done.insert(done.end(), plan.Done.begin(), plan.Done.end());
  if (!kept.empty()) {
    done.push_back(std::string(kQueueFileName) + ": the " + std::to_string(plan.Cut.size()) +
                   " bytes cut off are kept in " + kept);
  }
}

// Decisions a door began and did not see through, finished where it stopped. Entries that
// merely stand at or past a threshold are the sysop's to decide (check names the command).
void FinishBegunDecisions(std::vector<std::string>& done) {
  const HostFile queue = Find(kQueueFileName);
  if (!queue.unusable.empty() || !queue.writable) return;
  const std::optional<VoteConfig> read = ReadConfigFile().config;
  if (!read) return;
  const VoteConfig& config = *read;
  const UserBase users = LoadUserBase();
  // Works on a copy of the records and names each decision by user number, so it does not depend
  // on an entry keeping its place while others are finished.
  for (const RecordBytes& record : ReadWholeRecords(queue.path)) {
    const PendingDecision pending = FindPendingDecision(record, config, users);
    // Leaves out entries on which no decision was begun, and those where something stands in the
    // way.
    if (!pending.begun || !pending.blocker.empty()) continue;
    const VoteRecord entry = DecodeVoteRecord(record);
    std::string said;
    if (FinishDecision(entry.UserNumber, config, false, said)) {
      done.push_back("the " + DecisionName(pending.kind) + " of " + ShowableText(entry.NewUserName.str()) +
                     " (user #" + std::to_string(entry.UserNumber) + ") finished: " + said);
    }
  }
}

}  // namespace

// Missing files are written first, so the steps after it find a prompt file and a configuration.
// The profile letter and the queue are mended before decisions are finished, because that step
// reads both from disk again: it needs a valid letter, and it sees a last entry only once its
// record is whole.
std::vector<std::string> RepairDoorFiles(std::string_view command) {
  std::vector<std::string> done;
  for (const std::string& path : WriteDoorFiles(command, false).written) {
    done.push_back(path + " was missing and has been written");
  }
  CompletePrompts(done);
  UpperCaseProfileLetter(done);
  MendQueueFile(done);
  FinishBegunDecisions(done);
  return done;
}
