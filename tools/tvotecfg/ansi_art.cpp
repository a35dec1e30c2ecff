/*
 * Builds screen pieces as strings and prints nothing itself. The three frame lines go through
 * FrameLine and differ only in their end characters, while FrameRow and FrameCentred lay out their
 * own insides. Each framed line is 1 + 77 + 1 = 79 columns and closes with LineEnd, so pieces can
 * be joined in any order.
 */
#include "tools/tvotecfg/ansi_art.h"
#include "util/control_codes.h"
#include "util/pc_colours.h"

#include <string>

namespace {

// CP437 double-line box characters.
constexpr char kDoubleTopLeft = static_cast<char>(0xC9);
constexpr char kDoubleTopRight = static_cast<char>(0xBB);
constexpr char kDoubleBottomLeft = static_cast<char>(0xC8);
constexpr char kDoubleBottomRight = static_cast<char>(0xBC);
constexpr char kDoubleHorizontal = static_cast<char>(0xCD);
constexpr char kDoubleVertical = static_cast<char>(0xBA);
constexpr char kDoubleTeeLeft = static_cast<char>(0xCC);
constexpr char kDoubleTeeRight = static_cast<char>(0xB9);

constexpr int kInnerWidth = kArtWidth - 2;
// The inside of a row starts two columns after the frame, for a margin.
constexpr int kContentIndent = 2;

constexpr int kPlainColour = 7;

// Every framed line leaves the colour plain, so what follows a screen is never tinted by it.
std::string LineEnd() { return Sgr(kPlainColour) + std::string(kCrLf); }

std::string FrameLine(int frameColour, char left, char right) {
  return Sgr(frameColour) + left + std::string(kInnerWidth, kDoubleHorizontal) + right +
         LineEnd();
}

}  // namespace

// The leading 0 clears the attributes of earlier sequences; without it, a colour below 8 sent
// after a bright one would stay bright.
std::string Sgr(int fore, int back) {
  const bool bright = fore >= 8;
  return std::string(1, kEsc) + "[0;" + (bright ? "1;" : "") +
         std::to_string(30 + AnsiColourOfPc(fore)) + ";" +
         std::to_string(40 + AnsiColourOfPc(back)) + "m";
}

std::string FrameTop(int frameColour) {
  return FrameLine(frameColour, kDoubleTopLeft, kDoubleTopRight);
}

std::string FrameBottom(int frameColour) {
  return FrameLine(frameColour, kDoubleBottomLeft, kDoubleBottomRight);
}

std::string FrameRule(int frameColour) {
  return FrameLine(frameColour, kDoubleTeeLeft, kDoubleTeeRight);
}

std::string FrameRow(int frameColour, std::string_view content) {
  // After the right frame the cursor stands at column 80; 77 + 1 - 2 = 76 columns back is column
  // 4, behind the frame and two blanks. Content wider than 75 columns would write over the right
  // frame.
  const int back = kInnerWidth + 1 - kContentIndent;
  return Sgr(frameColour) + kDoubleVertical + std::string(kInnerWidth, ' ') + kDoubleVertical +
         kEsc + "[" + std::to_string(back) + "D" + std::string(content) + LineEnd();
}

std::string FrameCentred(int frameColour, int colour, std::string_view text) {
  const int width = static_cast<int>(text.size());
  // An odd blank goes to the right: a 10-character text gets 33 before it and 34 after. The text
  // must fit in 77 characters, or a blank count turns negative.
  const int left = (kInnerWidth - width) / 2;
  const int right = kInnerWidth - width - left;
  return Sgr(frameColour) + kDoubleVertical + Sgr(colour) + std::string(left, ' ') +
         std::string(text) + std::string(right, ' ') + Sgr(frameColour) + kDoubleVertical +
         LineEnd();
}

// The braces make a string of these two characters; parentheses would take the first as a repeat
// count.
std::string CtrlF(char letter) { return std::string{kCtrlF, letter}; }
std::string CtrlK(char letter) { return std::string{kCtrlK, letter}; }
std::string PromptCode(std::string_view code) { return std::string(1, kCtrlK) + std::string(code); }
