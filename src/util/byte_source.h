// ByteSource: the bytes of a file that outside input names, read a range at a time, so that a
// query reads the headers and the few structures it needs rather than the whole file.
//
// Every read names an offset and a length and fails unless all of those bytes lie inside the
// source (and, for a file, could be read); the bytes land in a buffer the caller owns, so views of
// earlier reads stay valid. FileBytes reads a host file through the file-system service's guarded
// open (a FIFO, socket or device is refused at once); MemoryBytes serves bytes already in memory.
#ifndef TAVOBJ_UTIL_BYTE_SOURCE_H_
#define TAVOBJ_UTIL_BYTE_SOURCE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "util/byte_span.h"

namespace util {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  virtual std::uint64_t size() const = 0;
  // Replaces *bytes with the `length` bytes at `offset` and returns a view of them. False (with
  // *bytes emptied) unless all of them lie inside the source, could be read, and `length` is at
  // most kMaxRead.
  bool Read(std::uint64_t offset, std::size_t length, std::vector<std::uint8_t>* bytes, ByteSpan* view = nullptr) const;

  // No structure of a program or icon file that the readers ask for is larger than this; a read
  // of more is refused, so that a damaged length cannot make a reader allocate gigabytes.
  static constexpr std::size_t kMaxRead = 16u << 20;

 protected:
  // Reads exactly `length` bytes at `offset`, which the caller has checked against size().
  virtual bool ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into) const = 0;
};

// The bytes of a view; the caller keeps them alive while the source is used.
class MemoryBytes : public ByteSource {
 public:
  explicit MemoryBytes(ByteSpan bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }

 protected:
  bool ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into) const override;

 private:
  ByteSpan bytes_;
};

// A regular host file, open for reading until the object is destroyed. Small reads are served
// from one block read ahead, so that walking a directory of small records costs few system calls.
class FileBytes : public ByteSource {
 public:
  FileBytes() = default;
  ~FileBytes() override;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // Opens the regular file at `host_path`; false when it cannot be opened or is not one.
  bool Open(const std::string& host_path);
  bool is_open() const { return fd_ >= 0; }
  std::uint64_t size() const override { return size_; }

 protected:
  bool ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into) const override;

 private:
  static constexpr std::size_t kBlockSize = 8192;
  bool ReadFromFile(std::uint64_t offset, std::size_t length, std::uint8_t* into) const;

  int fd_ = -1;
  std::uint64_t size_ = 0;
  mutable std::vector<std::uint8_t> block_;  // the bytes at block_offset_, read ahead
  mutable std::uint64_t block_offset_ = 0;
};

}  // namespace util

#endif  // TAVOBJ_UTIL_BYTE_SOURCE_H_
