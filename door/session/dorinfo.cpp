#include "door/session/dorinfo.h"

#include <array>
#include <limits>

#include "door/session/door_session.h"
#include "util/limited_text.h"
#include "util/text_helpers.h"

namespace {

constexpr char kBlank = ' ';

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// "First Last", or the first name alone when there is no last name.
std::string FullName(std::string_view first, std::string_view last) {
  return ProperCase(last.empty() ? std::string(first)
                                 : CutText(std::string(first) + kBlank + std::string(last)));
}

// The first of COM0..COM4, in that order, found anywhere in the text decides.
void SetPortFromText(std::string_view text) {
  constexpr std::array<std::string_view, 5> kPortNames = {"COM0", "COM1", "COM2", "COM3",
                                                          "COM4"};
  for (std::size_t n = 0; n < kPortNames.size(); ++n) {
    if (text.find(kPortNames[n]) == std::string_view::npos) continue;
    if (n == 0) {
      Session.LocalMode = true;
    } else {
      Session.LocalMode = false;
      Session.ComPort = static_cast<uint8_t>(n - 1);
    }
    return;
  }
}

}  // namespace

DorinfoLines ReadDorinfo(TextFile& file) {
  DorinfoLines lines;
  for (std::string& line : lines) {
    if (!ReadTextLine(file, line)) break;
  }
  CloseTextFile(file);
  for (std::string& line : lines) line = TrimLeft(TrimRight(line));
  return lines;
}

void SetDorinfoFields(const DorinfoLines& lines) {
  // Lines numbered from 1 as in the drop file; as string_view, since a std::string would
  // also convert to the field type itself.
  auto line = [&lines](int number) { return std::string_view(lines[number - 1]); };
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
    bool startsWord = i == 0 || result[i - 1] == kBlank || result[i - 1] == '-';
    if (startsWord && ch >= 'a' && ch <= 'z') {
      ch = static_cast<char>(ch - 'a' + 'A');
    } else if (!startsWord && ch >= 'A' && ch <= 'Z') {
      ch = static_cast<char>(ch - 'A' + 'a');
    }
  }
  return result;
}
