// ByteSpan: a read-only view of bytes that outside input came in, with checked little-endian reads.
//
// Every read names an offset and a length and fails (returns false, leaving the output as it was)
// unless all of those bytes lie inside the view; no read ever touches a byte outside it. The view
// does not own its bytes: the caller keeps them alive and unchanged while the view is in use.
#ifndef TAVOBJ_UTIL_BYTE_SPAN_H_
#define TAVOBJ_UTIL_BYTE_SPAN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace util {

class ByteSpan {
 public:
  ByteSpan() = default;
  ByteSpan(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
  explicit ByteSpan(const std::vector<std::uint8_t>& bytes) : ByteSpan(bytes.data(), bytes.size()) {}
  explicit ByteSpan(const std::string& bytes)
      : ByteSpan(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) {}

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // True when the `length` bytes at `offset` all lie inside the view.
  bool Contains(std::size_t offset, std::size_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

  bool ReadU8(std::size_t offset, std::uint8_t* value) const {
    if (!Contains(offset, 1)) return false;
    *value = data_[offset];
    return true;
  }
  bool ReadU16(std::size_t offset, std::uint16_t* value) const {
    if (!Contains(offset, 2)) return false;
    *value = static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8));
    return true;
  }
  bool ReadU32(std::size_t offset, std::uint32_t* value) const {
    if (!Contains(offset, 4)) return false;
    *value = static_cast<std::uint32_t>(data_[offset]) | (static_cast<std::uint32_t>(data_[offset + 1]) << 8) |
             (static_cast<std::uint32_t>(data_[offset + 2]) << 16) |
             (static_cast<std::uint32_t>(data_[offset + 3]) << 24);
    return true;
  }

  // The `length` bytes at `offset` as a view of their own.
  bool Slice(std::size_t offset, std::size_t length, ByteSpan* out) const {
    if (!Contains(offset, length)) return false;
    *out = ByteSpan(data_ + offset, length);
    return true;
  }
  // The bytes from `offset` to the end; empty when offset lies past the end.
  ByteSpan From(std::size_t offset) const {
    return offset < size_ ? ByteSpan(data_ + offset, size_ - offset) : ByteSpan();
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace util

#endif  // TAVOBJ_UTIL_BYTE_SPAN_H_
