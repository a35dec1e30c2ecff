#pragma once
// Building blocks for CP437 ANSI screens: colours, box frames and rows of 79 columns, so that
// no line ever reaches the 80th column (a DOS console wraps there and the CR LF would then add
// a blank line).

#include <string>
#include <string_view>

constexpr int kArtWidth = 79;

// PC colour numbers (0 to 15) as one ANSI.SYS select-graphic-rendition sequence.
std::string Sgr(int fore, int back = 0);

// The CP437 double-line frame: top, bottom and a separator, each kArtWidth wide.
std::string FrameTop(int frameColour);
std::string FrameBottom(int frameColour);
std::string FrameRule(int frameColour);
// A framed row: the frame and blanks first, then the cursor goes back to the inside and
// `content` is written there, so codes whose text length is unknown cannot move the frame.
std::string FrameRow(int frameColour, std::string_view content);
// A framed row with `text` centred in `colour` (text without codes or escapes).
std::string FrameCentred(int frameColour, int colour, std::string_view text);

// The line end of every screen line.
constexpr std::string_view kCrLf = "\r\n";

// The codes of screen files: Ctrl-F or Ctrl-K and one letter.
std::string CtrlF(char letter);
std::string CtrlK(char letter);
// The two-letter codes of prompt lines and NUV3.ANS.
std::string PromptCode(std::string_view code);
