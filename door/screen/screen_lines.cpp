/*
 * Each block is scanned once: plain bytes stay a view until a mark comes, and text still open at
 * the block's end or at Ctrl-Z is copied into the carry. The carry and both flags live in the
 * caller's ScreenLines, so one object must take a text's blocks in order, with FinishScreenText
 * after the last.
 */
#include "door/screen/screen_lines.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "util/code_scanner.h"
#include "util/control_codes.h"
#include "util/limited_text.h"

namespace {

enum class TextByte : uint8_t { Plain, LineEnd, TextEnd };

constexpr auto kTextBytes =
    ClassTable<TextByte>({{kCr, TextByte::LineEnd}, {kCtrlZ, TextByte::TextEnd}});

std::string_view FirstOfLine(std::string_view run) {
  return run.substr(0, std::min(run.size(), kMaxTextLength));
}

// What the carried line still has room for; the rest of a long line is skipped.
void Carry(ScreenLines& lines, std::string_view run) {
  const std::size_t room = kMaxTextLength - std::min(lines.carry.size(), kMaxTextLength);
  lines.carry.append(run.substr(0, std::min(run.size(), room)));
}

}  // namespace

void FeedScreenText(ScreenLines& lines, std::string_view block, const ScreenLineSink& onLine) {
  if (lines.ended || block.empty()) return;
  // The flag is cleared whatever the first byte is, so only an LF directly after the CR is
  // dropped.
  if (std::exchange(lines.afterCr, false) && block.front() == kLf) block.remove_prefix(1);
  std::string_view run;  // the plain bytes before the next mark
  ScanCodes(
      kTextBytes, block, [&run](std::string_view plain) { run = plain; },
      [&](TextByte mark, std::string_view from) -> std::string_view {
        // Taking the run also empties it, so the carry after the scan adds only what follows the
        // last mark.
        const std::string_view before = std::exchange(run, {});
        if (mark == TextByte::TextEnd) {
          Carry(lines, before);
          lines.ended = true;
          return {};
        }
        if (lines.carry.empty()) {
          onLine(FirstOfLine(before));
        } else {
          Carry(lines, before);
          onLine(lines.carry);
          lines.carry.clear();
        }
        from.remove_prefix(1);
        if (from.empty()) {
          lines.afterCr = true;
        } else if (from.front() == kLf) {
          from.remove_prefix(1);
        }
        return from;
      });
  Carry(lines, run);
}

void FinishScreenText(ScreenLines& lines, const ScreenLineSink& onLine) {
  if (!lines.carry.empty()) onLine(lines.carry);
  lines.carry.clear();
}
