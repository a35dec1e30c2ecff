/*
 * Turns the text lines of a drop file into session fields. ReadDropLines gathers trimmed lines,
 * and SetDorinfoFields then picks them by number, so a short file yields empty texts instead of a
 * failure. The port, number and name helpers also serve the other drop-file forms.
 */
#include "door/session/dorinfo.h"

#include <array>
#include <limits>
#include <optional>

#include "door/session/door_session.h"
#include "util/limited_text.h"
#include "util/text_helpers.h"

namespace {

constexpr char kBlank = ' ';

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Enough lines to see a file of more than 20, which no DORINFO1.DEF is.
constexpr int kDorinfoJudgedLines = 21;

// The number n of the first of COM0..COM4, in that order, found anywhere in the text.
std::optional<int> PortNumber(std::string_view text) {
  constexpr std::array<std::string_view, 5> kPortNames = {"COM0", "COM1", "COM2", "COM3",
                                                          "COM4"};
  // The order of the names decides, not their place in the text: "COM2 COM1" gives 1. A longer
  // number matches by its start, so "COM10" gives 1 too.
  for (std::size_t n = 0; n < kPortNames.size(); ++n) {
    if (text.find(kPortNames[n]) != std::string_view::npos) return static_cast<int>(n);
  }
  return std::nullopt;
}

}  // namespace

std::string_view DropLines::Line(int number) const {
  return number >= 1 && number <= Count() ? std::string_view(lines[number - 1])
                                          : std::string_view();
}

std::string FullName(std::string_view first, std::string_view last) {
  return ProperCase(last.empty() ? std::string(first)
                                 : CutText(std::string(first) + kBlank + std::string(last)));
}

void SetPortFromText(std::string_view text) {
  const std::optional<int> port = PortNumber(text);
  if (!port) return;
  if (*port == 0) {
    Session.LocalMode = true;
  } else {
    Session.LocalMode = false;
    // ComPort counts from 0, so COM1 is stored as 0. COM0 means local mode and leaves ComPort as
    // it was.
    Session.ComPort = static_cast<uint8_t>(*port - 1);
  }
}

bool NamesPort(std::string_view text) { return PortNumber(text).has_value(); }

DropLines ReadDropLines(TextFile& file, int most) {
  DropLines read;
  std::string line;
  // The count is tested first, so no line past the limit is taken from the file.
  while (read.Count() < most && ReadTextLine(file, line)) {
    read.lines.push_back(TrimLeft(TrimRight(line)));
  }
  CloseTextFile(file);
  return read;
}

DropLines ReadDorinfo(TextFile& file) { return ReadDropLines(file, kDorinfoJudgedLines); }

void SetDorinfoFields(const DropLines& lines) {
  // As string_view, since a std::string would also convert to the field type itself.
  auto line = [&lines](int number) { return lines.Line(number); };
  Session.BbsName = std::string_view(UpperText(line(1)));
  Session.SysopFirst = line(2);
  Session.SysopLast = line(3);
  Session.SysopName = std::string_view(FullName(line(2), line(3)));
  SetPortFromText(line(4));
  Session.BaudText = line(5);
  Session.FirstName = line(7);
  Session.LastName = line(8);
  Session.UserName = std::string_view(FullName(line(7), line(8)));
  Session.Location = line(9);
  // Only an exact "0" turns graphics off; an empty or absent line gives 1.
  Session.AnsiGraphics = line(10) == "0" ? 0 : 1;
  Session.Security = DorinfoNumber(line(11));
  Session.TimeLeft = DorinfoNumber(line(12));
}

int16_t DorinfoNumber(std::string_view text) {
  std::size_t pos = text.find_first_not_of(kBlank);
  if (pos == std::string_view::npos) return 0;
  bool negative = false;
  if (text[pos] == '+' || text[pos] == '-') {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos == text.size()) return 0;
  // Kept beyond the 32-bit range only long enough to see that it is out of range.
  const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                 : int64_t{std::numeric_limits<int32_t>::max()};
  int64_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    if (!IsDigit(text[pos])) return 0;
    magnitude = magnitude * 10 + (text[pos] - '0');
    if (magnitude > limit) return 0;
  }
  int64_t value = negative ? -magnitude : magnitude;
  // Values beyond 16 bits wrap instead of being refused: 40000 becomes -25536 and 65537 becomes 1.
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

std::string TrimLeft(std::string_view text) {
  std::size_t first = text.find_first_not_of(kBlank);
  return first == std::string_view::npos ? std::string() : CutText(text.substr(first));
}

std::string TrimRight(std::string_view text) {
  std::size_t last = text.find_last_not_of(kBlank);
  return last == std::string_view::npos ? std::string() : CutText(text.substr(0, last + 1));
}

std::string ProperCase(std::string_view text) {
  std::string result = CutText(text);
  for (std::size_t i = 0; i < result.size(); ++i) {
    char& ch = result[i];
    // The character before may already have been recased, but that never makes or removes a blank
    // or hyphen. "mary-ann SMITH" becomes "Mary-Ann Smith"; characters outside A to Z and a to z
    // stay as they are.
    bool startsWord = i == 0 || result[i - 1] == kBlank || result[i - 1] == '-';
    if (startsWord && ch >= 'a' && ch <= 'z') {
      ch = static_cast<char>(ch - 'a' + 'A');
    } else if (!startsWord && ch >= 'A' && ch <= 'Z') {
      ch = static_cast<char>(ch - 'A' + 'a');
    }
  }
  return result;
}
