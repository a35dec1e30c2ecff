// show and set: the settings of TVOTE.DAT by name.

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/files/dos_file.h"
#include "tools/tvotecfg/command_line.h"
#include "tools/tvotecfg/config_file.h"
#include "tools/tvotecfg/config_rules.h"
#include "tools/tvotecfg/host_files.h"
#include "tools/tvotecfg/pending_decision.h"
#include "vote/decision_mark.h"
#include "vote/queue_repair.h"
#include "vote/vote_config.h"
#include "vote/vote_queue.h"

namespace {


using FieldMember = std::variant<int16_t VoteConfig::*, bool VoteConfig::*,
                                 LimitedText<255> VoteConfig::*, char VoteConfig::*>;

// Ties a setting's name to both its places: the bytes in the file and the member of the decoded
// VoteConfig. The type held in `member` also decides how a value is parsed and printed, so no
// separate type tag is needed.
struct ConfigField {
  std::string_view name;
  FieldSpec stored;  // where TVOTE.DAT holds it
  FieldMember member;
  std::string_view meaning;
};

namespace F = VoteConfigField;

// The one table behind both commands; its order is the order in which show lists the settings when
// none is named. A new setting of one of the four member types needs only a row here to be shown
// and set.
const std::array kFields{
    ConfigField{"new-user-level", F::kNewUserLevel, &VoteConfig::NewUserLevel,
                "callers at or below this level are new users"},
    ConfigField{"yes-votes", F::kYesVotesNeeded, &VoteConfig::YesVotesNeeded,
                "yes votes that validate a new user"},
    ConfigField{"no-votes", F::kNoVotesNeeded, &VoteConfig::NoVotesNeeded,
                "no votes that delete a new user"},
    ConfigField{"sysop-level", F::kSysopLevel, &VoteConfig::SysopLevel,
                "callers at or above this level may maintain the queue"},
    ConfigField{"allow-answers", F::kAllowAnswers, &VoteConfig::AllowAnswers,
                "voters may read the questionnaire answers"},
    ConfigField{"allow-comments", F::kAllowComments, &VoteConfig::AllowComments,
                "voters may read and leave comments"},
    ConfigField{"validation-note", F::kValidationNote, &VoteConfig::ValidationNote,
                "note written into a validated user's record"},
    ConfigField{"profile-letter", F::kProfileLetter, &VoteConfig::ProfileLetter,
                "BBS validation profile applied at validation (A-Z)"},
};

// Joins several lambdas into one visitor, so std::visit picks the one whose parameter is the
// member pointer held. A member type added to FieldMember without a lambda in each visitor does
// not compile.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

constexpr char kShowHelp[] =
    "Usage: tvotecfg show [-d DIR] [NAME...]\n"
    "Shows the settings in TVOTE.DAT of DIR (default: the current directory),\n"
    "all of them or the ones named.\n";

constexpr char kSetHelp[] =
    "Usage: tvotecfg set [-d DIR] [--force] NAME=VALUE...\n"
    "Changes settings in TVOTE.DAT of DIR (default: the current directory). Every\n"
    "other byte of the file is kept. Nothing is written unless every value is valid.\n"
    "A value that 'tvotecfg check' would report as a problem (a threshold of 0 or\n"
    "above 50, a negative level, a sysop level not above the new-user level) is\n"
    "refused with the reason, unless --force is given. Thresholds that put queue\n"
    "entries at or past them are set with a warning naming each entry, which no vote\n"
    "decides now ('tvotecfg queue decide N' does).\n"
    "Names and values:\n"
    "  new-user-level, yes-votes, no-votes, sysop-level   -32768 to 32767\n"
    "  allow-answers, allow-comments                      on or off\n"
    "  validation-note                                    at most 35 characters\n"
    "  profile-letter                                     a letter A to Z\n";

// The match is exact, letter case included. The pointer leads into the static table, so it stays
// valid for the whole run, and two lookups of one name give equal pointers, which RunSet uses to
// spot repeats.
const ConfigField* FindField(std::string_view name) {
  for (const ConfigField& field : kFields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

std::string ValueText(const VoteConfig& config, const ConfigField& field) {
  return std::visit(
      Overloaded{
          [&](int16_t VoteConfig::*m) { return std::to_string(config.*m); },
          [&](bool VoteConfig::*m) { return std::string(config.*m ? "on" : "off"); },
          [&](LimitedText<255> VoteConfig::*m) { return "\"" + (config.*m).str() + "\""; },
          [&](char VoteConfig::*m) {
            // std::isprint is defined only for unsigned char values and EOF, so a byte above 127
            // must not reach it as a negative char. An unprintable byte is shown by number: a
            // stored 0 gives "byte 0 (not a letter)".
            const unsigned char c = static_cast<unsigned char>(config.*m);
            if (std::isprint(c)) return std::string(1, config.*m);
            return "byte " + std::to_string(c) + " (not a letter)";
          },
      },
      field.member);
}

std::optional<bool> ParseSwitch(std::string_view value) {
  std::string lower(value);
  // Lower-casing first lets "ON" or "Yes" match the lists below. A word in neither list, the empty
  // one included, gives no value rather than counting as off.
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (std::string_view on : {"on", "yes", "true", "1"}) {
    if (lower == on) return true;
  }
  for (std::string_view off : {"off", "no", "false", "0"}) {
    if (lower == off) return false;
  }
  return std::nullopt;
}

// Stores the value; the error in words when it is not acceptable.
std::optional<std::string> AssignValue(VoteConfig& config, const ConfigField& field,
                                       std::string_view value) {
  // Each lambda tests the value in full before it stores it, so a refused value leaves `config` as
  // it was. The returned words follow the setting's name in the message, which is why they begin
  // with "must".
  return std::visit(
      Overloaded{
          [&](int16_t VoteConfig::*m) -> std::optional<std::string> {
            // Parsing into an int rather than an int16_t lets 40000 be read as a number and then
            // fail the range test, instead of being cut down to 16 bits.
            int number = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(),
                                                      number);
            // The end test refuses trailing text: "12x" parses as 12 but stops before the x. An
            // empty value, a leading plus sign or a leading blank already fails in from_chars.
            if (error != std::errc() || end != value.data() + value.size() || number < INT16_MIN ||
                number > INT16_MAX) {
              return "must be a whole number from -32768 to 32767";
            }
            config.*m = static_cast<int16_t>(number);
            return std::nullopt;
          },
          [&](bool VoteConfig::*m) -> std::optional<std::string> {
            const std::optional<bool> on = ParseSwitch(value);
            if (!on) return "must be on or off";
            config.*m = *on;
            return std::nullopt;
          },
          [&](LimitedText<255> VoteConfig::*m) -> std::optional<std::string> {
            // The member could hold 255 characters, but the limit is the shorter length the BBS
            // keeps, so a long note is refused here instead of being cut later.
            if (value.size() > kValidationNoteUsed) {
              return "must be at most " + std::to_string(kValidationNoteUsed) +
                     " characters (the BBS keeps no more)";
            }
            // Taking the byte as unsigned lets characters from 128 up pass, such as CP437 letters;
            // as negative chars they would count as below 32.
            if (std::ranges::any_of(value, [](unsigned char c) { return c < 32 || c == 127; })) {
              return "must not hold control characters";
            }
            config.*m = value;
            return std::nullopt;
          },
          [&](char VoteConfig::*m) -> std::optional<std::string> {
            if (value.size() != 1 || !std::isalpha(static_cast<unsigned char>(value[0]))) {
              return "must be one letter from A to Z";
            }
            // Stored in upper case, so "b" and "B" set the same profile.
            config.*m = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
            return std::nullopt;
          },
      },
      field.member);
}

// The words for a TVOTE.DAT shorter than its record.
std::string ShortConfigText() {
  return std::string(kConfigFileName) + " is shorter than its " + std::to_string(kVoteConfigSize) +
         "-byte record";
}

// TVOTE.DAT's first record, opened for the write that follows, or a message why it cannot be had.
std::optional<std::vector<uint8_t>> ReadConfigForSet(RecordFile& file) {
  const std::string_view command = "set";
  // Comes before the open because opening a FIFO could wait. A missing file passes this test and
  // is reported by the open below, with the hint to run init.
  if (!DoorFileReadable(command, kConfigFileName)) return std::nullopt;
  const VoteConfigRecord read = ReadVoteConfigRecord(file);
  const int opened = read.opened.dosError;
  if (opened != kDosOk) {
    Failure(command, "cannot open " + std::string(kConfigFileName) + ": " +
                         std::string(DosErrorText(opened)) +
                         (opened == kDosFileNotFound ? " (run 'tvotecfg init' to create it)" : ""));
    return std::nullopt;
  }
  if (read.shortFile) {
    Failure(command, ShortConfigText());
    return std::nullopt;
  }
  return std::vector<uint8_t>(read.bytes.begin(), read.bytes.end());
}

// Read-only, so that a write-protected TVOTE.DAT can still be looked at.
std::optional<VoteConfig> ReadConfigForShow() {
  const ConfigFileRead read = ReadConfigFile();
  // Asked first because a short file also leaves `config` empty and would otherwise be reported as
  // unreadable with no reason. In the other branch, `found` tells a file that is there but
  // unreadable from a name that did not resolve.
  if (read.ShortFile()) {
    Failure("show", ShortConfigText());
  } else if (!read.config) {
    Failure("show", "cannot read " + std::string(kConfigFileName) +
                        (read.found == kDosOk ? " (" + AbsolutePath(read.path) + "): " + read.unreadable
                                              : ": " + std::string(DosErrorText(read.found)) +
                                                    " (run 'tvotecfg init' to create it)"));
  }
  return read.config;
}

// True (and each reason said) when a changed setting takes part in a problem check reports;
// a problem among settings left alone is not this command's to refuse.
bool RefusedSettings(const VoteConfig& config, const std::vector<const ConfigField*>& changed) {
  bool refused = false;
  for (const SettingProblem& problem : SettingProblems(config)) {
    // A problem counts when it names at least one changed setting. With sysop-level stored as 255,
    // new-user-level=300 is refused, as that problem names both levels; a stored yes-votes of 0
    // does not stop the same command from setting new-user-level to 20.
    const bool named = std::ranges::any_of(changed, [&](const ConfigField* field) {
      return std::ranges::find(problem.names, field->name) != problem.names.end();
    });
    if (!named) continue;
    Failure("set", "refused: " + problem.text);
    refused = true;
  }
  if (refused) std::cerr << "Nothing was written; --force sets it anyway.\n";
  return refused;
}

// Entries that the new thresholds put at or past one: no vote decides them now (the door
// decides when a vote brings a count to its threshold), so the sysop is told which they are.
void WarnOfEntriesAtThresholds(const VoteConfig& before, const VoteConfig& after) {
  std::string path;
  // The warning is an extra: a queue that is missing or cannot be read gives none, and the command
  // still succeeds.
  if (ResolveDosPath(kQueueFileName, path) != kDosOk) return;
  const std::optional<std::string> queue = ReadWholeFile(path);
  if (!queue) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(queue->data());
  // Only whole records are decoded; bytes after the last whole one are passed over, so the span
  // below never runs past the data.
  for (std::size_t i = 0; (i + 1) * kVoteRecordSize <= queue->size(); ++i) {
    const std::span record(bytes + i * kVoteRecordSize, kVoteRecordSize);
    const VoteRecord entry = DecodeVoteRecord(record);
    const auto atOrPast = [&](const VoteConfig& config) {
      return DecideOnCounts(entry, config, ThresholdReach::AtOrPast) != VoteDecision::None;
    };
    // Only entries this change brought to a threshold are named. With 5 yes votes and too few no
    // votes, lowering yes-votes from 6 to 5 gives a warning, while lowering it from 5 to 4 gives
    // none, as the entry was there before. An entry that carries a decision mark is passed over.
    if (ReadDecisionMark(record) || !atOrPast(after) || atOrPast(before)) {
      continue;
    }
    // Entries are numbered from 1 for the queue command, while `i` counts from 0.
    std::cerr << "tvotecfg set: warning: " << EntryLabel(i, entry) << " now has " << entry.YesVotes
              << " yes and " << entry.NoVotes << " no votes, at or past a threshold, and no vote "
              << "decides it: 'tvotecfg queue decide " << i + 1 << "' does\n";
  }
}

int RunShow(const CommandArgs& parsed) {
  std::vector<const ConfigField*> shown;
  for (const std::string& name : parsed.words) {
    // The names are looked up before the directory is entered, so a misspelt one is a usage error
    // even when the directory does not exist. Named settings are shown in the order given.
    const ConfigField* field = FindField(name);
    if (field == nullptr) return UsageError("show", "unknown setting '" + name + "'");
    shown.push_back(field);
  }
  if (shown.empty()) {
    for (const ConfigField& field : kFields) shown.push_back(&field);
  }
  if (!EnterDirectory("show", parsed.dir)) return kExitFailure;
  const std::optional<VoteConfig> config = ReadConfigForShow();
  if (!config) return kExitFailure;
  for (const ConfigField* field : shown) {
    std::cout << std::left << std::setw(16) << field->name << " = " << std::setw(34)
              << ValueText(*config, *field) << " " << field->meaning << "\n";
  }
  return kExitOk;
}

// Works on a decoded copy in memory and writes once, near the end. Any bad word, bad value or
// refusal returns before that write, so a command with three assignments changes all three or
// none.
int RunSet(const CommandArgs& parsed) {
  std::vector<std::string> assignments;
  bool force = false;
  for (const std::string& word : parsed.words) {
    if (word == "--force" || word == "-f") {
      force = true;
    } else {
      assignments.push_back(word);
    }
  }
  if (assignments.empty()) return UsageError("set", "nothing to set: give NAME=VALUE");
  if (!EnterDirectory("set", parsed.dir)) return kExitFailure;
  RecordFile file;
  // `file` stays open from this read until the write below, which goes through the same handle.
  const auto original = ReadConfigForSet(file);
  if (!original) return kExitFailure;

  VoteConfig config = DecodeVoteConfig(*original);
  std::vector<const ConfigField*> changed;
  for (const std::string& word : assignments) {
    // Only the first equals sign divides the word, so validation-note=a=b stores "a=b".
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) return UsageError("set", "'" + word + "' is not NAME=VALUE");
    const ConfigField* field = FindField(word.substr(0, equals));
    if (field == nullptr) {
      return UsageError("set", "unknown setting '" + word.substr(0, equals) + "'");
    }
    // Assignments act on one `config` from left to right, so when a name is given twice the last
    // value stands.
    if (const auto error = AssignValue(config, *field, std::string_view(word).substr(equals + 1))) {
      return UsageError("set", std::string(field->name) + " " + *error);
    }
    // A repeated setting is listed once, so it is copied and printed once.
    if (std::ranges::find(changed, field) == changed.end()) changed.push_back(field);
  }
  // Judged after all assignments, so their order does not matter: with a stored sysop-level of 40,
  // new-user-level=50 sysop-level=100 passes either way round, though the first alone would be
  // refused.
  if (!force && RefusedSettings(config, changed)) return kExitFailure;

  // Only the named fields' bytes change: a switch stored as 0xFF stays 0xFF unless named.
  std::vector<uint8_t> encoded = *original;
  // Encoding covers the unnamed settings too, so it goes into a scratch copy, from which only the
  // changed fields' bytes are taken.
  EncodeVoteConfig(config, encoded);
  std::vector<uint8_t> record = *original;
  for (const ConfigField* field : changed) {
    const auto at = static_cast<std::ptrdiff_t>(field->stored.offset);
    // Offset and width come from the setting's own row, so both copies must share the layout of
    // the file's record.
    std::copy_n(encoded.begin() + at, field->stored.width, record.begin() + at);
  }
  WriteRecord(file, 0, record);
  CloseRecordFile(file);
  // The old thresholds are decoded again from the original bytes, because `config` was changed in
  // place. The warning follows the write, as it speaks of the settings now in force.
  WarnOfEntriesAtThresholds(DecodeVoteConfig(*original), config);
  for (const ConfigField* field : changed) {
    std::cout << std::left << std::setw(16) << field->name << " = " << ValueText(config, *field)
              << "\n";
  }
  return kExitOk;
}

}  // namespace

const Command kShowCommand{"show", "show the settings in TVOTE.DAT", kShowHelp, true, RunShow};

const Command kSetCommand{"set", "change settings in TVOTE.DAT", kSetHelp, true, RunSet};
