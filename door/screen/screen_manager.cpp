/*
 * Reads and writes a LocalScreen's cells in place. Rectangle functions check their corners first
 * and leave the screen alone when these fail, while text and offset copies are checked cell by
 * cell. SaveRect and RestoreRect pass rows through ScreenToMem and MemToScreen, and MoveRect and
 * ScrollUp build on them.
 */
#include "door/screen/screen_manager.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kScreenCells = kScreenCols * kScreenRows;
constexpr int kBytesPerCell = 2;
constexpr uint8_t kBlank = ' ';

// Text runs on from a row's end into the next row; cells past the screen's end are not written.
bool InsideScreen(int index) { return index >= 0 && index < kScreenCells; }

// A rectangle is used only where it lies on the screen, corners in order.
bool ValidRect(int x1, int y1, int x2, int y2) {
  return x1 >= 1 && y1 >= 1 && x2 <= kScreenCols && y2 <= kScreenRows && x1 <= x2 && y1 <= y2;
}

}  // namespace

void WriteAttrText(LocalScreen& screen, int col, int row, uint8_t attr, std::string_view text) {
  // The index may start below zero: from -2, "ABCD" loses A and B and puts C and D in cells 0 and
  // 1.
  int index = CellIndex(col, row);
  for (char c : text) {
    if (InsideScreen(index)) screen.cells[index] = ScreenCell{static_cast<uint8_t>(c), attr};
    ++index;
  }
}

void WriteText(LocalScreen& screen, int col, int row, std::string_view text) {
  int index = CellIndex(col, row);
  for (char c : text) {
    if (InsideScreen(index)) screen.cells[index].ch = static_cast<uint8_t>(c);
    ++index;
  }
}

void FillRect(LocalScreen& screen, int x1, int y1, int x2, int y2, uint8_t attr) {
  if (!ValidRect(x1, y1, x2, y2)) return;
  for (int row = y1; row <= y2; ++row) {
    for (int col = x1; col <= x2; ++col) CellAt(screen, col, row) = ScreenCell{kBlank, attr};
  }
}

void ScreenToMem(const LocalScreen& screen, int screenOffset, ScreenCell* memory, int count) {
  // Both bytes of a cell lead to the same cell: offsets 160 and 161 give cell 80.
  int first = screenOffset / kBytesPerCell;
  for (int i = 0; i < count && InsideScreen(first + i); ++i) memory[i] = screen.cells[first + i];
}

void MemToScreen(LocalScreen& screen, const ScreenCell* memory, int screenOffset, int count) {
  int first = screenOffset / kBytesPerCell;
  for (int i = 0; i < count && InsideScreen(first + i); ++i) screen.cells[first + i] = memory[i];
}

void SaveRect(const LocalScreen& screen, int x1, int y1, int x2, int y2, std::vector<ScreenCell>& buffer) {
  // Cleared before the check, so a refused rectangle leaves an empty buffer, which RestoreRect
  // then ignores.
  buffer.clear();
  if (!ValidRect(x1, y1, x2, y2)) return;
  int width = x2 - x1 + 1;
  buffer.resize(static_cast<std::size_t>(width * (y2 - y1 + 1)));
  for (int row = y1; row <= y2; ++row) {
    ScreenToMem(screen, CellIndex(x1, row) * kBytesPerCell, &buffer[(row - y1) * width], width);
  }
}

void RestoreRect(LocalScreen& screen, int x1, int y1, int x2, int y2, const std::vector<ScreenCell>& buffer) {
  if (!ValidRect(x1, y1, x2, y2)) return;
  int width = x2 - x1 + 1;
  // The buffer holds no width of its own: columns 3 to 5 of two rows need 6 cells, the second row
  // from index 3, so restore with the width it was saved with.
  if (buffer.size() < static_cast<std::size_t>(width * (y2 - y1 + 1))) return;
  for (int row = y1; row <= y2; ++row) {
    MemToScreen(screen, &buffer[(row - y1) * width], CellIndex(x1, row) * kBytesPerCell, width);
  }
}

void MoveRect(LocalScreen& screen, int x1, int y1, int x2, int y2, int toCol, int toRow) {
  int toRight = toCol + x2 - x1;
  int toBottom = toRow + y2 - y1;
  if (!ValidRect(x1, y1, x2, y2) || !ValidRect(toCol, toRow, toRight, toBottom)) return;
  // The whole source is saved first, so source and target may overlap.
  std::vector<ScreenCell> buffer;
  SaveRect(screen, x1, y1, x2, y2, buffer);
  RestoreRect(screen, toCol, toRow, toRight, toBottom, buffer);
}

void ScrollUp(LocalScreen& screen, int x1, int y1, int x2, int y2) {
  if (!ValidRect(x1, y1, x2, y2)) return;
  // A single row has nothing below it to move up and is only blanked.
  if (y2 > y1) MoveRect(screen, x1, y1 + 1, x2, y2, x1, y1);
  // WriteText changes characters only, so the blanked row keeps its colours.
  WriteText(screen, x1, y2, std::string(static_cast<std::size_t>(x2 - x1 + 1), static_cast<char>(kBlank)));
}
