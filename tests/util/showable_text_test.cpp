/*
 * Checks that ShowableText replaces each control byte with one question mark, keeping the text's
 * length, and passes other bytes through, colour codes and high bytes included. A table covers
 * whole texts and a loop covers the 256 single bytes.
 */
#include "util/showable_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace {

struct ShowCase {
  std::string text;
  std::string shown;
};

class ShowableTextTest : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowableTextTest, ShowsEachControlByteAsAQuestionMark) {
  EXPECT_EQ(ShowableText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowableTextTest,
    ::testing::Values(
        ShowCase{"", ""},
        ShowCase{"Plain text, |12colour| and ~{}", "Plain text, |12colour| and ~{}"},
        ShowCase{std::string("a\0b", 3), "a?b"},
        ShowCase{"\a\b\t\n\v\f\r\x1b[2J", "????????[2J"},
        ShowCase{"\x1c\x1d\x1e\x1f\x7f", "?????"},
        ShowCase{" ~", " ~"},
        // CP437 letters and box drawing are text, not control.
        ShowCase{"\x80\x82\xb3\xc4\xdb\xfe\xff", "\x80\x82\xb3\xc4\xdb\xfe\xff"}),
    [](const auto& info) { return CaseName(info.param.text); });

TEST(ShowableText, EveryByteIsTextOrAQuestionMark) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    // Byte 127 is the one control outside 0 to 31; 128 to 255 stay, even where char is signed and
    // they are negative.
    const bool control = b < 32 || b == 127;
    EXPECT_EQ(ShowableText(one), control ? "?" : one) << "byte " << b;
  }
}

}  // namespace
