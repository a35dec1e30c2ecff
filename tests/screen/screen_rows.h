#pragma once
// The local screen's rows as text, for the screen tests.

#include <string>

#include "door/session/kit_parts.h"
#include "platform/console/local_console.h"

// The characters of one row, columns 1 to 80.
inline std::string ScreenRowText(int row) {
  std::string out;
  for (int col = 1; col <= kScreenCols; ++col) {
    out += static_cast<char>(CellAt(ConsoleScreen(Parts().Console), col, row).ch);
  }
  return out;
}

// A status-line row as drawn: column 1 blank, the text from column 2, blanks to column 80.
inline std::string DrawnStatusRow(const std::string& text) {
  std::string row = " " + text;
  row.resize(kScreenCols, ' ');
  return row;
}
