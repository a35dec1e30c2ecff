#include "platform/line/cp437_utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/console/cp437_glyphs.h"
#include "platform/line/byte_widening.h"

namespace {

constexpr int kFirstGraphic = 0x80;  // below this, bytes are ASCII and pass unchanged
constexpr uint64_t kHighBits = 0x8080808080808080u;

// The line's coding of every byte: ASCII as itself, the rest as its glyph's UTF-8.
constexpr auto kLineUtf8 = [] {
  std::array<Utf8Glyph, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = Utf8Of(b < kFirstGraphic ? b : kCp437Glyphs[b]);
  return table;
}();
static_assert(std::none_of(kLineUtf8.begin(), kLineUtf8.end(),
                           [](const Utf8Glyph& g) {
                             return g.view().find('\xFF') != g.view().npos;
                           }),
              "the coded stream never holds the byte 0xFF");

// The glyphs above ASCII in Unicode order, for the way back.
constexpr auto kByGlyph = [] {
  std::array<std::pair<char32_t, uint8_t>, 256 - kFirstGraphic> table{};
  for (int b = kFirstGraphic; b <= 0xFF; ++b) {
    table[b - kFirstGraphic] = {kCp437Glyphs[b], static_cast<uint8_t>(b)};
  }
  std::sort(table.begin(), table.end());
  return table;
}();
static_assert(std::adjacent_find(kByGlyph.begin(), kByGlyph.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }) ==
                  kByGlyph.end(),
              "no two bytes share a glyph");

// Code page 437 byte of a Unicode character above ASCII, or 0 when it has none.
uint8_t Cp437ByteOf(char32_t code) {
  auto it = std::lower_bound(kByGlyph.begin(), kByGlyph.end(), code,
                             [](const auto& entry, char32_t c) { return entry.first < c; });
  return it != kByGlyph.end() && it->first == code ? it->second : 0;
}

uint64_t Word(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

bool AllAscii(std::string_view bytes) {
  uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) any |= Word(bytes.data() + i);
  for (; i < bytes.size(); ++i) any |= static_cast<uint8_t>(bytes[i]);
  return (any & kHighBits) == 0;
}

// Each coding as one word, its four bytes in order: the coding, then its length.
constexpr auto kLineWords = [] {
  std::array<uint32_t, 256> words{};
  for (int b = 0; b < 256; ++b) words[b] = std::bit_cast<uint32_t>(kLineUtf8[b].bytes);
  return words;
}();

// Stores the coding of `byte` at `to` (four bytes written), returns the end of its coding.
[[gnu::always_inline]] inline char* PutGlyph(char* to, char byte) {
  const uint32_t word = kLineWords[static_cast<uint8_t>(byte)];
  std::memcpy(to, &word, sizeof word);
  return to + (std::endian::native == std::endian::little ? word >> 24 : word & 0xFF);
}

// A bit for each byte from 0x80 up of the 16 at `at`.
unsigned HighBytes(const char* at) {
#if defined(__SSE2__)
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))));
#else
  unsigned high = 0;
  for (unsigned k = 0; k < 16; ++k) high |= (static_cast<uint8_t>(at[k]) >> 7) << k;
  return high;
#endif
}

// Where the coding stands: the next byte to code and where its coding goes.
struct Coding {
  const char* from;
  char* out;
};

// 16 bytes at a step: copied whole when all are ASCII, else glyph by glyph. Stops with fewer
// than 16 bytes left.
Coding PutSteps(const char* from, const char* end, char* out) {
  constexpr std::size_t kStep = 16;
  for (; end - from >= static_cast<std::ptrdiff_t>(kStep); from += kStep) {
    if (HighBytes(from) == 0) {
      std::memcpy(out, from, kStep);
      out += kStep;
      continue;
    }
#pragma GCC unroll 16
    for (std::size_t k = 0; k < kStep; ++k) out = PutGlyph(out, from[k]);
  }
  return {from, out};
}

#if defined(TVOTE_X86_VECTORS)
// The bytes of the codings of 0x80 to 0xFF by their place in the coding, in the two halves of
// 64 a byte permute of two tables takes; 0 for the third byte of a coding of two.
struct alignas(64) CodingBytes {
  uint8_t nth[3][128];
};
constexpr CodingBytes kCodingBytes = [] {
  CodingBytes table{};
  for (int b = kFirstGraphic; b < 256; ++b) {
    for (std::size_t k = 0; k < kLineUtf8[b].size(); ++k) {
      table.nth[k][b - kFirstGraphic] = static_cast<uint8_t>(kLineUtf8[b].bytes[k]);
    }
  }
  return table;
}();
static_assert(std::all_of(kLineUtf8.begin() + kFirstGraphic, kLineUtf8.end(),
                          [](const Utf8Glyph& g) { return g.size() >= 2; }),
              "a glyph's second byte is kept always, its third where it is not 0");

struct Utf8Widening {
  static constexpr unsigned kWidth = 3;
  static constexpr unsigned kBlocksCopiedTogether = 1;

  // The `k`th byte of the coding of each glyph (the low seven bits pick it).
  [[gnu::target(TVOTE_AVX512_TARGET), gnu::always_inline]] static __m512i Nth(int k, __m512i bytes) {
    return _mm512_permutex2var_epi8(_mm512_load_si512(kCodingBytes.nth[k]), bytes,
                                    _mm512_load_si512(kCodingBytes.nth[k] + 64));
  }

  [[gnu::target(TVOTE_AVX512_TARGET), gnu::always_inline]] static __mmask64 Changed(__m512i block) {
    return _mm512_movepi8_mask(block);
  }

  [[gnu::target(TVOTE_AVX512_TARGET), gnu::always_inline]] static __mmask64 Code(__m512i& places) {
    const __mmask64 glyphs = _mm512_movepi8_mask(places);
    __m512i coded = _mm512_mask_blend_epi8(byte_widening::PlacesNumbered<kWidth>(1),
                                           Nth(0, places), Nth(1, places));
    coded = _mm512_mask_blend_epi8(byte_widening::PlacesNumbered<kWidth>(2), coded, Nth(2, places));
    places = _mm512_mask_mov_epi8(coded, ~glyphs, places);  // ASCII as itself
    return byte_widening::PlacesNumbered<kWidth>(0) |
           (glyphs & _mm512_test_epi8_mask(places, places));
  }
};
#endif

}  // namespace

char* PutCp437AsUtf8(std::string_view cp437, char* out, VectorPath path) {
  const char* const end = cp437.data() + cp437.size();
#if defined(TVOTE_X86_VECTORS)
  if (path == VectorPath::Avx512) return byte_widening::Widen<Utf8Widening>(cp437.data(), end, out);
#endif
  Coding at = PutSteps(cp437.data(), end, out);
  while (at.from != end) at.out = PutGlyph(at.out, *at.from++);
  return at.out;
}

char* PutCp437AsUtf8(std::string_view cp437, char* out) {
  return PutCp437AsUtf8(cp437, out, WidestVectorPath());
}

void AppendCp437AsUtf8(std::string_view cp437, std::string& out) {
  if (AllAscii(cp437)) {
    out.append(cp437);
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + Cp437AsUtf8Room(cp437.size()));
  char* const end = PutCp437AsUtf8(cp437, out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void Utf8ToCp437::Decode(std::string_view utf8, std::string& out) {
  for (char c : utf8) {
    auto byte = static_cast<uint8_t>(c);
    if (pending_ > 0 && (byte & 0xC0) == 0x80) {
      code_ = code_ << 6 | (byte & 0x3F);
      if (--pending_ == 0) {
        if (uint8_t cp437 = Cp437ByteOf(code_); cp437 != 0) out += static_cast<char>(cp437);
      }
      continue;
    }
    pending_ = 0;  // a character cut short is dropped
    if (byte < 0x80) {
      out += c;
    } else if ((byte & 0xE0) == 0xC0) {
      code_ = byte & 0x1F;
      pending_ = 1;
    } else if ((byte & 0xF0) == 0xE0) {
      code_ = byte & 0x0F;
      pending_ = 2;
    } else if ((byte & 0xF8) == 0xF0) {
      code_ = byte & 0x07;
      pending_ = 3;
    }
  }
}

bool SameInUtf8(std::string_view cp437) {
  // The high bits of eight bytes at a time, gathered without a branch: a loop the compiler
  // makes a vector one.
  uint64_t high = 0;
  std::size_t at = 0;
  for (; at + 8 <= cp437.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, cp437.data() + at, 8);
    high |= word;
  }
  for (; at < cp437.size(); ++at) high |= static_cast<unsigned char>(cp437[at]);
  return (high & 0x8080808080808080u) == 0;
}
