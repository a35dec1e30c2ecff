/*
 * Checks the reading and writing of numbers and the upper-casing of text. ParseNumber reports no
 * error: text without a usable number reads as 0. NumberText must write what ParseNumber reads
 * back as the same value.
 */
#include "util/text_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/case_name.h"

namespace {

struct NumberCase {
  std::string text;
  int32_t expected;
};

class ParseNumberTest : public ::testing::TestWithParam<NumberCase> {};

// Leading blanks and one sign are passed over, "$" starts a hex number, and reading stops at the
// first character that is no digit. A digit that would overflow 32 bits is dropped: "2147483648"
// gives 214748364. Hex fills the 32 bits, so "$FFFFFFFF" is -1 and "-$FFFFFFFF" is 1.
TEST_P(ParseNumberTest, ReadsAsTheTwoTryReading) {
  EXPECT_EQ(ParseNumber(GetParam().text), GetParam().expected) << "text: \"" << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseNumberTest,
    ::testing::Values(
        NumberCase{"12", 12}, NumberCase{"12abc", 12}, NumberCase{" 7", 7}, NumberCase{"7 ", 7},
        NumberCase{"   42", 42}, NumberCase{"abc", 0}, NumberCase{"", 0}, NumberCase{"-3", -3},
        NumberCase{"+5", 5}, NumberCase{"-", 0}, NumberCase{"+", 0}, NumberCase{" -", 0},
        NumberCase{"--5", 0}, NumberCase{"- 5", 0}, NumberCase{"$1F", 31},
        NumberCase{"$1f", 31}, NumberCase{"-$10", -16}, NumberCase{"$", 0},
        NumberCase{"$G", 0}, NumberCase{"$1G", 1}, NumberCase{"1a", 1}, NumberCase{"0x10", 0},
        NumberCase{"99999999999", 999999999}, NumberCase{"2147483647", 2147483647},
        NumberCase{"2147483648", 214748364}, NumberCase{"-2147483647", -2147483647},
        NumberCase{"-2147483648", std::numeric_limits<int32_t>::min()},
        NumberCase{"-2147483649", -214748364}, NumberCase{"0002147483647", 2147483647},
        NumberCase{"$FFFFFFFF", -1}, NumberCase{"$7FFFFFFF", 2147483647},
        NumberCase{"$80000000", std::numeric_limits<int32_t>::min()},
        NumberCase{"$123456789", 0x12345678}, NumberCase{"$000000001", 1},
        NumberCase{"-$FFFFFFFF", 1}, NumberCase{"12 34", 12},
        NumberCase{std::string("5\0", 2), 5}),
    [](const auto& info) { return CaseName(info.param.text); });

TEST(UpperTextTest, ChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(UpperText("mike o'neil"), "MIKE O'NEIL");
  // Accented letters above 127 keep their bytes, as do the characters next to a to z in the code
  // table.
  EXPECT_EQ(UpperText("\x82t\xe9 [z]{a}`@"), "\x82T\xe9 [Z]{A}`@");
  EXPECT_EQ(UpperText(""), "");
}

TEST(NumberTextTest, WritesPlainDecimal) {
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(-5), "-5");
  EXPECT_EQ(NumberText(1234), "1234");
  EXPECT_EQ(NumberText(std::numeric_limits<int32_t>::max()), "2147483647");
  EXPECT_EQ(NumberText(std::numeric_limits<int32_t>::min()), "-2147483648");
}

TEST(NumberTextTest, ReadsBackThroughParseNumber) {
  // The minimum matters most: its digits without the sign, 2147483648, do not fit an int32_t.
  for (int32_t n : {0, 1, -1, 255, -32768, std::numeric_limits<int32_t>::max(),
                    std::numeric_limits<int32_t>::min()}) {
    EXPECT_EQ(ParseNumber(NumberText(n)), n);
  }
}

}  // namespace
