#pragma once
// Text with embedded codes, read as runs. Each use gives a table of 256 byte classes that marks
// the bytes meaning something to it (a code mark, a line end, a screen clear); the plain bytes
// between two marked ones go on as one std::string_view, never byte by byte.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>

// The class of every byte for one use; Class{} (false, 0, the first enumerator) is plain.
template <typename Class>
using ByteClasses = std::array<Class, 256>;

template <typename Class>
constexpr ByteClasses<Class> ClassTable(std::initializer_list<std::pair<char, Class>> marked) {
  ByteClasses<Class> table{};
  for (const auto& [byte, cls] : marked) table[static_cast<unsigned char>(byte)] = cls;
  return table;
}

// A table in which the given bytes are marked (true) and every other is plain.
constexpr ByteClasses<bool> MarkTable(std::string_view marked) {
  ByteClasses<bool> table{};
  for (char byte : marked) table[static_cast<unsigned char>(byte)] = true;
  return table;
}

template <typename Class>
constexpr Class ByteClass(const ByteClasses<Class>& table, char byte) {
  return table[static_cast<unsigned char>(byte)];
}

// The position of the first marked byte of `text`; text.size() when every byte is plain.
template <typename Class>
constexpr std::size_t FindMarked(const ByteClasses<Class>& table, std::string_view text) {
  const auto plain = [&](std::size_t i) { return ByteClass(table, text[i]) == Class{}; };
  std::size_t at = 0;
  // Four bytes a step while all are plain: runs of text are long.
  while (at + 4 <= text.size() && plain(at) && plain(at + 1) && plain(at + 2) && plain(at + 3)) at += 4;
  while (at < text.size() && plain(at)) ++at;
  return at;
}

// Reads `text` once, left to right. Each plain run goes whole to onRun(run). At a marked byte,
// onCode(cls, from) gets the text from that byte to the end, acts, and returns what is left to
// read: what follows the code (shorter than `from`, so the walk ends), empty to stop, or a text
// of its own (a replacement to be read again before the rest) that reaches an end.
template <typename Class, typename OnRun, typename OnCode>
constexpr void ScanCodes(const ByteClasses<Class>& table, std::string_view text, OnRun&& onRun,
                         OnCode&& onCode) {
  while (!text.empty()) {
    const std::size_t at = FindMarked(table, text);
    if (at > 0) onRun(text.substr(0, at));
    if (at == text.size()) return;
    const std::string_view from = text.substr(at);
    text = onCode(ByteClass(table, from.front()), from);
  }
}
