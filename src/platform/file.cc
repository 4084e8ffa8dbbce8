#include "tavobj/platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/path_map.h"

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CMemFile, CFile)

int CFileException::OsErrorToCause(int os_error) {
  switch (os_error) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:  // a folder
    case ENXIO:   // a FIFO, socket or device where a file was expected
      return accessDenied;
    case EBADF: return invalidFile;
    case ENOSPC:
    case EDQUOT: return diskFull;
    case ESPIPE:
    case EINVAL: return badSeek;
    case EIO: return hardIO;
    case EWOULDBLOCK: return sharingViolation;
    default: return genericException;
  }
}

namespace {

[[noreturn]] void ThrowOsError(int os_error, const CString& path) {
  throw CFileException(CFileException::OsErrorToCause(os_error), os_error, path);
}

}  // namespace

CFile::CFile(const char* path, UINT open_flags) {
  CFileException error;
  if (!Open(path, open_flags, &error)) throw error;
}

CFile::~CFile() { Abort(); }

BOOL CFile::Open(const char* path, UINT open_flags, CFileException* error) {
  Abort();
  std::string host_path;
  if (!platform::ToHostPath(path, &host_path)) {
    if (error) *error = CFileException(CFileException::badPath, ENOENT, path);
    return FALSE;
  }
  int flags = 0;
  switch (open_flags & 3) {
    case modeWrite: flags = O_WRONLY; break;
    case modeReadWrite: flags = O_RDWR; break;
    default: flags = O_RDONLY; break;
  }
  if (open_flags & modeCreate) {
    flags |= O_CREAT;
    if (!(open_flags & modeNoTruncate)) flags |= O_TRUNC;
  }
  platform::FileSystem* files = platform::FileSystem::Default();
  // A file opened for reading is outside input: only a regular file, opened without blocking.
  // Writing opens without blocking too (a FIFO without a reader fails at once) and then blocks
  // as usual; a device such as /dev/null may be written.
  int fd = flags == O_RDONLY ? files->OpenRegularFile(host_path)
                              : files->OpenFile(host_path, flags | O_NONBLOCK | O_NOCTTY, 0644);
  struct stat info;
  if (fd >= 0 && flags != O_RDONLY) {
    int os_error = 0;
    if (::fstat(fd, &info) != 0) {
      os_error = errno;
    } else if (S_ISDIR(info.st_mode)) {
      os_error = EISDIR;
    } else if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
      os_error = ENXIO;
    } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      os_error = errno;
    }
    if (os_error != 0) {
      ::close(fd);
      fd = -os_error;
    }
  }
  if (fd < 0) {
    if (error) *error = CFileException(CFileException::OsErrorToCause(-fd), -fd, path);
    return FALSE;
  }
  fd_ = fd;
  path_ = path;
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (fd_ < 0) throw CFileException(CFileException::invalidFile, EBADF, path_);
  UINT total = 0;
  while (total < count) {
    ssize_t got = ::read(fd_, static_cast<char*>(buffer) + total, count - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowOsError(errno, path_);
    if (got == 0) break;
    total += static_cast<UINT>(got);
  }
  return total;
}

void CFile::Write(const void* buffer, UINT count) {
  if (fd_ < 0) throw CFileException(CFileException::invalidFile, EBADF, path_);
  UINT total = 0;
  while (total < count) {
    ssize_t put = ::write(fd_, static_cast<const char*>(buffer) + total, count - total);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) ThrowOsError(errno, path_);
    if (put == 0) throw CFileException(CFileException::diskFull, ENOSPC, path_);
    total += static_cast<UINT>(put);
  }
}

ULONG CFile::Seek(LONG offset, UINT from) {
  if (fd_ < 0) throw CFileException(CFileException::invalidFile, EBADF, path_);
  int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
  off_t position = ::lseek(fd_, offset, whence);
  if (position < 0) ThrowOsError(errno, path_);
  return static_cast<ULONG>(position);
}

ULONG CFile::GetPosition() const {
  if (fd_ < 0) throw CFileException(CFileException::invalidFile, EBADF, path_);
  off_t position = ::lseek(fd_, 0, SEEK_CUR);
  if (position < 0) ThrowOsError(errno, path_);
  return static_cast<ULONG>(position);
}

ULONG CFile::GetLength() const {
  if (fd_ < 0) throw CFileException(CFileException::invalidFile, EBADF, path_);
  struct stat info;
  if (::fstat(fd_, &info) != 0) ThrowOsError(errno, path_);
  return static_cast<ULONG>(info.st_size);
}

void CFile::SetLength(ULONG length) {
  if (fd_ < 0) throw CFileException(CFileException::invalidFile, EBADF, path_);
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) ThrowOsError(errno, path_);
}

void CFile::Flush() {
  if (fd_ >= 0 && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) ThrowOsError(errno, path_);
}

void CFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) ThrowOsError(errno, path_);
}

void CFile::Abort() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void CFile::Remove(const char* path) {
  std::string host_path;
  if (!platform::ToHostPath(path, &host_path)) throw CFileException(CFileException::badPath, ENOENT, path);
  if (int os_error = platform::FileSystem::Default()->RemoveFile(host_path)) ThrowOsError(os_error, path);
}

void CFile::Rename(const char* old_path, const char* new_path) {
  std::string from, to;
  if (!platform::ToHostPath(old_path, &from) || !platform::ToHostPath(new_path, &to)) {
    throw CFileException(CFileException::badPath, ENOENT, old_path);
  }
  if (int os_error = platform::FileSystem::Default()->RenameFile(from, to)) ThrowOsError(os_error, old_path);
}

BOOL CMemFile::Open(const char*, UINT, CFileException*) { return TRUE; }

UINT CMemFile::Read(void* buffer, UINT count) {
  if (position_ >= data_.size()) return 0;
  UINT available = static_cast<UINT>(std::min<size_t>(count, data_.size() - position_));
  std::memcpy(buffer, data_.data() + position_, available);
  position_ += available;
  return available;
}

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  const BYTE* bytes = static_cast<const BYTE*>(buffer);
  if (position_ == data_.size()) {
    data_.insert(data_.end(), bytes, bytes + count);  // appending: nothing to clear first
  } else {
    if (data_.size() < position_ + static_cast<size_t>(count)) data_.resize(position_ + static_cast<size_t>(count));
    std::memcpy(data_.data() + position_, bytes, count);
  }
  position_ += count;
}

ULONG CMemFile::Seek(LONG offset, UINT from) {
  long long base = from == current ? position_ : from == end ? static_cast<long long>(data_.size()) : 0;
  long long target = base + offset;
  if (target < 0) throw CFileException(CFileException::badSeek, EINVAL, "");
  position_ = static_cast<ULONG>(target);
  return position_;
}

void CMemFile::SetLength(ULONG length) {
  data_.resize(length);
  position_ = std::min<ULONG>(position_, length);
}
