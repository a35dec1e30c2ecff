#pragma once
// Direct access to the local screen's cells.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/console/local_console.h"

void WriteAttrText(int col, int row, uint8_t attr, std::string_view text);
void WriteText(int col, int row, std::string_view text);
void FillRect(int x1, int y1, int x2, int y2, uint8_t attr);
void ScreenToMem(int screenOffset, ScreenCell* memory, int count);
void MemToScreen(const ScreenCell* memory, int screenOffset, int count);
void SaveRect(int x1, int y1, int x2, int y2, std::vector<ScreenCell>& buffer);
void RestoreRect(int x1, int y1, int x2, int y2, const std::vector<ScreenCell>& buffer);
void MoveRect(int x1, int y1, int x2, int y2, int toCol, int toRow);
void ScrollUp(int x1, int y1, int x2, int y2);
