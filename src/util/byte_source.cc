#include "util/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_system.h"

namespace util {

bool ByteSource::Read(std::uint64_t offset, std::size_t length, std::vector<std::uint8_t>* bytes,
                      ByteSpan* view) const {
  bytes->clear();
  if (view) *view = ByteSpan();
  if (length > kMaxRead || offset > size() || length > size() - offset) return false;
  bytes->resize(length);
  if (length > 0 && !ReadAt(offset, length, bytes->data())) {
    bytes->clear();
    return false;
  }
  if (view) *view = ByteSpan(*bytes);
  return true;
}

bool MemoryBytes::ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into) const {
  std::memcpy(into, bytes_.data() + offset, length);
  return true;
}

FileBytes::~FileBytes() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileBytes::Open(const std::string& host_path) {
  if (fd_ >= 0) ::close(fd_);
  size_ = 0;
  fd_ = platform::FileSystem::Default()->OpenRegularFile(host_path, SIZE_MAX, &size_);
  block_.clear();
  return fd_ >= 0;
}

bool FileBytes::ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into) const {
  if (offset >= block_offset_ && offset - block_offset_ <= block_.size() &&
      length <= block_.size() - (offset - block_offset_)) {
    std::memcpy(into, block_.data() + (offset - block_offset_), length);
    return true;
  }
  if (length > kBlockSize / 2) return ReadFromFile(offset, length, into);
  // A small read: take the whole block around it, for the reads of its neighbours.
  const std::uint64_t start = offset - offset % kBlockSize;
  const std::size_t span = static_cast<std::size_t>(std::min<std::uint64_t>(2 * kBlockSize, size_ - start));
  block_.resize(span);
  if (!ReadFromFile(start, span, block_.data())) {
    block_.clear();
    return false;
  }
  block_offset_ = start;
  if (length > span - (offset - start)) return ReadFromFile(offset, length, into);
  std::memcpy(into, block_.data() + (offset - start), length);
  return true;
}

bool FileBytes::ReadFromFile(std::uint64_t offset, std::size_t length, std::uint8_t* into) const {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < length) {
    ssize_t got = ::pread(fd_, into + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the file was cut short meanwhile
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace util
