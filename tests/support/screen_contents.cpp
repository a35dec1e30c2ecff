#include "support/screen_contents.h"

#include <algorithm>
#include <random>
#include <string>

namespace {

using Random = std::mt19937;

int Pick(Random& random, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

// Words of lower-case letters with a capital now and then, up to `width` characters.
std::string Words(Random& random, int width) {
  std::string text;
  while (static_cast<int>(text.size()) < width) {
    if (!text.empty()) text += ' ';
    const int length = Pick(random, 1, 9);
    for (int i = 0; i < length; ++i) {
      text += static_cast<char>((i == 0 && Pick(random, 0, 5) == 0 ? 'A' : 'a') + Pick(random, 0, 25));
    }
  }
  text.resize(static_cast<std::size_t>(width));
  return text;
}

std::string PlainLine(Random& random) { return Words(random, Pick(random, 30, 79)) + "\r\n"; }

// Shades, blocks and box corners and lines, with a space or a letter now and then; a quarter of
// the lines fill all 80 columns (and wrap before their CR LF, as such art does).
std::string ShadeLine(Random& random) {
  static constexpr unsigned char kGlyphs[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
                                              0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9, 0xC9, 0xCD,
                                              0xBB, 0xC8, 0xBC, 0xBA, 0xCC, 0xB9, 0xFE, 0xF9};
  const int width = Pick(random, 0, 3) == 0 ? 80 : Pick(random, 40, 79);
  std::string line;
  for (int i = 0; i < width; ++i) {
    const int k = Pick(random, 0, 31);
    line += k < 24 ? static_cast<char>(kGlyphs[k]) : k < 28 ? ' ' : static_cast<char>('A' + k);
  }
  return line + "\r\n";
}

std::string Sgr(Random& random) {
  switch (Pick(random, 0, 3)) {
    case 0:
      return "\x1b[" + std::to_string(30 + Pick(random, 0, 7)) + "m";
    case 1:
      return "\x1b[" + std::to_string(Pick(random, 0, 1)) + ";" + std::to_string(30 + Pick(random, 0, 7)) + "m";
    case 2:
      return "\x1b[" + std::to_string(Pick(random, 0, 1)) + ";" + std::to_string(30 + Pick(random, 0, 7)) +
             ";" + std::to_string(40 + Pick(random, 0, 7)) + "m";
    default:
      return "\x1b[" + std::to_string(40 + Pick(random, 0, 7)) + "m";
  }
}

// An SGR sequence every 2 to 8 glyphs, ESC[nC over empty stretches, up to 79 columns a line.
std::string AnsiArtLine(Random& random) {
  static constexpr unsigned char kGlyphs[] = {0xDB, 0xDC, 0xDF, 0xB0, 0xB1, 0xB2, 0xDD, 0xDE, ' ', '.', ':', '$'};
  std::string line;
  int col = 0;
  const int width = Pick(random, 60, 79);
  while (col < width) {
    if (Pick(random, 0, 5) == 0) {
      const int skip = std::min(width - col, Pick(random, 1, 12));
      line += "\x1b[" + std::to_string(skip) + "C";
      col += skip;
      continue;
    }
    line += Sgr(random);
    const int run = std::min(width - col, Pick(random, 2, 8));
    for (int i = 0; i < run; ++i) line += static_cast<char>(kGlyphs[Pick(random, 0, 11)]);
    col += run;
  }
  return line + "\r\n";
}

// What a screen file's colour codes, names, times and dates become: the door's full colour
// sequence before each field, the field's text, and a line end.
std::string ScreenCodeLine(Random& random) {
  static const std::string kFields[] = {"Vera Voter", "Springfield", "Vera", "12:34:56", "06/11/24", "59", "YES"};
  std::string line;
  const int fields = Pick(random, 2, 6);
  for (int i = 0; i < fields; ++i) {
    const int fore = Pick(random, 0, 7);
    const int back = Pick(random, 0, 7);
    line += (Pick(random, 0, 7) == 0 ? "\x1b[1;5" : "\x1b[0;" + std::to_string(Pick(random, 0, 1))) + ";3" +
            std::to_string(fore) + ";4" + std::to_string(back) + "m";
    line += Words(random, Pick(random, 2, 10)) + " " + kFields[Pick(random, 0, 6)] + " ";
  }
  return line + "\r\n";
}

}  // namespace

std::string_view ScreenKindName(ScreenKind kind) {
  switch (kind) {
    case ScreenKind::PlainText:
      return "plain ASCII lines";
    case ScreenKind::ShadeAndBoxArt:
      return "CP437 shade and box art";
    case ScreenKind::AnsiArt:
      return "ANSI art (SGR every 2-8 glyphs, ESC[nC)";
    case ScreenKind::ExpandedScreenCodes:
      return "screen codes on every line, expanded";
    case ScreenKind::ClearEvery2KiB:
      return "plain text with ESC[2J every 2 KiB";
  }
  return "?";
}

std::string GeneratedScreen(ScreenKind kind, std::size_t size, uint32_t seed) {
  Random random(seed);
  std::string screen;
  std::size_t nextClear = 0;
  while (screen.size() < size) {
    switch (kind) {
      case ScreenKind::PlainText:
        screen += PlainLine(random);
        break;
      case ScreenKind::ShadeAndBoxArt:
        screen += ShadeLine(random);
        break;
      case ScreenKind::AnsiArt:
        screen += AnsiArtLine(random);
        break;
      case ScreenKind::ExpandedScreenCodes:
        screen += ScreenCodeLine(random);
        break;
      case ScreenKind::ClearEvery2KiB:
        if (screen.size() >= nextClear) {
          screen += "\x1b[2J";
          nextClear += 2048;
        }
        screen += PlainLine(random);
        break;
    }
  }
  return screen;
}
