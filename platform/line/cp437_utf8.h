#pragma once
// The caller's terminal speaks UTF-8: code page 437 characters go out as UTF-8, and UTF-8
// characters come in as their code page 437 byte. Control bytes (and so ANSI sequences) pass
// unchanged in both directions.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/cpu_features.h"

// Appends the UTF-8 form of the door's bytes; it never holds the byte 0xFF, as no UTF-8 does.
void AppendCp437AsUtf8(std::string_view cp437, std::string& out);
// The same UTF-8 stored at `out`, which has room for Cp437AsUtf8Room(cp437.size()) bytes;
// returns the end of what was stored.
char* PutCp437AsUtf8(std::string_view cp437, char* out);
// The same on `path`, which the processor must have; Avx2 goes the Baseline way.
char* PutCp437AsUtf8(std::string_view cp437, char* out, VectorPath path);
constexpr std::size_t Cp437AsUtf8Room(std::size_t size) { return 3 * size + 16; }
// Whether the door's bytes are their own UTF-8: none of them is at or above 0x80.
bool SameInUtf8(std::string_view cp437);

// Decodes the caller's UTF-8 as it arrives, a character possibly split across reads.
class Utf8ToCp437 {
 public:
  // Appends the code page 437 byte of each complete character; characters without one, and
  // malformed bytes, are dropped.
  void Decode(std::string_view utf8, std::string& out);

 private:
  char32_t code_ = 0;
  int pending_ = 0;  // continuation bytes still expected
};
