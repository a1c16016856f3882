// Buffered, strictly forward byte streams over an abstract file.
//
// The container is read and written a few bytes at a time (a 2-byte word per
// pixel), so every access goes through a buffer here and the file underneath
// sees large blocks only. Exact counts are checked at this level: a read that
// cannot be satisfied in full fails with "Read beyond end of file".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace bootpane {

inline constexpr std::size_t kStreamBufferSize = 256 * 1024;

// Where bytes come from: a file, or memory in tests and fuzzing.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes; returns 0 only at end of file. Throws on errors.
  virtual std::size_t ReadSome(std::uint8_t* dst, std::size_t size) = 0;
};

// Where bytes go. Write either takes all bytes or throws.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const std::uint8_t* src, std::size_t size) = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t ReadSome(std::uint8_t* dst, std::size_t size) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

class BufferedReader {
 public:
  explicit BufferedReader(ByteSource& source, std::size_t capacity = kStreamBufferSize);

  // End of file test, made before each entry and each word.
  bool AtEnd() { return begin_ == end_ && !Refill(); }

  // Reads exactly `size` bytes or fails with "Read beyond end of file".
  void ReadExact(std::uint8_t* dst, std::size_t size);

  // The bytes buffered now, refilling first if none are; empty at end of file.
  std::span<const std::uint8_t> Peek() {
    if (begin_ == end_) Refill();
    return {begin_, end_};
  }
  void Consume(std::size_t size) { begin_ += size; }

 private:
  bool Refill();

  ByteSource& source_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_;
  std::uint8_t* begin_;
  std::uint8_t* end_;
};

class BufferedWriter {
 public:
  explicit BufferedWriter(ByteSink& sink, std::size_t capacity = kStreamBufferSize);

  void Write(const std::uint8_t* src, std::size_t size);
  // Room for at least `size` bytes (size <= capacity), to be filled and then
  // committed with Advance(); saves a copy when encoding pixels in place.
  std::uint8_t* Reserve(std::size_t size) {
    if (static_cast<std::size_t>(limit_ - next_) < size) Flush();
    return next_;
  }
  void Advance(std::size_t size) { next_ += size; }
  void Flush();
  std::size_t capacity() const { return capacity_; }

 private:
  ByteSink& sink_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_;
  std::uint8_t* next_;
  std::uint8_t* limit_;
};

}  // namespace bootpane
