// Prompt codes and bar colours replaced through the scanner give exactly what the
// find-and-splice replacer gave: the prompts corpus and generated texts, with replacements that
// remove, grow past 255 characters and hold marks of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "util/limited_text.h"
#include "util/text_helpers.h"
#include "vote/prompt_codes.h"

namespace reference {

// The replacer as it was: search the rest for the mark, splice in the replacement, go on.
std::string ReplaceCodes(std::string_view text, char mark, const CodeReplacer& replace) {
  std::string_view rest = text.substr(0, std::min(text.size(), kMaxTextLength));
  std::string done;
  for (;;) {
    std::size_t at = rest.find(mark);
    if (at == std::string_view::npos) {
      done += rest;
      return done;
    }
    done += rest.substr(0, at);
    std::string_view code = rest.substr(at + 1, 2);
    rest = rest.substr(std::min(rest.size(), at + 3));
    done += replace(code);
    if (done.size() >= kMaxTextLength) {
      done.resize(kMaxTextLength);
      return done;
    }
    rest = rest.substr(0, std::min(rest.size(), kMaxTextLength - done.size()));
  }
}

}  // namespace reference

namespace {

struct Replacer {
  const char* what;
  CodeReplacer replace;
};

// Replacers of every kind; the colour one keeps state from call to call, as PipeColours does.
std::vector<Replacer> Replacers() {
  return {
      {"removes", [](std::string_view) { return std::string(); }},
      {"echoes", [](std::string_view code) { return "<" + std::string(code) + ">"; }},
      {"grows", [](std::string_view code) { return std::string(100, code.empty() ? '.' : code[0]); }},
      {"marks", [](std::string_view code) { return "\x0b|" + std::string(code) + "\x0b"; }},
      {"colour", [current = std::string()](std::string_view code) mutable {
         const int32_t number = ParseNumber(code);
         if (number >= 1 && number <= 15) current = "\x1b[" + NumberText(number) + "m";
         return current;
       }},
  };
}

std::vector<std::string> Texts() {
  std::vector<std::string> texts = {"", "\x0b", "|", "a\x0b", "|1", "|20A|03B|99C", "\x0bNH\x0bCR",
                                    std::string(254, 'x') + "\x0bNH", std::string(253, 'x') + "|14"};
  const std::filesystem::path corpus =
      std::filesystem::path(TVOTE_SOURCE_DIR) / "fuzz" / "corpus" / "prompts_fuzz";
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::mt19937 random(255);
  static const std::string kAlphabet = "\x0b\x0b||NHCRPS0159 x";
  for (int n = 0; n < 300; ++n) {
    std::string text(random() % 400, ' ');
    for (char& c : text) c = kAlphabet[random() % kAlphabet.size()];
    texts.push_back(text);
  }
  return texts;
}

TEST(PromptCodesReference, ReplacesAsTheSpliceReplacerDid) {
  const std::vector<std::string> texts = Texts();
  for (const auto& [what, replace] : Replacers()) {
    for (const std::string& text : texts) {
      // Two copies of a stateful replacer, one for each side.
      CodeReplacer old = replace;
      CodeReplacer now = replace;
      EXPECT_EQ(ReplaceCodes(text, kCtrlKCodes, now), reference::ReplaceCodes(text, kCodeMark, old))
          << what << ", Ctrl-K: " << text;
      old = replace;
      now = replace;
      EXPECT_EQ(ReplaceCodes(text, kBarCodes, now), reference::ReplaceCodes(text, kColourMark, old))
          << what << ", bar: " << text;
    }
  }
}

}  // namespace
