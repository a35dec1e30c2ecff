#pragma once
// A screen file's text cut into lines, block by block, so a file of any size is read in large
// blocks: a line ends at CR (an LF right after it belongs to the end, even in the next block),
// a lone LF is part of the line, Ctrl-Z ends the text, and a line keeps its first 255
// characters. A line that lies inside one block is handed on as a view into it.

#include <functional>
#include <string>
#include <string_view>

using ScreenLineSink = std::function<void(std::string_view line)>;

struct ScreenLines {
  std::string carry;     // the start of a line that the next block goes on with
  bool afterCr = false;  // the last block ended on a CR: a leading LF belongs to it
  bool ended = false;    // Ctrl-Z seen: nothing more is a line
};

// Hands every line that ends in `block` to onLine, in order.
void FeedScreenText(ScreenLines& lines, std::string_view block, const ScreenLineSink& onLine);
// At the end of the text: a last line without a line end is still a line.
void FinishScreenText(ScreenLines& lines, const ScreenLineSink& onLine);
