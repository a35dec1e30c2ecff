#include "door/screen/plain_lines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(TVOTE_X86_VECTORS)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "door/screen/screen_codes.h"
#include "util/code_scanner.h"
#include "util/control_codes.h"
#include "util/limited_text.h"

namespace {

// The bytes a plain line does not hold, its line end aside: the screen codes and Ctrl-Z.
constexpr auto kPlainBreaks = [] {
  ByteClasses<bool>::Table table{};
  for (int b = 0; b < 256; ++b) table[b] = ByteClass(kScreenCodes, static_cast<char>(b)) != ScreenCode::Plain;
  table[static_cast<unsigned char>(kCtrlZ)] = true;
  return ByteClasses<bool>(table);
}();
static_assert([] {
  for (int b = 0x20; b < 256; ++b) if (ByteClass(kPlainBreaks, static_cast<char>(b))) return false;
  return true;
}(), "the markers look for breaks among the controls only");

constexpr std::size_t kChunk = 64;
// A marker may read this many bytes past its chunk (a clear's `[2J` after an ESC at its end).
constexpr std::size_t kLookahead = 3;

// The bytes of 64 that a stretch of plain lines looks at, one bit each (bit i for byte i).
struct ChunkMarks {
  uint64_t crs = 0;
  // Every byte that may end the plain lines (a CR without its LF, a screen code, Ctrl-Z, an ESC
  // that may start a clear), and maybe a few that do not: each is looked at one by one.
  uint64_t breaks = 0;
};

#if defined(__SSE2__)
[[gnu::always_inline]] inline ChunkMarks MarkChunkBaseline(const char* bytes) {
  const auto load = [bytes](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i)); };
  const auto mask = [](__m128i hits) { return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))); };
  const auto masks = [&mask](__m128i a, __m128i b, __m128i c, __m128i d) {
    return mask(a) | mask(b) << 16 | mask(c) << 32 | mask(d) << 48;
  };
  const auto equal = [](__m128i v, char byte) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(byte)); };
  // A byte is a control when the unsigned minimum with 0x1F leaves it as it was.
  const auto control = [](__m128i v) { return _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v); };
  const __m128i v0 = load(0), v1 = load(1), v2 = load(2), v3 = load(3);
  ChunkMarks marks;
  marks.crs = masks(equal(v0, kCr), equal(v1, kCr), equal(v2, kCr), equal(v3, kCr));
  const uint64_t lfs = masks(equal(v0, kLf), equal(v1, kLf), equal(v2, kLf), equal(v3, kLf));
  // A CR at the chunk's last byte is looked at: its LF would be in the next chunk.
  const uint64_t controls = masks(control(v0), control(v1), control(v2), control(v3)) & ~(marks.crs | lfs);
  marks.breaks = controls | (marks.crs & ~(lfs >> 1));
  const uint64_t escapes = masks(equal(v0, kEsc), equal(v1, kEsc), equal(v2, kEsc), equal(v3, kEsc));
  if (escapes == 0) return marks;
  // ANSI art has an ESC every few bytes: only one with a clear's 2 and J (either case) after
  // it, or too near the chunk's end to tell, is looked at.
  const auto lower = [](__m128i v) { return _mm_or_si128(v, _mm_set1_epi8(0x20)); };
  const uint64_t twos = masks(equal(v0, '2'), equal(v1, '2'), equal(v2, '2'), equal(v3, '2'));
  const uint64_t js = masks(equal(lower(v0), 'j'), equal(lower(v1), 'j'), equal(lower(v2), 'j'), equal(lower(v3), 'j'));
  constexpr uint64_t kLastThree = uint64_t{7} << (kChunk - 3);
  const uint64_t clears = escapes & (((twos >> 2) & (js >> 3)) | kLastThree);
  marks.breaks &= ~(escapes & ~clears);
  return marks;
}
#else
ChunkMarks MarkChunkBaseline(const char* bytes) {
  ChunkMarks marks;
  for (std::size_t i = 0; i < kChunk; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    if (bytes[i] == kCr) {
      marks.crs |= bit;
      if (bytes[i + 1] != kLf) marks.breaks |= bit;
    } else if (bytes[i] != kLf && static_cast<unsigned char>(bytes[i]) < 0x20) {
      marks.breaks |= bit;
    }
  }
  return marks;
}
#endif

#if defined(TVOTE_X86_VECTORS)
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LoadAvx2(const char* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

[[gnu::target("avx2")]] inline ChunkMarks MarkChunkAvx2(const char* bytes) {
  const __m256i low = LoadAvx2(bytes);
  const __m256i high = LoadAvx2(bytes + 32);
  const __m256i crLow = _mm256_cmpeq_epi8(low, _mm256_set1_epi8(kCr));
  const __m256i crHigh = _mm256_cmpeq_epi8(high, _mm256_set1_epi8(kCr));
  const __m256i lfLow = _mm256_cmpeq_epi8(low, _mm256_set1_epi8(kLf));
  const __m256i lfHigh = _mm256_cmpeq_epi8(high, _mm256_set1_epi8(kLf));
  const __m256i escLow = _mm256_cmpeq_epi8(low, _mm256_set1_epi8(kEsc));
  const __m256i escHigh = _mm256_cmpeq_epi8(high, _mm256_set1_epi8(kEsc));
  const __m256i ctrlLow = _mm256_cmpeq_epi8(_mm256_min_epu8(low, _mm256_set1_epi8(0x1F)), low);
  const __m256i ctrlHigh = _mm256_cmpeq_epi8(_mm256_min_epu8(high, _mm256_set1_epi8(0x1F)), high);
  __m256i otherLow = _mm256_andnot_si256(_mm256_or_si256(_mm256_or_si256(crLow, lfLow), escLow), ctrlLow);
  __m256i otherHigh = _mm256_andnot_si256(_mm256_or_si256(_mm256_or_si256(crHigh, lfHigh), escHigh), ctrlHigh);
  const __m256i escs = _mm256_or_si256(escLow, escHigh);
  if (!_mm256_testz_si256(escs, escs)) {
    const __m256i j = _mm256_set1_epi8('j');
    const __m256i lower = _mm256_set1_epi8(0x20);
    otherLow = _mm256_or_si256(otherLow, _mm256_and_si256(escLow, _mm256_cmpeq_epi8(_mm256_or_si256(LoadAvx2(bytes + 3), lower), j)));
    otherHigh = _mm256_or_si256(otherHigh, _mm256_and_si256(escHigh, _mm256_cmpeq_epi8(_mm256_or_si256(LoadAvx2(bytes + 35), lower), j)));
  }
  const auto mask = [](uint32_t lowBits, uint32_t highBits) { return lowBits | uint64_t{highBits} << 32; };
  const uint64_t crs = mask(_mm256_movemask_epi8(crLow), _mm256_movemask_epi8(crHigh));
  const uint64_t lfs = mask(_mm256_movemask_epi8(lfLow), _mm256_movemask_epi8(lfHigh));
  return {crs, mask(_mm256_movemask_epi8(otherLow), _mm256_movemask_epi8(otherHigh)) | (crs & ~(lfs >> 1))};
}

[[gnu::target(TVOTE_AVX512_TARGET), gnu::always_inline]] inline __m512i LoadAvx512(const char* bytes) {
  return _mm512_loadu_si512(bytes);
}

// By a byte's low six bits, the byte itself where it is a plain break, else one it cannot be:
// a byte permute reads it, and a compare with the byte marks the breaks (ESC among them).
alignas(64) constexpr auto kBreakControls = [] {
  std::array<char, 64> table{};
  for (int b = 0; b < 64; ++b) table[b] = static_cast<char>(ByteClass(kPlainBreaks, static_cast<char>(b)) ? b : b ^ 1);
  return table;
}();

// Compares straight into bit masks, and the bytes after each one read in place: a CR's LF and
// a clear's 2 and J are looked for across the chunk's end too. Only the controls that are
// plain breaks are marked.
[[gnu::target(TVOTE_AVX512_TARGET)]] inline ChunkMarks MarkChunkAvx512(const char* bytes) {
  const __m512i v = LoadAvx512(bytes);
  const __mmask64 crs = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(kCr));
  const __mmask64 loneCrs = _mm512_mask_cmpneq_epi8_mask(crs, LoadAvx512(bytes + 1), _mm512_set1_epi8(kLf));
  // (the zero mask that keeps every byte spares GCC's warning about the unmasked form)
  const __m512i looked = _mm512_maskz_permutexvar_epi8(~uint64_t{0}, v, _mm512_load_si512(kBreakControls.data()));
  __mmask64 others = _mm512_cmpeq_epi8_mask(looked, v);
  if (others != 0) {
    // Only an ESC with a clear's 2 and J (either case) after it is looked at.
    const __mmask64 escapes = _mm512_mask_cmpeq_epi8_mask(others, v, _mm512_set1_epi8(kEsc));
    const __mmask64 twos = _mm512_mask_cmpeq_epi8_mask(escapes, LoadAvx512(bytes + 2), _mm512_set1_epi8('2'));
    const __m512i lower = _mm512_or_si512(LoadAvx512(bytes + 3), _mm512_set1_epi8(0x20));
    others = (others & ~escapes) | _mm512_mask_cmpeq_epi8_mask(twos, lower, _mm512_set1_epi8('j'));
  }
  return {crs, others | loneCrs};
}

#endif

// Whether the byte at `at`, marked as a break, ends the plain lines before it.
bool BreaksPlainLines(std::string_view text, std::size_t at) {
  if (text[at] == kEsc) return IsAnsiClear(text.substr(at));
  if (text[at] == kCr) return at + 1 == text.size() || text[at + 1] != kLf;
  return ByteClass(kPlainBreaks, text[at]);
}

// What a chunk of the walk gives when the plain lines go on past it.
constexpr std::size_t kGoOn = ~std::size_t{0};

// `done` moved past the last of the line ends `ends` of the chunk at `base`, if it has one.
[[gnu::always_inline]] inline std::size_t AfterLastEnd(std::size_t done, std::size_t base, uint64_t ends) {
  // Lines end in most chunks of plain text and in only some of art: no branch on whether one does.
  const std::size_t lastEnd = base + kChunk + 1 - static_cast<std::size_t>(std::countl_zero(ends | 1));
  const std::size_t noEnd = std::size_t{0} - std::size_t{ends == 0};
  return (done & noEnd) | (lastEnd & ~noEnd);
}

// Read 64 bytes a step by masks: only the breaks are looked at one by one, and the line length
// is checked at a chunk's first line end (the chunk's other lines are shorter than 64).
template <ChunkMarks (*kMark)(const char*)>
[[gnu::always_inline]] inline std::size_t WalkPlainLines(std::string_view text) {
  // The last line of a stretch begins before its end and holds at most 255 characters.
  const std::string_view window = text.substr(0, kStretchLength + kMaxTextLength + 1);
  // A line whose CR is at or after this fills the stretch and ends it.
  constexpr std::size_t kLastEnd = kStretchLength - 2;
  std::size_t done = 0;  // the end of the last whole plain line
  // The chunk at `base`: kGoOn, or where the plain lines end. `full` marks the line ends that
  // would fill the stretch.
  const auto step = [text, &done](std::size_t base, ChunkMarks marks, uint64_t full) {
    uint64_t breaks = marks.breaks;
    uint64_t ends = marks.crs;
    if (breaks != 0) [[unlikely]] {
      while (breaks != 0 && !BreaksPlainLines(text, base + static_cast<std::size_t>(std::countr_zero(breaks)))) {
        breaks &= breaks - 1;
      }
      ends &= ~breaks & (breaks - 1);  // the line ends before the first break
    }
    // Lines end in most chunks of plain text and in only some of art: no branch on whether one
    // does. Without one the chunk's last byte stands in for the first: a line that is too long
    // then is found here or at its end, with `done` where it was.
    constexpr uint64_t kLastByte = uint64_t{1} << (kChunk - 1);
    if (base + static_cast<std::size_t>(std::countr_zero(ends | kLastByte)) - done > kMaxTextLength) return done;
    if ((ends & full) != 0) return base + static_cast<std::size_t>(std::countr_zero(ends & full)) + 2;
    done = AfterLastEnd(done, base, ends);
    return breaks == 0 ? kGoOn : done;
  };
  // First the chunks read in place, with the bytes after them and short of the stretch's end.
  const std::size_t inPlace = std::min({window.size(), text.size() - std::min(text.size(), kLookahead), kLastEnd});
  std::size_t base = 0;
  for (; base + kChunk <= inPlace; base += kChunk) {
    ChunkMarks marks = kMark(text.data() + base);
    // A run of chunks with no break, each with a line end: none of its lines is too long, and
    // only its last line end counts.
    if (marks.breaks == 0 && marks.crs != 0 && base + kChunk - 1 - done <= kMaxTextLength) {
      uint64_t ends = 0;
      do {
        ends = marks.crs;
        base += kChunk;
        if (base + kChunk > inPlace) break;
        marks = kMark(text.data() + base);
      } while ((marks.breaks == 0) & (marks.crs != 0));
      done = base + 1 - static_cast<std::size_t>(std::countl_zero(ends));
      if (base + kChunk > inPlace) break;
    }
    if (const std::size_t end = step(base, marks, 0); end != kGoOn) return end;
  }
  for (; base < window.size(); base += kChunk) {
    // The window's tail, then bytes that mark nothing; a whole chunk has the text after it.
    const std::size_t n = std::min(kChunk, window.size() - base);
    std::array<char, kChunk + kLookahead> padded;
    padded.fill(' ');
    std::memcpy(padded.data(), text.data() + base, n < kChunk ? n : std::min(padded.size(), text.size() - base));
    const uint64_t full = base + n > kLastEnd ? ~uint64_t{0} << (base < kLastEnd ? kLastEnd - base : 0) : 0;
    if (const std::size_t end = step(base, kMark(padded.data()), full); end != kGoOn) return end;
  }
  return done;
}

}  // namespace

std::size_t PlainLinesBaseline(std::string_view text) { return WalkPlainLines<MarkChunkBaseline>(text); }

#if defined(TVOTE_X86_VECTORS)
// The walk and its marker are inlined here, where AVX2 (and the bit instructions every AVX2
// processor has) may be used.
[[gnu::target("avx2"), gnu::flatten]] std::size_t PlainLinesAvx2(std::string_view text) {
  return WalkPlainLines<MarkChunkAvx2>(text);
}

[[gnu::target(TVOTE_AVX512_TARGET), gnu::flatten]] std::size_t PlainLinesAvx512(std::string_view text) {
  return WalkPlainLines<MarkChunkAvx512>(text);
}
#endif

std::size_t PlainLines(std::string_view text) {
#if defined(TVOTE_X86_VECTORS)
  if (HaveAvx512Vbmi2()) return PlainLinesAvx512(text);
  if (HaveAvx2()) return PlainLinesAvx2(text);
#endif
  return PlainLinesBaseline(text);
}
