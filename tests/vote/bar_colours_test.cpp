/*
 * Pins the exact escape sequence PipeColours puts in place of each two-digit bar code from 01 to
 * 15.
 */
#include <string>

#include <gtest/gtest.h>

#include "vote/prompt_codes.h"

namespace {

// Each bar code's bytes as callers' terminals have always received them.
TEST(BarColours, EachCodeSendsItsColourOnBlack) {
  // Codes 8 to 15 repeat the colours of 0 to 7 with 1 for 0 in front; slot 0 is not tested.
  const char* const kSent[16] = {
      nullptr,         "\x1b[0;34;40m", "\x1b[0;32;40m", "\x1b[0;36;40m", "\x1b[0;31;40m",
      "\x1b[0;35;40m", "\x1b[0;33;40m", "\x1b[0;37;40m", "\x1b[1;30;40m", "\x1b[1;34;40m",
      "\x1b[1;32;40m", "\x1b[1;36;40m", "\x1b[1;31;40m", "\x1b[1;35;40m", "\x1b[1;33;40m",
      "\x1b[1;37;40m",
  };
  for (int n = 1; n <= 15; ++n) {
    std::string text = (n < 10 ? "|0" : "|") + std::to_string(n) + "x";
    PipeColours(text);
    EXPECT_EQ(text, std::string(kSent[n]) + "x") << "bar code " << n;
  }
}

}  // namespace
