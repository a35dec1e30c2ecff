#pragma once
// The bytes coded for the caller's line and not yet written: coded straight into the room at
// its end and written from its start, what a short write leaves moved to the front when room
// runs out or when it is less than what was written before it.

#include <cstddef>
#include <memory>
#include <string_view>

class TransmitBuffer {
 public:
  // Room for `capacity` bytes taken at once: a buffer that grows copies what waits into fresh
  // memory, every page of which is touched anew.
  explicit TransmitBuffer(std::size_t capacity = 0);
  std::size_t size() const { return end_ - begin_; }
  bool empty() const { return begin_ == end_; }
  std::string_view Waiting() const { return {data_.get() + begin_, size()}; }
  // `count` bytes from the start have been written.
  void Sent(std::size_t count);
  void Clear() { begin_ = end_ = 0; }
  // Where at least `count` more bytes may be stored; Filled then says where they end.
  char* Room(std::size_t count);
  void Filled(const char* end) { end_ = static_cast<std::size_t>(end - data_.get()); }
  void Append(std::string_view bytes);

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;  // the first byte not yet written
  std::size_t end_ = 0;
};
