// A screen file's text cut into lines block by block gives the lines that the text file reader
// gives for the same file, wherever the blocks break.
#include "door/screen/screen_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files_test_dir.h"
#include "platform/files/dos_file.h"

namespace {

using Lines = std::vector<std::string>;

// The text fed in blocks of `blockSize` bytes (the last one shorter).
Lines Split(std::string_view text, std::size_t blockSize) {
  Lines lines;
  const ScreenLineSink keep = [&lines](std::string_view line) { lines.emplace_back(line); };
  ScreenLines state;
  for (std::size_t at = 0; at < text.size(); at += blockSize) {
    FeedScreenText(state, text.substr(at, blockSize), keep);
  }
  FinishScreenText(state, keep);
  return lines;
}

class ScreenLinesTest : public FilesTest {
 protected:
  // What the line reader makes of the text written to a real file.
  Lines ReadByLines(const std::string& text) {
    Write("SCREEN.ANS", text);
    TextFile file;
    EXPECT_EQ(OpenTextFile(file, "SCREEN.ANS", LineRule::ScreenLineEnd), kDosOk);
    Lines lines;
    std::string line;
    while (ReadTextLine(file, line)) lines.push_back(line);
    return lines;
  }
};

TEST_F(ScreenLinesTest, LinesAsTheLineReaderGivesThemAtEveryBlockSize) {
  const std::string longLine(300, 'x');
  const std::vector<std::string> texts = {
      "",
      "one\r\ntwo\r\n",
      "a\nb\r\nc\n",          // a lone LF is part of the line
      "a\rb",                 // CR alone ends a line
      "a\r\n\nb\r\n",         // the second LF starts the next line
      "\r\n\r\n\r",           // empty lines
      "a\r\nb\x1a\r\nc",      // Ctrl-Z ends the text
      "ab\x1a",
      "\x1a" "ab\r\n",
      "x\r\x1a\n",
      longLine + "\r\n" + longLine + "tail",
      std::string(255, 'y') + "\r" + std::string(254, 'z') + "\n\r\n",
      std::string("\0\xff\x1b[2J\x0b]497\r\n", 12),
  };
  for (const std::string& text : texts) {
    const Lines expected = ReadByLines(text);
    for (std::size_t blockSize : {1u, 2u, 3u, 5u, 64u, 256u, 4096u}) {
      EXPECT_EQ(Split(text, blockSize), expected) << "blocks of " << blockSize << ": " << text;
    }
  }
}

TEST_F(ScreenLinesTest, CorpusScreensSplitAsTheLineReaderSplitsThem) {
  const std::filesystem::path corpus =
      std::filesystem::path(TVOTE_SOURCE_DIR) / "fuzz" / "corpus" / "show_file_fuzz";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const Lines expected = ReadByLines(text);
    for (std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{100}, text.size() + 1}) {
      EXPECT_EQ(Split(text, blockSize), expected) << entry.path() << " in blocks of " << blockSize;
    }
    ++files;
  }
  EXPECT_GT(files, 0) << "no screens in " << corpus;
}

TEST(ScreenLines, LineInsideOneBlockIsAViewIntoIt) {
  const std::string block = "first\r\nsecond\r\n";
  std::vector<const char*> starts;
  ScreenLines state;
  FeedScreenText(state, block, [&](std::string_view line) { starts.push_back(line.data()); });
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], block.data());
  EXPECT_EQ(starts[1], block.data() + 7);
}

TEST(ScreenLines, NothingAfterCtrlZIsALineEvenInLaterBlocks) {
  Lines lines;
  const ScreenLineSink keep = [&lines](std::string_view line) { lines.emplace_back(line); };
  ScreenLines state;
  FeedScreenText(state, "a\r\nb\x1a" "c", keep);
  FeedScreenText(state, "d\r\ne\r\n", keep);
  FinishScreenText(state, keep);
  EXPECT_EQ(lines, (Lines{"a", "b"}));
}

}  // namespace
