// The scanner's 16- and 64-byte steps find exactly the byte a look at every byte finds: for
// tables of every shape (controls, high bytes, a few printable marks, more than a step can test),
// marks at every position of texts of every length up to two long steps and a tail, and controls
// the table leaves plain in the way.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "util/code_scanner.h"

namespace {

template <typename Class>
std::size_t FirstMarkedByteByByte(const ByteClasses<Class>& table, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ByteClass(table, text[i]) != Class{}) return i;
  }
  return text.size();
}

ByteClasses<bool> ControlsExcept(std::string_view plain, std::string_view extra) {
  ByteClasses<bool>::Table table{};
  for (int b = 0; b < 0x20; ++b) table[b] = plain.find(static_cast<char>(b)) == std::string_view::npos;
  for (char c : extra) table[static_cast<unsigned char>(c)] = true;
  return ByteClasses<bool>(table);
}

ByteClasses<bool> HighBytes() {
  ByteClasses<bool>::Table table{};
  for (int b = 0x80; b < 0x100; ++b) table[b] = true;
  return ByteClasses<bool>(table);
}

struct Shape {
  const char* what;
  ByteClasses<bool> table;
  std::string marks;     // bytes the table marks
  std::string unmarked;  // bytes it leaves plain, some of them looking like marks
};

std::vector<Shape> Shapes() {
  return {
      {"controls but CR and LF", ControlsExcept("\r\n", ""), std::string("\x01\x1b\x1a\0", 4),
       "\r\nab \x7f\xff"},
      {"CR and Ctrl-Z", MarkTable("\r\x1a"), "\r\x1a", "\n\x1b\x01 z\xff"},
      {"a tilde", MarkTable("~"), "~", "\x01\r}\xfe\x7e\x7f" "a"},
      {"controls and a bar", ControlsExcept("", "|"), "|\x0b\x07", "{}\x7f\xff" "a"},
      {"high bytes", HighBytes(), "\x80\xff\xb0", "\x7f\x01 a"},
      {"three printable marks", MarkTable("|~^"), "|~^", "\x01\xff{}" "a"},
  };
}

TEST(CodeScannerSteps, FindsTheSameByteAsALookAtEveryByte) {
  std::mt19937 random(99);
  for (const Shape& shape : Shapes()) {
    for (std::size_t size = 0; size <= 150; ++size) {
      for (std::size_t at = 0; at <= size; ++at) {
        // Filler from the unmarked bytes, one mark at `at` (none when at == size), and now and
        // then a second mark after it.
        std::string text;
        for (std::size_t i = 0; i < size; ++i) text += shape.unmarked[random() % shape.unmarked.size()];
        if (at < size) text[at] = shape.marks[random() % shape.marks.size()];
        if (at + 1 < size && random() % 2 == 0) text[at + 1 + random() % (size - at - 1)] = shape.marks[0];
        ASSERT_EQ(FindMarked(shape.table, text), FirstMarkedByteByByte(shape.table, text))
            << shape.what << ", size " << size << ", mark at " << at;
      }
    }
  }
}

// A text that does not start on a step boundary of memory, and marks right at the end.
TEST(CodeScannerSteps, FindsMarksAtAnyAlignment) {
  const ByteClasses<bool> table = MarkTable("\r");
  const std::string buffer(100, 'x');
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t size = 16; size + offset <= 64; ++size) {
      std::string text = buffer.substr(0, offset + size);
      text.back() = '\r';
      EXPECT_EQ(FindMarked(table, std::string_view(text).substr(offset)), size - 1)
          << "offset " << offset << ", size " << size;
    }
  }
}

// Every mark of texts long enough for several 64-byte steps and a tail, marks dense and sparse;
// and a walk that stops where it is told to.
TEST(CodeScannerSteps, EveryMarkIsHandedOnInOrder) {
  std::mt19937 random(7);
  for (const Shape& shape : Shapes()) {
    for (std::size_t size = 0; size <= 200; size += 1 + size / 16) {
      for (int density : {2, 9, 60}) {
        std::string text;
        for (std::size_t i = 0; i < size; ++i) {
          text += random() % density == 0 ? shape.marks[random() % shape.marks.size()]
                                          : shape.unmarked[random() % shape.unmarked.size()];
        }
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < size; ++i) {
          if (ByteClass(shape.table, text[i])) expected.push_back(i);
        }
        std::vector<std::size_t> got;
        ForEachMarked(shape.table, text, [&got](std::size_t at) {
          got.push_back(at);
          return true;
        });
        ASSERT_EQ(got, expected) << shape.what << ", size " << size << ", density " << density;
        got.clear();
        ForEachMarked(shape.table, text, [&got](std::size_t at) {
          got.push_back(at);
          return got.size() < 3;
        });
        expected.resize(std::min<std::size_t>(expected.size(), 3));
        ASSERT_EQ(got, expected) << shape.what << ", size " << size << ", stopped after three";
      }
    }
  }
}

}  // namespace
