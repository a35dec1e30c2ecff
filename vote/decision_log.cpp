/*
 * Turns decisions on new users into the log's text lines and reads such lines back, accepting only
 * the form it writes itself. For writing, DecisionFromRecord copies a vote record's content, the
 * caller fills in date, time and node, and EncodeDecision builds the lines. For reading,
 * ParseDecisionLog cuts the bytes at CR LF, has each line parsed through a FieldCursor and joins
 * comment lines to the decision before them. Both directions work on strings in memory. A change
 * to the written form needs the same change in the parsers, or new entries are read as faults.
 */
#include "vote/decision_log.h"

#include <array>
#include <cstddef>
#include <limits>

#include "util/showable_text.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kCommentLead = "  comment ";
// EventNamed searches this list, so an event missing here could be written but its line would be
// refused on reading.
constexpr std::array<DecisionEvent, 4> kEvents{DecisionEvent::Queued, DecisionEvent::Validated,
                                               DecisionEvent::Deleted, DecisionEvent::Removed};

bool IsControlByte(char c) {
  // Where char is signed, a code page 437 byte such as 0x84 is -124 and would count as below 32
  // without the cast.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares plain ranges, so the answer does not depend on the locale and bytes above 127 are never
// letters.
bool IsNodeChar(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A text as a quoted field: control bytes shown as '?', quote and backslash escaped.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : ShowableText(text)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

void AppendNumber(std::string& out, std::string_view key, int value) {
  out += ' ';
  out += key;
  out += '=';
  out += std::to_string(value);
}

// Reads one line's fields strictly, left to right; any mismatch makes the cursor fail for good.
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view line) : rest_(line) {}

  bool Ok() const { return ok_; }
  // False after a mismatch even when nothing is left, so this one test at the end of a line covers
  // every field before it and also refuses trailing characters.
  bool AtEnd() const { return ok_ && rest_.empty(); }

  void Expect(std::string_view literal) {
    if (ok_ && rest_.starts_with(literal)) {
      rest_.remove_prefix(literal.size());
    } else {
      ok_ = false;
    }
  }

  // `width` digits exactly.
  std::string Digits(std::size_t width) {
    std::string digits;
    for (std::size_t i = 0; i < width; ++i) {
      if (!ok_ || rest_.empty() || !IsDigit(rest_.front())) {
        ok_ = false;
        return {};
      }
      digits += rest_.front();
      rest_.remove_prefix(1);
    }
    return digits;
  }

  // A decimal number as the writer writes one: optional '-', no leading zeros, 16-bit range.
  int16_t Number() {
    const bool negative = ok_ && rest_.starts_with('-');
    if (negative) rest_.remove_prefix(1);
    std::size_t length = 0;
    while (length < rest_.size() && IsDigit(rest_[length])) ++length;
    const std::string_view digits = rest_.substr(0, length);
    // Five digits at most keep the sum below well within int. Refusing 007 and -0 leaves one
    // spelling for each value.
    if (!ok_ || digits.empty() || digits.size() > 5 || (digits.size() > 1 && digits[0] == '0') ||
        (negative && digits == "0")) {
      ok_ = false;
      return 0;
    }
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    if (negative) value = -value;
    // The sign has been applied by now, so -32768 is accepted while 32768 is not.
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
      ok_ = false;
      return 0;
    }
    rest_.remove_prefix(length);
    return static_cast<int16_t>(value);
  }

  // Numbers separated by commas, none at all included; stops before the next blank.
  std::vector<int16_t> NumberList() {
    std::vector<int16_t> numbers;
    // With no voters the writer puts the blank before comments= directly after by=, so an empty
    // list is no mismatch. After a comma, however, a number must follow.
    if (!ok_ || rest_.empty() || rest_.front() == ' ') return numbers;
    numbers.push_back(Number());
    while (ok_ && rest_.starts_with(',')) {
      rest_.remove_prefix(1);
      numbers.push_back(Number());
    }
    return numbers;
  }

  // Takes the longest run of letters and digits; finding none is a mismatch, so node= cannot be
  // empty.
  std::string Word() {
    std::size_t length = 0;
    while (length < rest_.size() && IsNodeChar(rest_[length])) ++length;
    if (!ok_ || length == 0) {
      ok_ = false;
      return {};
    }
    std::string word(rest_.substr(0, length));
    rest_.remove_prefix(length);
    return word;
  }

  std::string Quoted() {
    // A missing opening quote clears ok_, so the loop is not entered and the result is empty.
    Expect("\"");
    std::string text;
    while (ok_) {
      if (rest_.empty() || IsControlByte(rest_.front())) {
        ok_ = false;
        break;
      }
      const char c = rest_.front();
      rest_.remove_prefix(1);
      if (c == '"') return text;
      // The escaped character is consumed here, so an escaped quote never reaches the test above
      // that ends the text. A backslash before anything else is a mismatch.
      if (c == '\\') {
        if (rest_.empty() || (rest_.front() != '"' && rest_.front() != '\\')) {
          ok_ = false;
          break;
        }
        text += rest_.front();
        rest_.remove_prefix(1);
        continue;
      }
      text += c;
    }
    return {};
  }

 private:
  std::string_view rest_;
  bool ok_ = true;
};

std::optional<DecisionEvent> EventNamed(std::string_view name) {
  for (DecisionEvent event : kEvents) {
    if (DecisionEventName(event) == name) return event;
  }
  return std::nullopt;
}

bool InRange(const std::string& digits, int low, int high) {
  const int value = std::stoi(digits);
  return value >= low && value <= high;
}

// A decision line, and the number of comment lines it announces.
std::optional<std::pair<Decision, int>> ParseDecisionLine(std::string_view line) {
  FieldCursor cursor(line);
  Decision decision;
  const std::string year = cursor.Digits(4);
  cursor.Expect("-");
  const std::string month = cursor.Digits(2);
  cursor.Expect("-");
  const std::string day = cursor.Digits(2);
  cursor.Expect(" ");
  const std::string hour = cursor.Digits(2);
  cursor.Expect(":");
  const std::string minute = cursor.Digits(2);
  cursor.Expect(":");
  const std::string second = cursor.Digits(2);
  // Ok is tested first because Digits returns an empty string after a mismatch, and std::stoi in
  // InRange throws on one.
  if (!cursor.Ok() || !InRange(month, 1, 12) || !InRange(day, 1, 31) || !InRange(hour, 0, 23) ||
      !InRange(minute, 0, 59) || !InRange(second, 0, 59)) {
    return std::nullopt;
  }
  decision.Date = year + "-" + month + "-" + day;
  decision.Time = hour + ":" + minute + ":" + second;
  cursor.Expect(" node=");
  decision.Node = cursor.Word();
  cursor.Expect(" ");
  const std::optional<DecisionEvent> event = EventNamed(cursor.Word());
  if (!cursor.Ok() || !event) return std::nullopt;
  decision.Event = *event;
  cursor.Expect(" user=");
  decision.UserNumber = cursor.Number();
  cursor.Expect(" name=");
  decision.Name = cursor.Quoted();
  int comments = 0;
  // A queued line must end right after its name, or AtEnd below refuses it; its comment count
  // stays 0.
  if (decision.Event != DecisionEvent::Queued) {
    cursor.Expect(" yes=");
    decision.YesVotes = cursor.Number();
    cursor.Expect(" no=");
    decision.NoVotes = cursor.Number();
    cursor.Expect(" abstain=");
    decision.AbstainVotes = cursor.Number();
    cursor.Expect(" voters=");
    const int voters = cursor.Number();
    cursor.Expect(" by=");
    decision.Voters = cursor.NumberList();
    cursor.Expect(" comments=");
    comments = cursor.Number();
    // The voters= count repeats the length of the by= list, so a list that lost a number is
    // caught: voters=4 by=1,2,6 is refused.
    if (voters != static_cast<int>(decision.Voters.size()) || voters > kMaxVoters ||
        comments < 0 || comments > kMaxComments) {
      return std::nullopt;
    }
  }
  // Reads after a mismatch yield 0 or empty values, so the fields count for nothing until this
  // test has passed.
  if (!cursor.AtEnd()) return std::nullopt;
  return std::pair{std::move(decision), comments};
}

std::optional<DecisionComment> ParseCommentLine(std::string_view line) {
  FieldCursor cursor(line);
  DecisionComment comment;
  cursor.Expect(kCommentLead);
  cursor.Expect("author=");
  comment.Author = cursor.Quoted();
  cursor.Expect(" text=");
  comment.Text = cursor.Quoted();
  if (!cursor.AtEnd()) return std::nullopt;
  return comment;
}

}  // namespace

std::string_view DecisionEventName(DecisionEvent event) {
  switch (event) {
    case DecisionEvent::Queued:
      return "queued";
    case DecisionEvent::Validated:
      return "validated";
    case DecisionEvent::Deleted:
      return "deleted";
    case DecisionEvent::Removed:
      return "removed";
  }
  // Reached only by a value outside the enumerators.
  return "queued";
}

Decision DecisionFromRecord(DecisionEvent event, const VoteRecord& entry) {
  Decision decision;
  decision.Event = event;
  decision.UserNumber = entry.UserNumber;
  decision.Name = entry.NewUserName.str();
  if (event == DecisionEvent::Queued) return decision;
  decision.YesVotes = entry.YesVotes;
  decision.NoVotes = entry.NoVotes;
  decision.AbstainVotes = entry.AbstainVotes;
  // VoterCount must lie between 0 and the size of Voters, or the end iterator falls outside the
  // array.
  decision.Voters.assign(entry.Voters.begin(), entry.Voters.begin() + entry.VoterCount);
  for (int k = 0; k < entry.CommentCount; ++k) {
    const auto at = static_cast<std::size_t>(k);
    decision.Comments.push_back({entry.CommentAuthors[at].str(), entry.Comments[at].str()});
  }
  return decision;
}

std::string NodeName(std::string_view text) {
  std::string name;
  // Other characters are dropped, not replaced: "COM 1:" gives COM1. A text without letters or
  // digits gives an empty name, which Word would refuse in a line.
  for (char c : text) {
    if (IsNodeChar(c) && name.size() < kNodeNameLength) name += c;
  }
  return name;
}

std::string EncodeDecision(const Decision& decision) {
  // Date, Time and Node go out unquoted and unchecked, so the caller must have set them in the
  // form ParseDecisionLine expects.
  std::string out = decision.Date + " " + decision.Time + " node=" + decision.Node + " ";
  out += DecisionEventName(decision.Event);
  AppendNumber(out, "user", decision.UserNumber);
  out += " name=";
  AppendQuoted(out, decision.Name);
  if (decision.Event != DecisionEvent::Queued) {
    AppendNumber(out, "yes", decision.YesVotes);
    AppendNumber(out, "no", decision.NoVotes);
    AppendNumber(out, "abstain", decision.AbstainVotes);
    // The voter and comment counts are taken from the vectors themselves, so they agree with the
    // items written out.
    AppendNumber(out, "voters", static_cast<int>(decision.Voters.size()));
    out += " by=";
    for (std::size_t k = 0; k < decision.Voters.size(); ++k) {
      if (k > 0) out += ',';
      out += std::to_string(decision.Voters[k]);
    }
    AppendNumber(out, "comments", static_cast<int>(decision.Comments.size()));
  }
  out += kLineEnd;
  if (decision.Event == DecisionEvent::Queued) return out;
  for (const DecisionComment& comment : decision.Comments) {
    out += kCommentLead;
    out += "author=";
    AppendQuoted(out, comment.Author);
    out += " text=";
    AppendQuoted(out, comment.Text);
    out += kLineEnd;
  }
  return out;
}

DecisionLogRead ParseDecisionLog(std::string_view bytes) {
  DecisionLogRead read;
  // The entry being read: its decision, its line and the comment lines still expected.
  std::optional<LoggedDecision> open;
  int commentsDue = 0;
  // Ends the entry being read, if any, keeping it only when all its comments have arrived. With
  // comments=2 and one comment read, commentsDue is still 1, so the fault reports 1 + 1 = 2
  // announced and 1 following. It carries the decision's line number, so Faults need not be in
  // line order.
  const auto closeOpen = [&] {
    if (!open) return;
    if (commentsDue == 0) {
      read.Decisions.push_back(std::move(*open));
    } else {
      const int announced = static_cast<int>(open->Entry.Comments.size()) + commentsDue;
      read.Faults.push_back({open->Line, "the decision names " + std::to_string(announced) +
                                             " comments but " +
                                             std::to_string(open->Entry.Comments.size()) +
                                             " follow"});
    }
    // Moving the value out leaves the optional engaged; without the reset, a second call would add
    // the entry again.
    open.reset();
  };

  int number = 0;
  while (!bytes.empty()) {
    ++number;
    const std::size_t end = bytes.find(kLineEnd);
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + kLineEnd.size());
    // A tail without CR LF is not parsed, even if its text looks complete. The open entry is
    // closed first, so one that already has all its comments is kept.
    if (end == std::string_view::npos) {
      closeOpen();
      read.Faults.push_back({number, "the line is cut off (no CR LF at its end)"});
      break;
    }
    // A decision line starts with a digit, so the indented lead is enough to tell the two kinds
    // apart.
    if (line.starts_with(kCommentLead)) {
      const std::optional<DecisionComment> comment = ParseCommentLine(line);
      if (!comment) {
        read.Faults.push_back({number, "not a comment line as the door writes one"});
      } else if (!open || commentsDue == 0) {
        read.Faults.push_back({number, "a comment line that belongs to no decision"});
      } else {
        open->Entry.Comments.push_back(*comment);
        --commentsDue;
      }
      continue;
    }
    closeOpen();
    auto decision = ParseDecisionLine(line);
    // No entry is open at this point, so comment lines after a malformed decision line become
    // faults instead of joining the earlier entry.
    if (!decision) {
      read.Faults.push_back({number, "not a decision line as the door writes one"});
      continue;
    }
    open = LoggedDecision{number, std::move(decision->first)};
    commentsDue = decision->second;
  }
  // The last entry has no following decision line to close it.
  closeOpen();
  return read;
}
