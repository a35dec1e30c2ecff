#pragma once
// TSTRING.TXT's 21 prompt lines, their embedded codes, and the small output operations through
// which the voting door shows its texts.
//
// A code is Ctrl-K and the two characters after it. Every code table (prompt lines, the list
// and comment templates, NUV3.ANS) goes through one single-pass replacer: it walks the text once,
// left to right, and never searches an inserted replacement again, so a name or comment that
// holds Ctrl-K can neither expand a second time nor loop. Colour codes (a bar and two
// characters) are translated afterwards, over the whole text, so a bar inside a name or comment
// is consumed as the colour pass always did.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/code_scanner.h"
#include "util/control_codes.h"
#include "util/limited_text.h"
#include "vote/prompt_lines.h"
#include "vote/vote_record.h"

struct VoteRun;

// The file, looked up as a DOS name.
constexpr std::string_view kPromptFileName = "TSTRING.TXT";

constexpr char kCodeMark = kCtrlK;
constexpr char kColourMark = '|';

struct PromptStrings {
  std::array<LimitedText<255>, kPromptLineCount + 1> Lines{};  // 1-based; [0] unused
};

// Reads TSTRING.TXT: exactly 21 lines (missing ones empty, longer ones cut to 255, later ones
// ignored). Nothing when the file cannot be opened; `openError`, when given, then says why.
std::optional<PromptStrings> LoadPromptStrings(int* openError = nullptr);

// Line n (1 to 21) as stored; empty for any other n.
const std::string& PromptLine(const PromptStrings& prompts, int n);

// The text for one code (the up to two characters after the mark); empty removes the code.
using CodeReplacer = std::function<std::string(std::string_view code)>;

// The marks that start a code: Ctrl-K for the two-letter codes, the bar for colours.
using CodeMarks = ByteClasses<bool>;
constexpr CodeMarks kCtrlKCodes = MarkTable(std::string_view(&kCodeMark, 1));
constexpr CodeMarks kBarCodes = MarkTable(std::string_view(&kColourMark, 1));

// Single pass over `text`: every mark and the up to two characters after it are replaced by
// replace(code); the result keeps its first 255 characters (what passes 255 is dropped, later
// codes with it).
std::string ReplaceCodes(std::string_view text, const CodeMarks& marks,
                         const CodeReplacer& replace);

// An expanded prompt line and the line ends (CR) and pauses (PS) its codes ask for.
struct ExpandedText {
  std::string Text;
  uint16_t LineEnds = 0;
  uint16_t Pauses = 0;
};

// The prompt-line codes (NH NY NN NM NA NC of `record`, NU = `ballotCount`; CR and PS
// counted), then PipeColours.
ExpandedText ExpandMacros(std::string_view text, const VoteRecord& record, int16_t ballotCount);
// Bar codes 1 to 15 become their ANSI colour; other numbers repeat the last valid colour.
void PipeColours(std::string& text);

// Line 14 for list position `position`: NL, NI, then PipeColours.
std::string ExpandListLine(std::string_view templ, int position, std::string_view name);
// Line 18 for one comment: CH the author, CS the comment, then PipeColours.
std::string ExpandCommentLine(std::string_view templ, std::string_view author,
                              std::string_view comment);
// One line of NUV3.ANS: NH NY NN NM NA NC of `record`; no colour codes.
std::string ExpandCardLine(std::string_view line, const VoteRecord& record);

void SayLine(std::string_view text);  // SendLine in grey on black
void SayText(std::string_view text);  // SendText in grey on black

// The run's prompt lines are expanded from its CurrentRecord and ballot count.
// The line ends and pauses that `expanded` asked for.
void FinishLine(const VoteRun& run, const ExpandedText& expanded);
// Shows line 2, waits for one key, erases as many characters as line 2 stores.
void PressAnyKey(const VoteRun& run);
bool AskYes(std::string_view expandedPrompt);  // AskYesNo in grey: true for Y
std::string ReadChoice();                      // GetLine, no echo, as typed, at most 5

// The usual ways a prompt line is shown: expanded, sent, then FinishLine.
void ShowPromptLine(const VoteRun& run, int n);  // with SayLine
void ShowPromptText(const VoteRun& run, int n);  // with SayText
// Expanded prompt line n through AskYes.
bool AskPrompt(const VoteRun& run, int n);
