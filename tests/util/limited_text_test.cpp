/*
 * Checks that a text with a fixed maximum silently keeps only the first characters that fit,
 * whether assigned or appended. CutText makes the same cut, at 255 characters unless given another
 * maximum.
 */
#include "util/limited_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LimitedTextTest, AssigningALongerTextKeepsTheFirstCharacters) {
  LimitedText<5> text = "abcdefgh";
  EXPECT_EQ(text, "abcde");
  text = std::string("xy");
  EXPECT_EQ(text, "xy");
  text = std::string_view("123456");
  EXPECT_EQ(text, "12345");
}

TEST(LimitedTextTest, WhatIsAppendedBeyondTheMaximumIsLost) {
  LimitedText<5> text = "abc";
  // Room for two is left, so "de" goes in and "fg" is dropped.
  text += "defg";
  EXPECT_EQ(text, "abcde");
  text += 'z';
  text += "more";
  EXPECT_EQ(text, "abcde");
  text.clear();
  text += 'q';
  EXPECT_EQ(text, "q");
}

TEST(LimitedTextTest, NoTextExceeds255Characters) {
  Text255 text = std::string(300, 'x');
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(CutText(std::string(300, 'y')).size(), 255u);
  EXPECT_EQ(CutText("short"), "short");
  EXPECT_EQ(CutText("abcdef", 3), "abc");
}

}  // namespace
