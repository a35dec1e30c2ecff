#pragma once
// The codes embedded in the door's texts, expanded: no file and no output here.
//
// A code is Ctrl-K and the two characters after it. Every code table (prompt lines, the list
// and comment templates, NUV3.ANS) goes through one single-pass replacer: it walks the text once,
// left to right, and never searches an inserted replacement again, so a name or comment that
// holds Ctrl-K can neither expand a second time nor loop. Colour codes (a bar and two
// characters) are translated afterwards, over the whole text, so a bar inside a name or comment
// is consumed as the colour pass always did.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "util/code_scanner.h"
#include "util/control_codes.h"
#include "vote/vote_record.h"

constexpr char kCodeMark = kCtrlK;
constexpr char kColourMark = '|';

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
