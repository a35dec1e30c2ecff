#pragma once
// Little-endian numbers and length-prefixed texts inside a record's bytes, field by field.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline uint16_t GetUint16(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
inline int16_t GetInt16(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<int16_t>(GetUint16(bytes, at));
}
inline uint32_t GetUint32(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint32_t>(GetUint16(bytes, at)) |
         (static_cast<uint32_t>(GetUint16(bytes, at + 2)) << 16);
}
inline int32_t GetInt32(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<int32_t>(GetUint32(bytes, at));
}

inline void PutUint16(std::span<uint8_t> bytes, std::size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
inline void PutInt16(std::span<uint8_t> bytes, std::size_t at, int16_t value) {
  PutUint16(bytes, at, static_cast<uint16_t>(value));
}
inline void PutUint32(std::span<uint8_t> bytes, std::size_t at, uint32_t value) {
  PutUint16(bytes, at, static_cast<uint16_t>(value & 0xFFFF));
  PutUint16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}
inline void PutInt32(std::span<uint8_t> bytes, std::size_t at, int32_t value) {
  PutUint32(bytes, at, static_cast<uint32_t>(value));
}

// A length byte and the characters; a length beyond `max` (a corrupt file) reads as `max`.
inline std::string GetText(std::span<const uint8_t> bytes, std::size_t at, std::size_t max) {
  std::size_t length = std::min<std::size_t>(bytes[at], max);
  return std::string(reinterpret_cast<const char*>(bytes.data() + at + 1), length);
}
// Writes the length byte and at most `max` characters; the bytes after them are kept.
inline void PutText(std::span<uint8_t> bytes, std::size_t at, std::string_view text,
                    std::size_t max) {
  std::size_t length = std::min(text.size(), max);
  bytes[at] = static_cast<uint8_t>(length);
  std::copy_n(text.begin(), length, bytes.begin() + static_cast<std::ptrdiff_t>(at + 1));
}
