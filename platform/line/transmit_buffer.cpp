#include "platform/line/transmit_buffer.h"

#include <algorithm>
#include <cstring>

TransmitBuffer::TransmitBuffer(std::size_t capacity) : data_(new char[capacity]), capacity_(capacity) {}

void TransmitBuffer::Sent(std::size_t count) {
  begin_ += std::min(count, size());
  if (begin_ == end_) Clear();
}

char* TransmitBuffer::Room(std::size_t count) {
  // What a short write leaves moves to the front when room runs out, or once more has been sent
  // before it than waits: the bytes stay on the pages already in use.
  if (begin_ > 0 && (capacity_ - end_ < count || begin_ >= size())) {
    std::memmove(data_.get(), data_.get() + begin_, size());
    end_ -= begin_;
    begin_ = 0;
  }
  if (capacity_ - end_ < count) {
    const std::size_t capacity = std::max(2 * capacity_, end_ + count);
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (end_ > 0) std::memcpy(grown.get(), data_.get(), end_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  return data_.get() + end_;
}

void TransmitBuffer::Append(std::string_view bytes) {
  char* const at = Room(bytes.size());
  if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
  Filled(at + bytes.size());
}
