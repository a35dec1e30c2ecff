// The scanner under every use: plain runs whole, each marked byte with its class, and the
// handler deciding what is read next.
#include "util/code_scanner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

enum class Mark : uint8_t { Plain, Bar, Tilde, Nul, High };

constexpr auto kMarks = ClassTable<Mark>(
    {{'|', Mark::Bar}, {'~', Mark::Tilde}, {'\0', Mark::Nul}, {'\xff', Mark::High}});

// The walk as text: runs in brackets, marks by name, each mark taking the byte after it.
std::string Walk(std::string_view text) {
  std::string seen;
  ScanCodes(
      kMarks, text, [&](std::string_view run) { seen += "[" + std::string(run) + "]"; },
      [&](Mark mark, std::string_view from) {
        static constexpr const char* kNames[] = {"plain", "bar", "tilde", "nul", "high"};
        seen += kNames[static_cast<int>(mark)];
        seen += "(" + std::string(from.substr(1, 1)) + ")";
        return from.substr(from.size() < 2 ? from.size() : 2);
      });
  return seen;
}

TEST(CodeScanner, HandsOnRunsWholeAndEachMarkWithItsClass) {
  struct Case {
    std::string text;
    std::string walk;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"plain text", "[plain text]"},
      {"|1", "bar(1)"},
      {"a|1b", "[a]bar(1)[b]"},
      {"||", "bar(|)"},
      {"|", "bar()"},
      {"ab~", "[ab]tilde()"},
      {"x~A~B", "[x]tilde(A)tilde(B)"},
      {std::string("a\0bc", 4), "[a]nul(b)[c]"},
      {"\xfe\xff" "z!", "[\xfe]high(z)[!]"},
      {"\x0b\x1b\r\n", "[\x0b\x1b\r\n]"},  // bytes this table does not mark are plain
  };
  for (const Case& c : cases) EXPECT_EQ(Walk(c.text), c.walk) << "text: " << c.text;
}

TEST(CodeScanner, FindsTheFirstMarkedByte) {
  EXPECT_EQ(FindMarked(kMarks, "abc"), 3u);
  EXPECT_EQ(FindMarked(kMarks, "ab~c|"), 2u);
  EXPECT_EQ(FindMarked(kMarks, ""), 0u);
  constexpr auto kBar = MarkTable("|");
  static_assert(FindMarked(kBar, "ab~|") == 3);
  static_assert(ByteClass(kMarks, '\xff') == Mark::High);
  static_assert(ByteClass(kMarks, 'a') == Mark::Plain);
}

TEST(CodeScanner, HandlerStopsTheWalkOrHandsInAnotherText) {
  constexpr auto kBar = MarkTable("|");
  std::string seen;
  ScanCodes(
      kBar, "one|two|three", [&](std::string_view run) { seen += run; },
      [](bool, std::string_view) { return std::string_view(); });
  EXPECT_EQ(seen, "one");

  // A replacement read again before the rest: "|" becomes "<|x>" once, its own bar "x".
  seen.clear();
  std::string again;
  bool replaced = false;
  ScanCodes(
      kBar, "a|b", [&](std::string_view run) { seen += run; },
      [&](bool, std::string_view from) -> std::string_view {
        if (replaced) {
          seen += 'x';
          return from.substr(1);
        }
        replaced = true;
        again = "<|>" + std::string(from.substr(1));
        return again;
      });
  EXPECT_EQ(seen, "a<x>b");
}

}  // namespace
