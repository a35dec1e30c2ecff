#include "platform/line/clear_home.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(TVOTE_X86_VECTORS)
#include <immintrin.h>
#endif

#include "util/control_codes.h"

namespace {

// ANSI art has an ESC every few bytes, too many to stop at each, but seldom a '2' before a 'J':
// 64 places a step are tested for those two, and only a step that holds them for all four bytes
// of the clear, 16 places at a time; plain text is passed over 64 bytes a step while it holds no
// ESC at all.
std::size_t FindClearBaseline(std::string_view bytes) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const char* const data = bytes.data();
  const auto load = [data](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
  };
  const auto is = [](__m128i block, char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); };
  // The places [at, at + 16) followed by the clear's last two bytes two places on.
  const auto tails = [&](std::size_t at) {
    return _mm_and_si128(is(load(at + 2), kAnsiClear[2]), is(load(at + 3), kAnsiClear[3]));
  };
  // The places of one step are followed by the clear's other three bytes.
  constexpr std::size_t kReach = 16 + 3;
  while (i + 64 + 3 <= bytes.size()) {
    const __m128i escapes =
        _mm_or_si128(_mm_or_si128(is(load(i), kEsc), is(load(i + 16), kEsc)),
                     _mm_or_si128(is(load(i + 32), kEsc), is(load(i + 48), kEsc)));
    if (_mm_movemask_epi8(escapes) != 0) break;
    i += 64;
  }
  for (; i + kReach <= bytes.size(); i += 16) {
    while (i + 64 + 3 <= bytes.size() &&
           _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(tails(i), tails(i + 16)),
                                          _mm_or_si128(tails(i + 32), tails(i + 48)))) == 0) {
      i += 64;
    }
    if (i + kReach > bytes.size()) break;
    const __m128i clears =
        _mm_and_si128(_mm_and_si128(is(load(i), kAnsiClear[0]), is(load(i + 1), kAnsiClear[1])), tails(i));
    if (const int hits = _mm_movemask_epi8(clears); hits != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(hits)));
    }
  }
#endif
  return bytes.find(kAnsiClear, i);
}

#if defined(TVOTE_X86_VECTORS)
// The places of 64 from `at` that hold `c`.
[[gnu::target(TVOTE_AVX512_TARGET), gnu::always_inline]] inline __mmask64 Holding(const char* at,
                                                                                  char c) {
  return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at), _mm512_set1_epi8(c));
}

// 64 places a step: passed over when none is followed by the clear's '2' and 'J', rare in text
// and art alike, else each tested for all four bytes of the clear at once.
[[gnu::target(TVOTE_AVX512_TARGET)]] std::size_t FindClearAvx512(std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 64 + 3 <= bytes.size(); i += 64) {
    const char* const at = bytes.data() + i;
    const __mmask64 tails = Holding(at + 2, kAnsiClear[2]) & Holding(at + 3, kAnsiClear[3]);
    if (tails == 0) continue;
    const __mmask64 clears = tails & Holding(at, kAnsiClear[0]) & Holding(at + 1, kAnsiClear[1]);
    if (clears != 0) return i + static_cast<std::size_t>(std::countr_zero(clears));
  }
  return bytes.find(kAnsiClear, i);
}
#endif

}  // namespace

std::size_t FindAnsiClear(std::string_view bytes, VectorPath path) {
#if defined(TVOTE_X86_VECTORS)
  if (path == VectorPath::Avx512) return FindClearAvx512(bytes);
#endif
  return FindClearBaseline(bytes);
}

std::size_t ClearHomeFilter::ClearEnd(std::string_view bytes) {
  if (matched_ > 0) {
    // The block before ended inside what may be a clear.
    const std::string_view rest = kAnsiClear.substr(matched_);
    const std::size_t have = std::min(rest.size(), bytes.size());
    const bool same = bytes.substr(0, have) == rest.substr(0, have);
    matched_ = same && have < rest.size() ? static_cast<uint8_t>(matched_ + have) : 0;
    if (same) return have == rest.size() ? have : std::string_view::npos;
  }
  if (const std::size_t clear = FindAnsiClear(bytes, WidestVectorPath()); clear != std::string_view::npos) {
    return clear + kAnsiClear.size();
  }
  // No whole clear: the block may still end inside one, which begins in its last three bytes.
  for (std::size_t at = bytes.size() - std::min(bytes.size(), kAnsiClear.size() - 1);
       at < bytes.size(); ++at) {
    if (kAnsiClear.starts_with(bytes.substr(at))) {
      matched_ = static_cast<uint8_t>(bytes.size() - at);
      break;
    }
  }
  return std::string_view::npos;
}
