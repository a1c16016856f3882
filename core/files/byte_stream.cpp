/*
 * Implements the byte streams: a source over a memory span, a reader that refills a fixed buffer
 * from its source and hands bytes out through Peek and Consume, and a writer that gathers bytes in
 * a fixed buffer and passes them to its sink a block at a time.
 */
#include "core/files/byte_stream.h"

#include <algorithm>
#include <cstring>

#include "core/error.h"

namespace bootpane {

std::size_t MemorySource::ReadSome(std::uint8_t* dst, std::size_t size) {
  // position_ never passes bytes_.size(), so the subtraction cannot wrap; at the end count is 0,
  // the end-of-file answer.
  const std::size_t count = std::min(size, bytes_.size() - position_);
  if (count > 0) std::memcpy(dst, bytes_.data() + position_, count);
  position_ += count;
  return count;
}

BufferedReader::BufferedReader(ByteSource& source, std::size_t capacity)
    : source_(source),
      buffer_(new std::uint8_t[capacity]),
      capacity_(capacity),
      begin_(buffer_.get()),
      end_(buffer_.get()) {}

bool BufferedReader::Refill() {
  begin_ = buffer_.get();
  // One ReadSome per refill, so the buffer may hold fewer than capacity_ bytes; a return of 0
  // leaves it empty and so marks end of file.
  end_ = begin_ + source_.ReadSome(begin_, capacity_);
  return begin_ != end_;
}

void BufferedReader::ReadExact(std::uint8_t* dst, std::size_t size) {
  while (size > 0) {
    const std::span<const std::uint8_t> available = Peek();
    // Bytes copied before the end was met stay consumed, so after the throw the reader stands past
    // them.
    if (available.empty()) throw IoError(kIoReadBeyondEnd);
    const std::size_t count = std::min(size, available.size());
    std::memcpy(dst, available.data(), count);
    Consume(count);
    dst += count;
    size -= count;
  }
}

BufferedWriter::BufferedWriter(ByteSink& sink, std::size_t capacity)
    : sink_(sink),
      buffer_(new std::uint8_t[capacity]),
      capacity_(capacity),
      next_(buffer_.get()),
      limit_(buffer_.get() + capacity) {}

void BufferedWriter::Write(const std::uint8_t* src, std::size_t size) {
  while (size > 0) {
    // The flush waits until the buffer is full and more is to come: 300 KiB into an empty 256 KiB
    // buffer sends one full block and leaves 44 KiB buffered.
    if (next_ == limit_) Flush();
    const std::size_t count = std::min(size, static_cast<std::size_t>(limit_ - next_));
    std::memcpy(next_, src, count);
    next_ += count;
    src += count;
    size -= count;
  }
}

void BufferedWriter::Flush() {
  const std::size_t pending = static_cast<std::size_t>(next_ - buffer_.get());
  // Reset first: after a failed write the buffered bytes are not offered again.
  next_ = buffer_.get();
  // An empty buffer makes no sink call.
  if (pending > 0) sink_.Write(buffer_.get(), pending);
}

}  // namespace bootpane
