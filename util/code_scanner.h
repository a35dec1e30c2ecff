#pragma once
// Text with embedded codes, read as runs. Each use gives a table of 256 byte classes that marks
// the bytes meaning something to it (a code mark, a line end, a screen clear); the plain bytes
// between two marked ones go on as one std::string_view, never byte by byte.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The class of every byte for one use; Class{} (false, 0, the first enumerator) is plain. Built
// from a finished table of 256 classes, it also knows the shape of its marks: when they are all
// controls, high bytes (0x80 and up) or at most two others, 16 bytes at a time are tested for
// being one of those, and only the bytes that are go to the table. A table of one or two marks
// has exactly those tested, whatever they are.
template <typename Class>
class ByteClasses {
 public:
  using Table = std::array<Class, 256>;

  constexpr ByteClasses() : ByteClasses(Table{}) {}
  constexpr explicit ByteClasses(const Table& classes) : classes_(classes) {
    int marks = 0;
    for (int b = 0; b < 256; ++b) marks += classes[b] == Class{} ? 0 : 1;
    const bool exact = marks <= static_cast<int>(other_.size());
    for (int b = 0; b < 256; ++b) {
      if (classes[b] == Class{}) continue;
      if (exact) {
        other_[others_++] = static_cast<uint8_t>(b);
      } else if (b < 0x20) {
        controls_ = true;
      } else if (b >= 0x80) {
        high_ = true;
      } else if (others_ < static_cast<int>(other_.size())) {
        other_[others_++] = static_cast<uint8_t>(b);
      } else {
        wide_ = false;
      }
    }
    lineEndsPlain_ = controls_ && classes['\r'] == Class{} && classes['\n'] == Class{};
  }

  constexpr Class operator[](unsigned char byte) const { return classes_[byte]; }

#if defined(__SSE2__)
  // One bit for each of the 16 bytes that may be marked; the table decides which are.
  [[gnu::always_inline]] int Candidates(__m128i bytes) const { return _mm_movemask_epi8(CandidateBytes(bytes)); }

  // The same as a vector: the top bit of each byte that may be marked is set.
  [[gnu::always_inline]] __m128i CandidateBytes(__m128i bytes) const {
    __m128i hits = _mm_setzero_si128();
    // A byte is a control when the unsigned minimum with 0x1F leaves it as it was.
    if (controls_) hits = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
    // Text is full of line ends: where they are plain they are no candidates either.
    if (lineEndsPlain_) {
      const __m128i lineEnds = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
      hits = _mm_andnot_si128(lineEnds, hits);
    }
    if (others_ > 0) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(other_[0]))));
    if (others_ > 1) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(other_[1]))));
    // The high bytes have their top bit set, which is what the mask takes anyway.
    if (high_) hits = _mm_or_si128(hits, bytes);
    return hits;
  }
#endif

  constexpr bool Wide() const { return wide_; }

 private:
  Table classes_{};
  bool wide_ = true;      // every mark is a control, a high byte or one of other_
  bool controls_ = false;
  bool lineEndsPlain_ = false;  // controls are marked, but CR and LF are not
  bool high_ = false;
  int others_ = 0;
  std::array<uint8_t, 2> other_{};
};

template <typename Class>
constexpr ByteClasses<Class> ClassTable(std::initializer_list<std::pair<char, Class>> marked) {
  typename ByteClasses<Class>::Table table{};
  for (const auto& [byte, cls] : marked) table[static_cast<unsigned char>(byte)] = cls;
  return ByteClasses<Class>(table);
}

// A table in which the given bytes are marked (true) and every other is plain.
constexpr ByteClasses<bool> MarkTable(std::string_view marked) {
  ByteClasses<bool>::Table table{};
  for (char byte : marked) table[static_cast<unsigned char>(byte)] = true;
  return ByteClasses<bool>(table);
}

template <typename Class>
constexpr Class ByteClass(const ByteClasses<Class>& table, char byte) {
  return table[static_cast<unsigned char>(byte)];
}

// The position of the first marked byte of `text`; text.size() when every byte is plain.
// Inlined where it is used, so a constant table's shape picks the tests of a step at build time.
template <typename Class>
[[gnu::always_inline]] constexpr std::size_t FindMarked(const ByteClasses<Class>& table, std::string_view text) {
  const auto plain = [&](std::size_t i) { return ByteClass(table, text[i]) == Class{}; };
  std::size_t at = 0;
#if defined(__SSE2__)
  if (!std::is_constant_evaluated() && table.Wide() && text.size() >= 16) {
    const char* const data = text.data();
    // Long runs are passed over 64 bytes a step, one mask for four loads; a step with a
    // candidate in it is looked at 16 bytes at a time below.
    const auto load = [data](std::size_t i) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    };
    while (at + 64 <= text.size()) {
      const __m128i any = _mm_or_si128(
          _mm_or_si128(table.CandidateBytes(load(at)), table.CandidateBytes(load(at + 16))),
          _mm_or_si128(table.CandidateBytes(load(at + 32)), table.CandidateBytes(load(at + 48))));
      if (_mm_movemask_epi8(any) != 0) break;
      at += 64;
    }
    // The last step overlaps the one before it rather than leaving a tail byte by byte.
    for (;;) {
      const std::size_t step = std::min(at, text.size() - 16);
      const auto bytes = load(step);
      // Bits of bytes before `at` (an overlapping last step) were looked at already.
      auto candidates = static_cast<unsigned>(table.Candidates(bytes)) >> (at - step) << (at - step);
      while (candidates != 0) {
        const std::size_t i = step + static_cast<std::size_t>(std::countr_zero(candidates));
        if (!plain(i)) return i;
        candidates &= candidates - 1;
      }
      if (step + 16 >= text.size()) return text.size();
      at = step + 16;
    }
  }
#endif
  // Four bytes a step while all are plain: runs of text are long.
  while (at + 4 <= text.size() && plain(at) && plain(at + 1) && plain(at + 2) && plain(at + 3)) at += 4;
  while (at < text.size() && plain(at)) ++at;
  return at;
}

// Hands the position of each marked byte of `text` to onMark, in order, while it returns true:
// for marks that come often (every line end), with no call per mark. Steps of 64 bytes give one
// mask of 64 bits each.
template <typename Class, typename OnMark>
[[gnu::always_inline]] inline void ForEachMarked(const ByteClasses<Class>& table, std::string_view text,
                                                 OnMark&& onMark) {
  const auto marked = [&](std::size_t i) { return ByteClass(table, text[i]) != Class{}; };
  std::size_t at = 0;
#if defined(__SSE2__)
  if (table.Wide()) {
    const char* const data = text.data();
    const auto mask = [&table, data](std::size_t i) {
      return static_cast<uint64_t>(static_cast<unsigned>(
          table.Candidates(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)))));
    };
    // False once onMark has asked to stop.
    const auto visit = [&marked, &onMark](std::size_t base, uint64_t candidates) {
      while (candidates != 0) {
        const std::size_t i = base + static_cast<std::size_t>(std::countr_zero(candidates));
        if (marked(i) && !onMark(i)) return false;
        candidates &= candidates - 1;
      }
      return true;
    };
    for (; at + 64 <= text.size(); at += 64) {
      if (!visit(at, mask(at) | mask(at + 16) << 16 | mask(at + 32) << 32 | mask(at + 48) << 48)) return;
    }
    // Lines are short: their tail goes 16 bytes a step, the last step overlapping the one
    // before it (the bytes it looked at already masked off).
    if (text.size() >= 16) {
      for (; at + 16 <= text.size(); at += 16) {
        if (!visit(at, mask(at))) return;
      }
      if (at < text.size()) {
        const std::size_t step = text.size() - 16;
        visit(step, mask(step) >> (at - step) << (at - step));
      }
      return;
    }
  }
#endif
  for (; at < text.size(); ++at) {
    if (marked(at) && !onMark(at)) return;
  }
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
