// Direct cell access of the screen manager, on a screen of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/screen/screen_manager.h"

namespace {

// These tests write, fill, scroll, move, save and restore cells of a screen owned by the fixture,
// then read the cells back. Coordinates are 1-based with column before row, and rectangles include
// both corners. Since gtest builds a new fixture for each test, no cells or cursor position carry
// over between them.
class ScreenManagerTest : public ::testing::Test {
 protected:
  // Collects characters only, from column `from` to `to` inclusive; attributes need a separate
  // CellAt check.
  std::string Row(int row, int from = 1, int to = kScreenCols) {
    std::string out;
    for (int col = from; col <= to; ++col) out += static_cast<char>(CellAt(screen_, col, row).ch);
    return out;
  }

  // Each row r holds its number's letter ('A' + r - 1) in every column, attribute r.
  LocalScreen screen_;

  void FillRows() {
    for (int row = 1; row <= kScreenRows; ++row) {
      WriteAttrText(screen_, 1, row, static_cast<uint8_t>(row), std::string(kScreenCols, static_cast<char>('A' + row - 1)));
    }
  }
};

TEST_F(ScreenManagerTest, FillRectBlanksItsCellsAndNothingElse) {
  struct Rect {
    int x1, y1, x2, y2;
  };
  const Rect rects[] = {
      {1, 24, 80, 25},  // the status rows
      {1, 1, 80, 25},   // the whole screen
      {5, 3, 9, 7},     // inside, away from every edge
      {80, 25, 80, 25}, // the last cell alone
      {1, 10, 80, 10},  // one whole row
  };
  for (const Rect& r : rects) {
    // Refilled on each pass, because the previous rectangle left blanks that would count as
    // changes outside the next one.
    FillRows();
    FillRect(screen_, r.x1, r.y1, r.x2, r.y2, 0x70);
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        const bool inside = col >= r.x1 && col <= r.x2 && row >= r.y1 && row <= r.y2;
        const ScreenCell expected =
            inside ? ScreenCell{0x20, 0x70}
                   : ScreenCell{static_cast<uint8_t>('A' + row - 1), static_cast<uint8_t>(row)};
        // ASSERT rather than EXPECT ends the test at the first wrong cell, instead of reporting up
        // to 2000 of them.
        ASSERT_EQ(CellAt(screen_, col, row), expected)
            << "cell " << col << "," << row << " after filling " << r.x1 << "," << r.y1 << "-"
            << r.x2 << "," << r.y2;
      }
    }
  }
}

TEST_F(ScreenManagerTest, WriteAttrTextRunsIntoNextRowAndStopsAtScreenEnd) {
  // Columns 79 and 80 take "ab", so 'c' lands in column 1 of row 2.
  WriteAttrText(screen_, 79, 1, 0x1F, "abc");
  EXPECT_EQ(Row(1, 79, 80), "ab");
  EXPECT_EQ(CellAt(screen_, 1, 2), (ScreenCell{'c', 0x1F}));
  WriteAttrText(screen_, 79, 25, 0x1F, "xyz");  // nothing past the last cell
  EXPECT_EQ(Row(25, 79, 80), "xy");
}

TEST_F(ScreenManagerTest, WriteTextKeepsAttributes) {
  FillRect(screen_, 1, 1, 80, 1, 0x4E);
  WriteText(screen_, 5, 1, "Hi");
  EXPECT_EQ(CellAt(screen_, 5, 1), (ScreenCell{'H', 0x4E}));
  EXPECT_EQ(CellAt(screen_, 6, 1), (ScreenCell{'i', 0x4E}));
}

TEST_F(ScreenManagerTest, WritesLeaveCursorAlone) {
  // Column 7, row 9 lies inside the region scrolled below, so a scroll that carried the cursor
  // along would show.
  screen_.cursorCol = 7;
  screen_.cursorRow = 9;
  WriteAttrText(screen_, 1, 1, 0x70, "status");
  FillRect(screen_, 1, 24, 80, 25, 0x70);
  ScrollUp(screen_, 1, 1, 80, 23);
  EXPECT_EQ(screen_.cursorCol, 7);
  EXPECT_EQ(screen_.cursorRow, 9);
}

TEST_F(ScreenManagerTest, ScrollUpMovesRowsAndKeepsStatusRows) {
  FillRows();
  ScrollUp(screen_, 1, 1, 80, 23);
  EXPECT_EQ(Row(1), std::string(80, 'B'));
  // Row 22 now holds what row 23 held: 'W', the 23rd letter, with attribute 23.
  EXPECT_EQ(Row(22), std::string(80, 'W'));
  EXPECT_EQ(Row(23), std::string(80, ' '));
  EXPECT_EQ(CellAt(screen_, 1, 23).attr, 23);  // the blanked row keeps its attributes
  EXPECT_EQ(CellAt(screen_, 1, 22).attr, 23);
  EXPECT_EQ(Row(24), std::string(80, 'X'));
  EXPECT_EQ(Row(25), std::string(80, 'Y'));
}

TEST_F(ScreenManagerTest, ScrollUpOfOneRowBlanksIt) {
  FillRows();
  ScrollUp(screen_, 10, 5, 20, 5);
  // Columns 10 to 20 are eleven blanks; the 'E' on each side shows that columns 9 and 21 stayed.
  EXPECT_EQ(Row(5, 9, 21), "E           E");
}

TEST_F(ScreenManagerTest, MoveRectOverlappingDownAndRight) {
  WriteAttrText(screen_, 1, 1, 7, "abc");
  WriteAttrText(screen_, 1, 2, 7, "def");
  // Row 2 is both source and target. Copying top row first would overwrite "def" before it is
  // read, leaving " dab" in row 3.
  MoveRect(screen_, 1, 1, 3, 2, 2, 2);
  EXPECT_EQ(Row(1, 1, 4), "abc ");
  EXPECT_EQ(Row(2, 1, 4), "dabc");
  EXPECT_EQ(Row(3, 1, 4), " def");
}

TEST_F(ScreenManagerTest, MoveRectOffTheScreenDoesNothing) {
  FillRows();
  MoveRect(screen_, 1, 1, 10, 2, 75, 1);
  EXPECT_EQ(Row(1), std::string(80, 'A'));
}

TEST_F(ScreenManagerTest, SaveAndRestoreRectLayout) {
  FillRows();
  std::vector<ScreenCell> buffer;
  SaveRect(screen_, 3, 2, 5, 3, buffer);
  ASSERT_EQ(buffer.size(), 6u);
  EXPECT_EQ(buffer[0], (ScreenCell{'B', 2}));
  // Cells are stored row by row: the rectangle is three wide, so index 3 starts its second row.
  EXPECT_EQ(buffer[3], (ScreenCell{'C', 3}));
  RestoreRect(screen_, 1, 10, 3, 11, buffer);
  // The 'J' in column 4 shows that the restore stops at its right edge.
  EXPECT_EQ(Row(10, 1, 4), "BBBJ");
  EXPECT_EQ(Row(11, 1, 4), "CCCK");
}

TEST_F(ScreenManagerTest, ScreenToMemUsesByteOffsets) {
  WriteAttrText(screen_, 3, 2, 0x1E, "xy");
  ScreenCell cells[2];
  // A row takes 160 bytes, two per cell, so column 3 of row 2 is at 160 + 4 = 164.
  ScreenToMem(screen_, (2 - 1) * 160 + (3 - 1) * 2, cells, 2);
  EXPECT_EQ(cells[0], (ScreenCell{'x', 0x1E}));
  EXPECT_EQ(cells[1], (ScreenCell{'y', 0x1E}));
  MemToScreen(screen_, cells, 0, 2);
  EXPECT_EQ(Row(1, 1, 2), "xy");
  MemToScreen(screen_, cells, 1999 * 2, 2);  // only the last cell is on the screen
  EXPECT_EQ(CellAt(screen_, 80, 25).ch, 'x');
}

}  // namespace
