#pragma once
// Stretches of a screen file's plain lines: lines that show as they are, found 64 bytes a step.

#include <cstddef>
#include <string_view>

#include "util/cpu_features.h"

// A stretch of plain lines ends with the first line that reaches this length: long enough that
// the caller's line takes it in one write straight from the screen file's bytes, and that the
// local screen writes few of its rows (most scroll off).
inline constexpr std::size_t kStretchLength = 128 * 1024;

// The longest start of `text` made of whole lines that show as they are: no screen code (an ESC
// that starts no clear is none), no Ctrl-Z, at most a line's 255 characters, each ended by
// CR LF. Takes the widest chunk marking the processor has.
std::size_t PlainLines(std::string_view text);

// The same walk with the build's baseline marking of a chunk, with the AVX2 one (only where
// the processor has AVX2), and with the AVX-512 one (only where HaveAvx512Vbmi2()).
std::size_t PlainLinesBaseline(std::string_view text);
#if defined(TVOTE_X86_VECTORS)
std::size_t PlainLinesAvx2(std::string_view text);
std::size_t PlainLinesAvx512(std::string_view text);
#endif
