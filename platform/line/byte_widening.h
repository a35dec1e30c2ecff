#pragma once
// Codings of the caller's line that give each byte one to three bytes, 64 at a time where the
// processor has AVX-512 VBMI2: each byte is spread over kWidth places, the coding fills them,
// and the places it keeps are packed together. A block the coding leaves as it is is copied.
// A `Coding` has kWidth; Changed(block), no place set when 64 bytes go out as they are;
// kBlocksCopiedTogether, how many blocks are only copied when all go out as they are (more than
// one where most blocks hold a byte to code, so that the test is not mispredicted at every other
// block); and Code(places), which codes in place the places (each holding its byte) and returns
// the places kept, each byte's first among them.

#include "util/cpu_features.h"

#if defined(TVOTE_X86_VECTORS)
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

namespace byte_widening {

// For each place, the byte of a step it belongs to: the step's first byte for the last unused
// places.
template <unsigned Width>
inline constexpr auto kSpread = [] {
  std::array<uint8_t, 64> spread{};
  for (unsigned place = 0; place < 64 / Width * Width; ++place) spread[place] = place / Width;
  return spread;
}();

// The places that are the `nth` of their byte's.
template <unsigned Width>
constexpr uint64_t PlacesNumbered(unsigned nth) {
  uint64_t places = 0;
  for (unsigned place = nth; place < 64 / Width * Width; place += Width) places |= 1ull << place;
  return places;
}

// The `count` lowest places.
[[gnu::target(TVOTE_AVX512_TARGET), gnu::always_inline]] inline __mmask64 Lowest(std::size_t count) {
  return _bzhi_u64(~0ull, static_cast<unsigned>(count));
}

// One step of `block`: the `count` bytes from `first` on (64 / Width at most) coded and stored
// at `to`; returns the end of the stored bytes. Unless `exact`, 64 bytes are stored whatever
// the step keeps.
template <typename Coding, bool exact>
[[gnu::target(TVOTE_AVX512_TARGET), gnu::always_inline]] inline char* Step(__m512i block,
                                                                            unsigned first,
                                                                            std::size_t count,
                                                                            char* to) {
  constexpr unsigned kWidth = Coding::kWidth;
  const __m512i spread = _mm512_add_epi8(_mm512_loadu_si512(kSpread<kWidth>.data()),
                                         _mm512_set1_epi8(static_cast<char>(first)));
  // Masked, as the plain form trips the compiler's warning on the undefined vector it starts from.
  __m512i places = _mm512_maskz_permutexvar_epi8(~0ull, spread, block);
  const __mmask64 kept = Coding::Code(places) & Lowest(kWidth * count);
  const __m512i packed = _mm512_maskz_compress_epi8(kept, places);
  const auto size = static_cast<std::size_t>(_mm_popcnt_u64(kept));
  if constexpr (exact) {
    _mm512_mask_storeu_epi8(to, Lowest(size), packed);
  } else {
    _mm512_storeu_si512(to, packed);
  }
  return to + size;
}

// Codes the spans of `Blocks` blocks of [from, end) to `out`; returns where the first span
// not coded starts and where its bytes go.
template <typename Coding, unsigned Blocks>
[[gnu::target(TVOTE_AVX512_TARGET), gnu::always_inline]] inline std::pair<const char*, char*>
WidenSpans(const char* from, const char* end, char* out) {
  constexpr unsigned kStep = 64 / Coding::kWidth;
  constexpr unsigned kCoded = 64 / kStep * kStep;  // the bytes of a block its steps code
  // Stores of 64 bytes stay within the room while a block of 64 is left.
  while (end - from >= 64 * Blocks) {
    __m512i blocks[Blocks];
    __mmask64 changed = 0;
#pragma GCC unroll 4
    for (unsigned k = 0; k < Blocks; ++k) {
      blocks[k] = _mm512_loadu_si512(from + 64 * k);
      changed |= Coding::Changed(blocks[k]);
    }
    if (changed == 0) {
#pragma GCC unroll 4
      for (unsigned k = 0; k < Blocks; ++k) _mm512_storeu_si512(out + 64 * k, blocks[k]);
      from += 64 * Blocks;
      out += 64 * Blocks;
    } else {
#pragma GCC unroll 4  // a loop of so few blocks costs a mispredicted branch at its end
      for (unsigned k = 0; k < Blocks; ++k) {
        const __m512i block =
            k == 0 || kCoded == 64 ? blocks[k] : _mm512_loadu_si512(from + kCoded * k);
        for (unsigned first = 0; first < kCoded; first += kStep) {
          out = Step<Coding, false>(block, first, kStep, out);
        }
      }
      from += kCoded * Blocks;
    }
  }
  return {from, out};
}

// Codes [from, end) to `out`, which has room for Width times as many bytes and 16 more; returns
// the end of what was stored.
template <typename Coding>
[[gnu::target(TVOTE_AVX512_TARGET)]] char* Widen(const char* from, const char* end, char* out) {
  constexpr unsigned kStep = 64 / Coding::kWidth;
  std::tie(from, out) = WidenSpans<Coding, Coding::kBlocksCopiedTogether>(from, end, out);
  if constexpr (Coding::kBlocksCopiedTogether > 1) {
    std::tie(from, out) = WidenSpans<Coding, 1>(from, end, out);
  }
  // The last bytes, loaded and stored only as far as they go.
  const auto left = static_cast<std::size_t>(end - from);
  const __m512i block = _mm512_maskz_loadu_epi8(Lowest(left), from);
  for (unsigned first = 0; first < left; first += kStep) {
    out = Step<Coding, true>(block, first, std::min<std::size_t>(kStep, left - first), out);
  }
  return out;
}

}  // namespace byte_widening
#endif
