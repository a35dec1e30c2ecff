/*
 * Makes sample screens by adding generated lines to a string until it is long enough, then cutting
 * it to the exact size. A single seeded generator supplies the random choices, so their number and
 * order decide the bytes: one more draw anywhere changes what follows it.
 */
#include "support/screen_samples.h"

#include <random>

namespace {

constexpr std::string_view kWords[] = {"the",    "vote",  "new",     "user", "sysop",
                                       "board",  "call",  "message", "yes",  "no",
                                       "access", "level", "comment"};
// Shades, blocks and single and double box lines.
constexpr std::string_view kArtBytes =
    "\xB0\xB1\xB2\xDB\xDC\xDF\xDD\xDE\xC4\xCD\xB3\xBA\xC9\xBB\xC8\xBC\xDA\xBF\xC0\xD9\xCE\xC5";

// Each line method appends to the caller's string, so a sample grows in place. Equal bytes for a
// seed hold within one standard library, since the standard leaves the method of
// uniform_int_distribution open.
class Sampler {
 public:
  explicit Sampler(uint32_t seed) : random_(seed) {}
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  template <typename List>
  auto Pick(const List& list) {
    // Between includes both ends, hence the size less one; the list must not be empty.
    return list[static_cast<std::size_t>(Between(0, static_cast<int>(std::size(list)) - 1))];
  }

  void PlainLine(std::string& out) {
    const std::size_t width = static_cast<std::size_t>(Between(30, 79));
    std::string line;
    while (line.size() < width) {
      if (!line.empty()) line += ' ';
      line += Pick(kWords);
    }
    // The last word usually runs past the width and is cut, so a line may end inside a word.
    line.resize(width);
    out += line + "\r\n";
  }
  void ArtLine(std::string& out) {
    // One column short of 80, so the line does not wrap before its CR LF.
    for (int col = 0; col < 79; ++col) out += Between(0, 9) == 0 ? ' ' : Pick(kArtBytes);
    out += "\r\n";
  }
  void AnsiLine(std::string& out) {
    int col = 0;
    while (col < 79) {
      out += "\x1b[" + std::to_string(Between(0, 1)) + ";" + std::to_string(Between(30, 37));
      if (Between(0, 1) == 0) out += ";" + std::to_string(Between(40, 47));
      out += 'm';
      if (Between(0, 5) == 0) {
        const int move = Between(1, 9);
        out += "\x1b[" + std::to_string(move) + "C";
        // The move is not held to the width: from column 78 a move of 9 gives 87, the glyph loop
        // is skipped and the line ends.
        col += move;
      }
      for (int glyph = Between(2, 8); glyph > 0 && col < 79; --glyph, ++col) {
        out += Between(0, 3) == 0 ? static_cast<char>(Between('A', 'Z')) : Pick(kArtBytes);
      }
    }
    out += "\x1b[0m\r\n";
  }
  void EveryByteLine(std::string& out) {
    for (int b = 0; b < 256; ++b) out += static_cast<char>(b);
    // Follows the 0xFF that ended the count, so 2 to 10 stand together before the random byte,
    // which may itself be 0xFF. No line end is added.
    out.append(static_cast<std::size_t>(Between(1, 9)), '\xFF');
    out += static_cast<char>(Between(0, 255));
  }

 private:
  std::mt19937 random_;
};

}  // namespace

std::string_view ScreenContentName(ScreenContent content) {
  switch (content) {
    case ScreenContent::Plain:
      return "plain";
    case ScreenContent::ShadeArt:
      return "shade and box art";
    case ScreenContent::AnsiArt:
      return "ANSI art";
    case ScreenContent::EveryByte:
      return "every byte";
    case ScreenContent::Clears:
      return "clears";
  }
  return "?";
}

std::string ScreenSample(ScreenContent content, std::size_t size, uint32_t seed) {
  Sampler sampler(seed);
  std::string out;
  std::size_t nextClear = 0;
  while (out.size() < size) {
    switch (content) {
      case ScreenContent::Plain:
        sampler.PlainLine(out);
        break;
      case ScreenContent::ShadeArt:
        sampler.ArtLine(out);
        break;
      case ScreenContent::AnsiArt:
        sampler.AnsiLine(out);
        break;
      case ScreenContent::EveryByte:
        sampler.EveryByteLine(out);
        break;
      case ScreenContent::Clears:
        // The first clear opens the sample. Later ones wait for the first line start at or past
        // 2048, 4096 and so on, so the overshoot of one does not delay the next.
        if (out.size() >= nextClear) {
          out += "\x1b[2J";
          nextClear += 2048;
        }
        sampler.PlainLine(out);
        break;
    }
  }
  // May cut through a line or an escape sequence.
  out.resize(size);
  return out;
}
