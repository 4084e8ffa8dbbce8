#include "util/native_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/path_map.h"
#include "util/program_codes.h"

namespace util {
namespace {

// The ELF identification and the fields up to e_machine, the same in both classes.
constexpr std::size_t kElfHeaderStart = 20;
constexpr std::size_t kElfClassAt = 4;     // 1: 32-bit, 2: 64-bit
constexpr std::size_t kElfDataAt = 5;      // 1: little-endian, 2: big-endian
constexpr std::size_t kElfTypeAt = 16;
constexpr std::size_t kElfMachineAt = 18;
constexpr std::uint16_t kElfExecutable = 2;  // ET_EXEC
constexpr std::uint16_t kElfShared = 3;      // ET_DYN: position-independent programs are of this type

bool IsExecutableMode(mode_t mode) { return (mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0; }

bool IsElfMagic(const std::uint8_t* bytes) {
  return bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
}

std::uint16_t ElfHalf(const std::uint8_t* bytes, bool big_endian) {
  return big_endian ? static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1])
                    : static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Reads up to `count` bytes from the start of the file; the number read, 0 on an error.
std::size_t ReadStart(int fd, std::uint8_t* buffer, std::size_t count) {
  std::size_t total = 0;
  while (total < count) {
    ssize_t got = ::pread(fd, buffer + total, count - total, static_cast<off_t>(total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 0;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

}  // namespace

UINT NativeProgram::PlatformCode() const {
  switch (kind) {
    case kElf: return kPlatformElf;
    case kScript: return kPlatformScript;
    default: return kPlatformNone;
  }
}

NativeProgram ReadNativeProgram(const char* path) {
  NativeProgram program;
  std::string host_path;
  if (path == nullptr || *path == '\0' || !platform::ToHostPath(path, &host_path)) return program;
  // Most files are no program: their mode tells without opening them.
  struct stat info;
  if (::stat(host_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !IsExecutableMode(info.st_mode)) {
    return program;
  }
  const int fd = platform::FileSystem::Default()->OpenRegularFile(host_path);
  if (fd < 0) return program;
  std::uint8_t start[kElfHeaderStart];
  const bool executable = ::fstat(fd, &info) == 0 && IsExecutableMode(info.st_mode);  // the file opened
  const std::size_t length = executable ? ReadStart(fd, start, sizeof start) : 0;
  ::close(fd);
  if (length >= 2 && start[0] == '#' && start[1] == '!') {
    program.kind = NativeProgram::kScript;
  } else if (length == kElfHeaderStart && IsElfMagic(start) && (start[kElfClassAt] == 1 || start[kElfClassAt] == 2) &&
             (start[kElfDataAt] == 1 || start[kElfDataAt] == 2)) {
    const bool big_endian = start[kElfDataAt] == 2;
    const std::uint16_t type = ElfHalf(start + kElfTypeAt, big_endian);
    if (type == kElfExecutable || type == kElfShared) {
      program.kind = NativeProgram::kElf;
      program.machine = ElfMachineCode(ElfHalf(start + kElfMachineAt, big_endian));
    }
  }
  return program;
}

}  // namespace util
