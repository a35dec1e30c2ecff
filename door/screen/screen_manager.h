/*
 * Columns and rows count from 1 and a rectangle includes both its corners.
 */
#pragma once
// Direct access to a screen's cells; each operation works on the screen it is given.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/console/local_screen.h"

void WriteAttrText(LocalScreen& screen, int col, int row, uint8_t attr, std::string_view text);
void WriteText(LocalScreen& screen, int col, int row, std::string_view text);
void FillRect(LocalScreen& screen, int x1, int y1, int x2, int y2, uint8_t attr);
// The offset counts bytes, two to a cell, but count is in cells; memory must have room for count
// cells, and copying stops at the screen's end.
void ScreenToMem(const LocalScreen& screen, int screenOffset, ScreenCell* memory, int count);
void MemToScreen(LocalScreen& screen, const ScreenCell* memory, int screenOffset, int count);
void SaveRect(const LocalScreen& screen, int x1, int y1, int x2, int y2, std::vector<ScreenCell>& buffer);
void RestoreRect(LocalScreen& screen, int x1, int y1, int x2, int y2, const std::vector<ScreenCell>& buffer);
// Cells of the source that the target does not cover keep their contents.
void MoveRect(LocalScreen& screen, int x1, int y1, int x2, int y2, int toCol, int toRow);
void ScrollUp(LocalScreen& screen, int x1, int y1, int x2, int y2);
