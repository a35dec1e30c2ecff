// log: the decisions log TVOTE.LOG shown readably, or as JSON lines for scripts.

#include <cctype>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/line/cp437_utf8.h"
#include "tools/tvotecfg/command_line.h"
#include "tools/tvotecfg/decision_log_file.h"
#include "tools/tvotecfg/host_files.h"
#include "util/text_helpers.h"

namespace {

constexpr char kHelp[] =
    "Usage: tvotecfg log [-d DIR] [--since YYYY-MM-DD] [--user NAME] [--json]\n"
    "Shows what the vote queue of DIR (default: the current directory) decided, from\n"
    "the door's TVOTE.LOG: each new user queued, validated, deleted, or removed by the\n"
    "sysop, with the counts, the voters' user numbers and the comments the entry held\n"
    "when it left the queue. One decision a paragraph, oldest first.\n\n"
    "--since YYYY-MM-DD  only decisions of that day and later\n"
    "--user NAME         only decisions about the new user NAME (any letter case)\n"
    "--json              one JSON object a line, for scripts\n\n"
    "Exit status 1 when a line of the log is malformed (named on standard error; the\n"
    "rest is shown).\n";

// An empty string means that the filter is not set, so an empty name given to --user matches every
// decision.
struct LogOptions {
  std::string since;
  std::string user;
  bool json = false;
};

// A day of the calendar written YYYY-MM-DD, as the log's lines are stamped.
bool IsDate(const std::string& text) {
  // The length is tested first, so that positions 4 and 7 exist when they are read. The digit test
  // below then keeps std::stoi from meeting text it would throw on or a sign it would accept.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  const std::chrono::year_month_day day{
      std::chrono::year{std::stoi(text.substr(0, 4))},
      std::chrono::month{static_cast<unsigned>(std::stoi(text.substr(5, 2)))},
      std::chrono::day{static_cast<unsigned>(std::stoi(text.substr(8, 2)))}};
  // Digits alone do not make a date: "2025-02-30" passes the tests above, but ok() is false for it
  // because February has no day 30.
  return day.ok();
}

// What the filters asked for, for the line that says none of the decisions matched.
std::string FilterWords(const LogOptions& options) {
  // Each part brings its own leading space, so the caller can put the result straight after "No
  // decisions": with both filters set it reads " about NAME since 2025-03-01", and with neither it
  // is empty.
  std::string words;
  if (!options.user.empty()) words += " about " + options.user;
  if (!options.since.empty()) words += " since " + options.since;
  return words;
}

std::string Utf8(std::string_view cp437) {
  std::string out;
  AppendCp437AsUtf8(cp437, out);
  return out;
}

bool Wanted(const Decision& decision, const LogOptions& options) {
  // Dates of the fixed form YYYY-MM-DD sort as text in calendar order: "2025-02-28" is less than
  // "2025-03-01" and is left out, while the day of `since` itself is kept.
  if (!options.since.empty() && decision.Date < options.since) return false;
  // The log holds the name in CP437, so it is converted before it is compared with the name from
  // the command line; both sides then go through the same upper-casing.
  return options.user.empty() || UpperText(Utf8(decision.Name)) == UpperText(options.user);
}

// Converts to UTF-8 first and escapes afterwards, byte by byte. Quotes, backslashes and control
// characters are escaped as JSON requires; the bytes of a multi-byte character are all 0x80 or
// above and pass unchanged.
std::string JsonText(std::string_view cp437) {
  std::string out = "\"";
  for (char c : Utf8(cp437)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void PrintJson(const LoggedDecision& logged) {
  const Decision& d = logged.Entry;
  std::cout << "{\"line\":" << logged.Line << ",\"date\":\"" << d.Date << "\",\"time\":\""
            << d.Time << "\",\"node\":" << JsonText(d.Node) << ",\"event\":\""
            << DecisionEventName(d.Event) << "\",\"user\":" << d.UserNumber
            << ",\"name\":" << JsonText(d.Name);
  // A queued entry prints no vote fields at all, so a script should test "event" before it reads
  // "yes" or "voters".
  if (d.Event != DecisionEvent::Queued) {
    std::cout << ",\"yes\":" << d.YesVotes << ",\"no\":" << d.NoVotes
              << ",\"abstain\":" << d.AbstainVotes << ",\"voters\":" << d.Voters.size()
              << ",\"voter_numbers\":[";
    for (std::size_t k = 0; k < d.Voters.size(); ++k) std::cout << (k > 0 ? "," : "") << d.Voters[k];
    std::cout << "],\"comments\":[";
    for (std::size_t k = 0; k < d.Comments.size(); ++k) {
      std::cout << (k > 0 ? "," : "") << "{\"author\":" << JsonText(d.Comments[k].Author)
                << ",\"text\":" << JsonText(d.Comments[k].Text) << "}";
    }
    std::cout << "]";
  }
  std::cout << "}\n";
}

void PrintReadable(const Decision& d) {
  std::cout << d.Date << " " << d.Time << "  node " << d.Node << "  " << Utf8(d.Name)
            << " (user " << d.UserNumber << ") " << DecisionEventName(d.Event)
            << (d.Event == DecisionEvent::Removed ? " by the sysop" : "") << "\n";
  if (d.Event == DecisionEvent::Queued) return;
  std::cout << "  votes: " << d.YesVotes << " yes, " << d.NoVotes << " no, " << d.AbstainVotes
            << " abstained; " << d.Voters.size() << (d.Voters.size() == 1 ? " voter" : " voters");
  // The first voter opens the parenthesis and the later ones add commas, so voters 4, 9 and 12
  // give " (users 4, 9, 12)". With no voters neither parenthesis is printed.
  for (std::size_t k = 0; k < d.Voters.size(); ++k) {
    std::cout << (k == 0 ? " (users " : ", ") << d.Voters[k];
  }
  std::cout << (d.Voters.empty() ? "" : ")") << "\n";
  for (const DecisionComment& comment : d.Comments) {
    std::cout << "    " << Utf8(comment.Author) << ": " << Utf8(comment.Text) << "\n";
  }
}

// Checks all options before it enters the directory, so a usage error is reported without the log
// being touched. Decisions go to standard output and malformed lines to standard error, which
// leaves the JSON output parseable even when the log has faults.
int RunLog(const CommandArgs& parsed) {
  LogOptions options;
  for (std::size_t i = 0; i < parsed.words.size(); ++i) {
    const std::string& word = parsed.words[i];
    const bool takesValue = word == "--since" || word == "--user";
    if (takesValue && i + 1 == parsed.words.size()) {
      return UsageError("log", "option " + word + " needs a value");
    }
    if (word == "--json") {
      options.json = true;
    } else if (word == "--since") {
      // The increment steps over the value, so the loop does not take it for an option; the test
      // above has made sure that a word follows.
      options.since = parsed.words[++i];
      if (!IsDate(options.since)) {
        return UsageError("log", "'" + options.since + "' is not a date as YYYY-MM-DD (such as 2025-03-01)");
      }
    } else if (word == "--user") {
      options.user = parsed.words[++i];
    } else {
      return UsageError("log", "unexpected '" + word + "'");
    }
  }
  if (!EnterDirectory("log", parsed.dir)) return kExitFailure;

  const DecisionLogFile file = ReadDecisionLogFile();
  // A missing log is a normal state, not an error: the status is success, and with --json nothing
  // is printed, so a script sees an empty list.
  if (!file.present) {
    if (!options.json) {
      std::cout << "No decisions logged yet: " << parsed.dir << " has no "
                << kDecisionLogName << ".\n";
    }
    return kExitOk;
  }
  if (!file.error.empty()) {
    return Failure("log", std::string(kDecisionLogName) + " (" + AbsolutePath(file.path) + ") " + file.error);
  }
  // Serves twice: it keeps the blank line between paragraphs from preceding the first one, and if
  // still true after the loop it shows that nothing matched.
  bool first = true;
  for (const LoggedDecision& logged : file.read.Decisions) {
    if (!Wanted(logged.Entry, options)) continue;
    if (options.json) {
      PrintJson(logged);
    } else {
      if (!first) std::cout << "\n";
      PrintReadable(logged.Entry);
    }
    first = false;
  }
  if (first && !options.json) {
    std::cout << "No decisions" << FilterWords(options) << " in " << kDecisionLogName
              << (file.read.Decisions.empty() ? " (it holds none)" : "") << ".\n";
  }
  // The filters do not apply here: a malformed line is reported, and makes the exit status a
  // failure, even when --since or --user left out every decision.
  for (const DecisionLogFault& fault : file.read.Faults) {
    std::cerr << "tvotecfg log: " << kDecisionLogName << " line " << fault.Line << ": "
              << fault.Reason << "\n";
  }
  return file.read.Faults.empty() ? kExitOk : kExitFailure;
}

}  // namespace

const Command kLogCommand{"log", "show what the queue decided (TVOTE.LOG)", kHelp, true, RunLog};
