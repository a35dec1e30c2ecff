#pragma once
// Length-limited texts: a field declares its maximum; assigning a longer text keeps the first
// characters, and what is appended beyond the maximum is lost. No text exceeds 255 characters.

#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t kMaxTextLength = 255;

// The first `max` characters of `text`, for the places that cut an intermediate result.
inline std::string CutText(std::string_view text, std::size_t max = kMaxTextLength) {
  return std::string(text.substr(0, text.size() < max ? text.size() : max));
}

template <std::size_t Max>
class LimitedText {
  static_assert(Max >= 1 && Max <= kMaxTextLength, "texts hold 1 to 255 characters");

 public:
  static constexpr std::size_t kMax = Max;

  LimitedText() = default;
  LimitedText(std::string_view text) : text_(CutText(text, Max)) {}  // NOLINT: implicit by design
  LimitedText(const char* text) : LimitedText(std::string_view(text)) {}  // NOLINT
  LimitedText(const std::string& text) : LimitedText(std::string_view(text)) {}  // NOLINT

  LimitedText& operator=(std::string_view text) {
    text_ = CutText(text, Max);
    return *this;
  }
  // Exact matches for the usual text types, so that they do not also convert to LimitedText.
  LimitedText& operator=(const std::string& text) { return *this = std::string_view(text); }
  LimitedText& operator=(const char* text) { return *this = std::string_view(text); }
  LimitedText& operator+=(std::string_view more) {
    text_ += CutText(more, Max - text_.size());
    return *this;
  }
  LimitedText& operator+=(char c) {
    if (text_.size() < Max) text_ += c;
    return *this;
  }

  const std::string& str() const { return text_; }
  operator std::string_view() const { return text_; }  // NOLINT: reads as a plain text
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  char operator[](std::size_t i) const { return text_[i]; }
  void clear() { text_.clear(); }

  friend bool operator==(const LimitedText& a, std::string_view b) { return a.text_ == b; }

 private:
  std::string text_;
};

using Text255 = LimitedText<255>;
