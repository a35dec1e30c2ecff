#pragma once
// TSTRING.TXT: the door's 21 prompt lines as the sysop stored them (their codes expanded by
// prompt_codes.h, shown by dialogue.h).

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "util/limited_text.h"
#include "vote/prompt_lines.h"

// The file, looked up as a DOS name.
constexpr std::string_view kPromptFileName = "TSTRING.TXT";

struct PromptStrings {
  std::array<LimitedText<255>, kPromptLineCount + 1> Lines{};  // 1-based; [0] unused
};

// Reads TSTRING.TXT: exactly 21 lines (missing ones empty, longer ones cut to 255, later ones
// ignored). Nothing when the file cannot be opened; `openError`, when given, then says why.
std::optional<PromptStrings> LoadPromptStrings(int* openError = nullptr);

// Line n (1 to 21) as stored; empty for any other n.
const std::string& PromptLine(const PromptStrings& prompts, int n);
