// The 80 x 25 screen fitted to terminals of other sizes: which rows and columns show, where the
// status line and the cursor land.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "platform/console/screen_renderer.h"

namespace {

// Each screen row holds its own letter (row 1 'A' ... row 25 'Y') in columns 1 to 79, and '#'
// in column 80, so a view names the rows and columns it shows.
LocalScreen LetteredScreen(int cursorCol, int cursorRow) {
  LocalScreen screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      CellAt(screen, col, row) = ScreenCell{static_cast<uint8_t>(col == kScreenCols ? '#' : 'A' + row - 1),
                                            static_cast<uint8_t>(row)};
    }
  }
  screen.cursorCol = cursorCol;
  screen.cursorRow = cursorRow;
  return screen;
}

const ScreenCell& ViewCell(const ScreenView& view, int col, int row) {
  return view.cells[(row - 1) * kScreenCols + col - 1];
}

struct ViewCase {
  const char* name;
  TerminalSize terminal;
  bool statusShown;
  int cursorRow;
  std::string rows;  // the letter of the screen row shown on each terminal row, top down
  int viewCursorRow;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class ViewRows : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewRows, ShowTheCursorRowAndKeepTheStatusLineAtTheBottom) {
  const ViewCase& c = GetParam();
  ScreenView view = ComposeView(LetteredScreen(7, c.cursorRow), c.statusShown, c.terminal);
  std::string shown;
  for (int row = 1; row <= kScreenRows; ++row) {
    char letter = static_cast<char>(ViewCell(view, 1, row).ch);
    if (letter != ' ') shown += letter;
    // A row shows one screen row whole, in its own colours.
    int lastTextCol = std::min(c.terminal.cols, kScreenCols - 1);
    EXPECT_EQ(ViewCell(view, lastTextCol, row), ViewCell(view, 1, row)) << "row " << row;
  }
  EXPECT_EQ(shown, c.rows);
  EXPECT_EQ(view.cursorRow, c.viewCursorRow);
  EXPECT_EQ(view.cursorCol, 7);
  // The cursor sits on the screen row it is on.
  EXPECT_EQ(ViewCell(view, 1, view.cursorRow).ch, 'A' + c.cursorRow - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ViewRows,
    ::testing::Values(
        ViewCase{"Full", {25, 80}, false, 25, "ABCDEFGHIJKLMNOPQRSTUVWXY", 25},
        ViewCase{"FullWithStatus", {25, 80}, true, 23, "ABCDEFGHIJKLMNOPQRSTUVWXY", 23},
        ViewCase{"Larger", {40, 120}, true, 23, "ABCDEFGHIJKLMNOPQRSTUVWXY", 23},
        ViewCase{"OneShortCursorOnLastRow", {24, 80}, false, 25, "BCDEFGHIJKLMNOPQRSTUVWXY", 24},
        ViewCase{"OneShortCursorHigh", {24, 80}, false, 10, "ABCDEFGHIJKLMNOPQRSTUVWX", 10},
        ViewCase{"OneShortWithStatus", {24, 80}, true, 23, "BCDEFGHIJKLMNOPQRSTUVWXY", 22},
        ViewCase{"OneShortWithStatusCursorHigh", {24, 80}, true, 3, "ABCDEFGHIJKLMNOPQRSTUVXY", 3},
        ViewCase{"ShortWithStatus", {20, 70}, true, 23, "FGHIJKLMNOPQRSTUVWXY", 18},
        ViewCase{"ShortWithStatusCursorMidway", {20, 70}, true, 20, "CDEFGHIJKLMNOPQRSTXY", 18},
        ViewCase{"ShortCursorOnStatusRow", {20, 70}, true, 25, "FGHIJKLMNOPQRSTUVWXY", 20},
        ViewCase{"ShortHidden", {20, 70}, false, 1, "ABCDEFGHIJKLMNOPQRST", 1},
        ViewCase{"ShortHiddenCursorOnLastRow", {20, 70}, false, 25, "FGHIJKLMNOPQRSTUVWXY", 20},
        ViewCase{"TooShortForTheStatusLine", {2, 80}, true, 10, "IJ", 2},
        ViewCase{"OneRow", {1, 80}, true, 12, "L", 1}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

TEST(ViewColumns, NarrowTerminalShowsTheLeftPart) {
  struct Case {
    int cols;
    int cursorCol;
    int shownCols;
    int viewCursorCol;
  };
  for (const Case& c : {Case{80, 80, 80, 80}, Case{120, 80, 80, 80}, Case{70, 40, 70, 40},
                        Case{70, 75, 70, 70}, Case{1, 5, 1, 1}}) {
    ScreenView view = ComposeView(LetteredScreen(c.cursorCol, 25), false, {25, c.cols});
    for (int col = 1; col <= kScreenCols; ++col) {
      ScreenCell expected = col <= c.shownCols ? CellAt(LetteredScreen(1, 1), col, 25) : ScreenCell{};
      ASSERT_EQ(ViewCell(view, col, 25), expected) << c.cols << " columns, column " << col;
    }
    EXPECT_EQ(view.cursorCol, c.viewCursorCol) << c.cols << " columns";
  }
}

TEST(ViewDiff, ScrollingBandRedrawsOnlyWhatMoved) {
  // On a 24-row terminal the cursor moving from row 24 to 25 moves the band by one row.
  LocalScreen screen;
  for (int row = 1; row <= kScreenRows; ++row) CellAt(screen, 1, row).ch = static_cast<uint8_t>('A' + row - 1);
  screen.cursorRow = 24;
  ScreenView before = ComposeView(screen, false, {24, 80});
  screen.cursorRow = 25;
  ScreenView after = ComposeView(screen, false, {24, 80});
  std::vector<CellUpdate> diff = FrameDiff(before.cells, after.cells);
  ASSERT_EQ(diff.size(), 24u);
  for (const CellUpdate& u : diff) {
    EXPECT_EQ(u.col, 1);
    EXPECT_EQ(u.cell.ch, 'A' + u.row);  // terminal row r now shows screen row r + 1
  }
}

}  // namespace
