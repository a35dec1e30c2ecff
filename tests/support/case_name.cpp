/*
 * Turns arbitrary bytes into a name made of ASCII letters, digits and underscores. CaseName walks
 * the text once, keeps the alphanumerics and takes a word from ByteWord for each other byte,
 * setting words off with underscores.
 */
#include "support/case_name.h"

#include <cctype>
#include <cstdio>

namespace {

// Longer names are cut: enough to tell the cases of one suite apart, short enough to read.
constexpr std::size_t kLongestName = 48;

std::string ByteWord(unsigned char byte) {
  switch (byte) {
    case 0x00: return "Nul";
    case 0x07: return "Bell";
    case 0x08: return "Backspace";
    case 0x09: return "Tab";
    case 0x0A: return "Lf";
    case 0x0B: return "CtrlK";
    case 0x0C: return "FormFeed";
    case 0x0D: return "Cr";
    case 0x1B: return "Esc";
    case 0x7F: return "Del";
    case ' ': return "Space";
    case '-': return "Minus";
    case '+': return "Plus";
    case '$': return "Dollar";
    case '=': return "Equals";
    case '/': return "Slash";
    case '\\': return "Backslash";
    case ':': return "Colon";
    case ';': return "Semicolon";
    case ',': return "Comma";
    case '.': return "Dot";
    case '|': return "Bar";
    case '~': return "Tilde";
    case '{': return "LeftBrace";
    case '}': return "RightBrace";
    case '[': return "LeftBracket";
    case ']': return "RightBracket";
    case '*': return "Star";
    case '#': return "Hash";
    case '!': return "Bang";
    case '?': return "Question";
    case '"': return "Quote";
    case '\'': return "Apostrophe";
    default: break;
  }
  // Holds "x", two hex digits and the terminator, so byte 0x80 gives "x80".
  char hex[8];
  std::snprintf(hex, sizeof hex, "x%02X", byte);
  return hex;
}

}  // namespace

std::string CaseName(std::string_view text) {
  if (text.empty()) return "Empty";
  std::string name;
  // Tells a letter after a word, which needs an underscore, from one that continues a run: in
  // "-$1F" the 1 gets one, the F does not.
  bool afterWord = false;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && std::isalnum(byte)) {
      if (afterWord) name += '_';
      name += c;
      afterWord = false;
    } else {
      if (!name.empty()) name += '_';
      name += ByteWord(byte);
      afterWord = true;
    }
  }
  // The cut can fall right after a separator, so trailing underscores go too. The first character
  // is never an underscore, so the name cannot become empty.
  if (name.size() > kLongestName) name.resize(kLongestName);
  while (name.back() == '_') name.pop_back();
  return name;
}
