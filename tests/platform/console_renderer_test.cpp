// The full-screen view's pure parts: the frame diff and the text left after closing.
#include <gtest/gtest.h>

#include "platform/console/cp437_glyphs.h"
#include "platform/console/screen_renderer.h"

namespace {

ScreenFrame BlankFrame() {
  ScreenFrame frame;
  frame.fill(ScreenCell{' ', 0x07});
  return frame;
}

TEST(ScreenRenderer, SameFramesNeedNothing) {
  EXPECT_TRUE(FrameDiff(BlankFrame(), BlankFrame()).empty());
}

TEST(ScreenRenderer, DiffHoldsOnlyChangedCellsInRowOrder) {
  ScreenFrame a = BlankFrame();
  ScreenFrame b = a;
  b[0] = ScreenCell{'A', 0x07};                   // 1,1: new character
  b[79] = ScreenCell{' ', 0x70};                  // 80,1: new attribute only
  b[24 * 80 + 79] = ScreenCell{0xDB, 0x1E};        // 80,25: last cell
  std::vector<CellUpdate> diff = FrameDiff(a, b);
  std::vector<CellUpdate> expected = {
      {1, 1, {'A', 0x07}}, {80, 1, {' ', 0x70}}, {80, 25, {0xDB, 0x1E}}};
  EXPECT_EQ(diff, expected);
  EXPECT_TRUE(FrameDiff(b, b).empty());
}

TEST(ScreenRenderer, ScrolledScreenChangesEveryRowWithText) {
  LocalScreen screen;
  ConsoleWrite(screen, "one\r\ntwo\r\nthree");
  ScreenFrame before = screen.cells;
  ConsoleWrite(screen, "\x1b[25;1H\n");
  std::vector<CellUpdate> diff = FrameDiff(before, screen.cells);
  // Rows now read "two", "three", blank: only the cells whose character changed are listed.
  for (const CellUpdate& u : diff) {
    EXPECT_EQ(u.cell, CellAt(screen, u.col, u.row));
    EXPECT_NE(before[(u.row - 1) * 80 + u.col - 1], u.cell);
  }
  EXPECT_EQ(diff.size(), 3u + 4u + 5u);  // one/two, two/three (the t stays), three/blank
}

TEST(ScreenRenderer, TextLinesKeepLayoutAndDropTrailingBlankRows) {
  LocalScreen screen;
  ConsoleWrite(screen, "Error: TVOTE.DAT not found.   \r\n\r\n\xc9\xcd\xbb");
  EXPECT_EQ(ScreenTextLines(screen), "Error: TVOTE.DAT not found.\n\n\u2554\u2550\u2557\n");
  EXPECT_EQ(ScreenTextLines(LocalScreen{}), "");
}

TEST(Cp437Glyphs, PcCharacterRom) {
  EXPECT_EQ(Cp437Glyph('A'), U'A');
  EXPECT_EQ(Cp437Glyph(0x01), U'\u263A');
  EXPECT_EQ(Cp437Glyph(0x7F), U'\u2302');
  EXPECT_EQ(Cp437Glyph(0xB0), U'\u2591');
  EXPECT_EQ(Cp437Glyph(0xE1), U'\u00DF');
  EXPECT_EQ(Cp437Glyph(0xFE), U'\u25A0');
  EXPECT_EQ(Cp437GlyphUtf8(0xC4), "\u2500");
  EXPECT_EQ(Cp437GlyphUtf8(0x9B), "\u00A2");
}

}  // namespace
