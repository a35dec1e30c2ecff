/*
 * Expands the codes in the door's texts through one replacer, ReplaceCodes, to which each kind of
 * text brings its own table of codes. Prompt, list and comment lines take two passes, first the
 * Ctrl-K codes and then the colours; card lines take only the first. The 255 character limit holds
 * in each pass, so colour sequences can push the end of a line out.
 */
#include "vote/prompt_codes.h"

#include <algorithm>
#include <array>

#include "util/limited_text.h"
#include "util/pc_colours.h"
#include "util/showable_text.h"
#include "util/text_helpers.h"

namespace {

// The colour of each bar code 1 to 15 on black, as ESC [ bright ; 3 colour ; 40 m; [0] unused,
// there is no code for black.
using BarColour = std::array<char, 10>;
constexpr std::array<BarColour, 16> BuildBarColours() {
  std::array<BarColour, 16> table{};
  for (int n = 1; n < 16; ++n) {
    // Codes above 7 are the bright half. The ten characters fill the array with no closing zero,
    // so a reader has to pass the size along.
    table[n] = {kEsc, '[', n > 7 ? '1' : '0', ';', '3', static_cast<char>('0' + AnsiColourOfPc(n)),
                ';', '4', '0', 'm'};
  }
  return table;
}
constexpr std::array<BarColour, 16> kBarColours = BuildBarColours();

// The codes that show the current queue record; empty for any other code.
std::string RecordCode(const VoteRecord& record, std::string_view code) {
  // The name is the new user's own text: its control bytes are shown, never sent.
  if (code == "NH") return ShowableText(record.NewUserName.str());
  if (code == "NY") return NumberText(record.YesVotes);
  if (code == "NN") return NumberText(record.NoVotes);
  if (code == "NM") return NumberText(record.VoterCount);
  if (code == "NA") return NumberText(record.AbstainVotes);
  if (code == "NC") return NumberText(record.CommentCount);
  return {};
}

}  // namespace

std::string ReplaceCodes(std::string_view text, const CodeMarks& marks,
                         const CodeReplacer& replace) {
  std::string done;
  ScanCodes(
      marks, text.substr(0, std::min(text.size(), kMaxTextLength)),
      [&done](std::string_view run) { done += run; },
      [&](bool, std::string_view from) -> std::string_view {
        // The text handed over starts at the mark, so the code is at most the next two characters,
        // and fewer when the text ends there.
        std::string_view code = from.substr(1, 2);
        std::string_view rest = from.substr(std::min(from.size(), std::size_t{3}));
        done += replace(code);
        // An insertion keeps the whole text within 255 characters; what falls beyond is lost.
        if (done.size() >= kMaxTextLength) {
          done.resize(kMaxTextLength);
          return {};
        }
        // The rest is cut to the room left now: with 250 characters done, 5 more are scanned.
        // Codes among those 5 that expand to nothing do not bring the cut text back.
        return rest.substr(0, std::min(rest.size(), kMaxTextLength - done.size()));
      });
  return done;
}

ExpandedText ExpandMacros(std::string_view text, const VoteRecord& record, int16_t ballotCount) {
  ExpandedText expanded;
  expanded.Text = ReplaceCodes(text, kCtrlKCodes, [&](std::string_view code) {
    // CR and PS are only counted; RecordCode does not know them and returns nothing, which takes
    // them out of the text.
    if (code == "CR") ++expanded.LineEnds;
    if (code == "PS") ++expanded.Pauses;
    if (code == "NU") return NumberText(ballotCount);
    return RecordCode(record, code);
  });
  PipeColours(expanded.Text);
  return expanded;
}

void PipeColours(std::string& text) {
  // The view points into the static colour table, so it stays valid from one code to the next. In
  // "|12Hi|99there" the 99 is no colour and sends that of 12 again; before the first valid code it
  // would send nothing.
  std::string_view current;  // no valid code seen yet
  text = ReplaceCodes(text, kBarCodes, [&current](std::string_view code) {
    int32_t number = ParseNumber(code);
    if (number >= 1 && number <= 15) {
      current = std::string_view(kBarColours[number].data(), kBarColours[number].size());
    }
    return std::string(current);
  });
}

std::string ExpandListLine(std::string_view templ, int position, std::string_view name) {
  std::string line = ReplaceCodes(templ, kCtrlKCodes, [&](std::string_view code) {
    if (code == "NL") return NumberText(position);
    if (code == "NI") return std::string(name);
    return std::string();
  });
  PipeColours(line);
  return line;
}

std::string ExpandCommentLine(std::string_view templ, std::string_view author,
                              std::string_view comment) {
  std::string line = ReplaceCodes(templ, kCtrlKCodes, [&](std::string_view code) {
    if (code == "CH") return std::string(author);
    if (code == "CS") return std::string(comment);
    return std::string();
  });
  PipeColours(line);
  return line;
}

std::string ExpandCardLine(std::string_view line, const VoteRecord& record) {
  // Without a colour pass, a bar in the card stays as it is.
  return ReplaceCodes(line, kCtrlKCodes,
                      [&](std::string_view code) { return RecordCode(record, code); });
}
