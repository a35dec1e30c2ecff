#pragma once
// A record layout is a table of named fields (offset, width, kind). Each file's layout is
// written once, checked at compile time, and every reader and writer of that file goes through
// its entries: GetField and PutField pick the codec from the field's kind.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vote/record_bytes.h"

enum class FieldKind : uint8_t {
  Byte,    // one unsigned byte
  Flag,    // one byte: non-zero reads as true; written as 1 or 0
  Char,    // one character
  Int16,   // little-endian, as are the three below
  Uint16,
  Int32,
  Uint32,
  Text,    // a length byte and at most width - 1 characters
  Bytes,   // copied as they are: a set of flags, or a nested record
};

struct FieldSpec {
  std::string_view name;
  std::size_t offset;
  std::size_t width;  // of one element
  FieldKind kind;
  std::size_t count = 1;  // elements of an array field, stored one after another

  constexpr std::size_t At(std::size_t index) const { return offset + width * index; }
  constexpr std::size_t End() const { return offset + width * count; }
  constexpr bool Covers(std::size_t at) const { return at >= offset && at < End(); }
};

// One typed field per kind, so that a codec applied to the wrong kind does not compile.
template <FieldKind K, std::size_t Width>
struct FixedField : FieldSpec {
  constexpr FixedField(std::string_view name, std::size_t offset, std::size_t count = 1)
      : FieldSpec{name, offset, Width, K, count} {}
};
using ByteField = FixedField<FieldKind::Byte, 1>;
using FlagField = FixedField<FieldKind::Flag, 1>;
using CharField = FixedField<FieldKind::Char, 1>;
using Int16Field = FixedField<FieldKind::Int16, 2>;
using Uint16Field = FixedField<FieldKind::Uint16, 2>;
using Int32Field = FixedField<FieldKind::Int32, 4>;
using Uint32Field = FixedField<FieldKind::Uint32, 4>;

struct TextField : FieldSpec {
  constexpr TextField(std::string_view name, std::size_t offset, std::size_t maxLength,
                      std::size_t count = 1)
      : FieldSpec{name, offset, maxLength + 1, FieldKind::Text, count} {}
  constexpr std::size_t MaxLength() const { return width - 1; }
};

struct BytesField : FieldSpec {
  constexpr BytesField(std::string_view name, std::size_t offset, std::size_t width,
                       std::size_t count = 1)
      : FieldSpec{name, offset, width, FieldKind::Bytes, count} {}
};

template <std::size_t N>
using RecordLayout = std::array<FieldSpec, N>;

// Fields in order of offset, none overlapping the one before; unlisted bytes may lie between.
template <std::size_t N>
constexpr bool LayoutIsOrdered(const RecordLayout<N>& layout) {
  for (std::size_t i = 0; i < N; ++i) {
    const FieldSpec& field = layout[i];
    if (field.count == 0 || field.width == 0) return false;
    if (field.kind == FieldKind::Text && field.width > kMaxTextLength + 1) return false;
    if (i > 0 && field.offset < layout[i - 1].End()) return false;
  }
  return true;
}

// Every byte listed: the first field at 0 and each starting where the one before ends.
template <std::size_t N>
constexpr bool LayoutIsContiguous(const RecordLayout<N>& layout) {
  std::size_t next = 0;
  for (const FieldSpec& field : layout) {
    if (field.offset != next) return false;
    next = field.End();
  }
  return LayoutIsOrdered(layout);
}

template <std::size_t N>
constexpr std::size_t LayoutEnd(const RecordLayout<N>& layout) {
  return N == 0 ? 0 : layout[N - 1].End();
}

// Readers: `bytes` holds the whole record; `index` chooses an element of an array field.
inline uint8_t GetField(std::span<const uint8_t> bytes, const ByteField& f, std::size_t index = 0) {
  return bytes[f.At(index)];
}
inline bool GetField(std::span<const uint8_t> bytes, const FlagField& f, std::size_t index = 0) {
  return bytes[f.At(index)] != 0;
}
inline char GetField(std::span<const uint8_t> bytes, const CharField& f, std::size_t index = 0) {
  return static_cast<char>(bytes[f.At(index)]);
}
inline int16_t GetField(std::span<const uint8_t> bytes, const Int16Field& f, std::size_t index = 0) {
  return GetInt16(bytes, f.At(index));
}
inline uint16_t GetField(std::span<const uint8_t> bytes, const Uint16Field& f,
                         std::size_t index = 0) {
  return GetUint16(bytes, f.At(index));
}
inline int32_t GetField(std::span<const uint8_t> bytes, const Int32Field& f, std::size_t index = 0) {
  return GetInt32(bytes, f.At(index));
}
inline uint32_t GetField(std::span<const uint8_t> bytes, const Uint32Field& f,
                         std::size_t index = 0) {
  return GetUint32(bytes, f.At(index));
}
inline std::string GetField(std::span<const uint8_t> bytes, const TextField& f,
                            std::size_t index = 0) {
  return GetText(bytes, f.At(index), f.MaxLength());
}
inline std::span<const uint8_t> GetField(std::span<const uint8_t> bytes, const BytesField& f,
                                         std::size_t index = 0) {
  return bytes.subspan(f.At(index), f.width);
}
// The bytes of element `index` of a nested-record field, to be changed in place.
inline std::span<uint8_t> FieldBytes(std::span<uint8_t> bytes, const BytesField& f,
                                     std::size_t index = 0) {
  return bytes.subspan(f.At(index), f.width);
}

// Writers: only the field's own bytes change; after a text, the rest of its field is kept.
inline void PutField(std::span<uint8_t> bytes, const ByteField& f, uint8_t value,
                     std::size_t index = 0) {
  bytes[f.At(index)] = value;
}
inline void PutField(std::span<uint8_t> bytes, const FlagField& f, bool value,
                     std::size_t index = 0) {
  bytes[f.At(index)] = value ? 1 : 0;
}
inline void PutField(std::span<uint8_t> bytes, const CharField& f, char value,
                     std::size_t index = 0) {
  bytes[f.At(index)] = static_cast<uint8_t>(value);
}
inline void PutField(std::span<uint8_t> bytes, const Int16Field& f, int16_t value,
                     std::size_t index = 0) {
  PutInt16(bytes, f.At(index), value);
}
inline void PutField(std::span<uint8_t> bytes, const Uint16Field& f, uint16_t value,
                     std::size_t index = 0) {
  PutUint16(bytes, f.At(index), value);
}
inline void PutField(std::span<uint8_t> bytes, const Int32Field& f, int32_t value,
                     std::size_t index = 0) {
  PutInt32(bytes, f.At(index), value);
}
inline void PutField(std::span<uint8_t> bytes, const Uint32Field& f, uint32_t value,
                     std::size_t index = 0) {
  PutUint32(bytes, f.At(index), value);
}
// At most the field's maximum of characters is written.
inline void PutField(std::span<uint8_t> bytes, const TextField& f, std::string_view value,
                     std::size_t index = 0) {
  PutText(bytes, f.At(index), value, f.MaxLength());
}
// `value` fills the field; a shorter one leaves the field's last bytes as they were.
inline void PutField(std::span<uint8_t> bytes, const BytesField& f,
                     std::span<const uint8_t> value, std::size_t index = 0) {
  std::copy_n(value.begin(), std::min(value.size(), f.width),
              bytes.begin() + static_cast<std::ptrdiff_t>(f.At(index)));
}
