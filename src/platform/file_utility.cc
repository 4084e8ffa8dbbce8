#include "platform/file_utility.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/path_map.h"

namespace platform {

namespace {

bool CopyOut(const std::string& text, char* buffer, unsigned size) {
  if (!buffer || size == 0 || text.size() >= size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

BOOL FileExists(const char* path) {
  std::string host_path;
  return ToHostPath(path, &host_path) && FileSystem::Default()->Exists(host_path);
}

bool FileFindSize(const char* path, std::uint64_t* size) {
  std::string host_path;
  return ToHostPath(path, &host_path) && FileSystem::Default()->FileSize(host_path, size);
}

WORD FileDelete(const char* path) {
  std::string host_path;
  if (!ToHostPath(path, &host_path)) return 1;
  return FileSystem::Default()->RemoveFile(host_path) == 0 ? 0 : 2;
}

WORD DirMakePath(const char* path) {
  std::string host_path;
  if (!ToHostPath(path, &host_path)) return 1;
  return FileSystem::Default()->MakeDirectories(host_path) ? 0 : 2;
}

WORD NameReturnShortName(const char* path, char* buffer, unsigned size) {
  return path && CopyOut(path, buffer, size) ? 0 : 1;
}

WORD NameReturnLongName(const char* path, char* buffer, unsigned size, int) {
  return path && CopyOut(path, buffer, size) ? 0 : 1;
}

char DiskGetBootDrive() { return BootDriveLetter(); }

DWORD GetTempPath(DWORD size, char* buffer) {
  std::string folder = TempFolder();
  if (folder.empty() || !FileSystem::Default()->IsDirectory(folder)) return 0;
  if (folder.back() != '/') folder += '/';
  return CopyOut(folder, buffer, size) ? static_cast<DWORD>(folder.size()) : 0;
}

UINT GetTempFileName(const char* folder, const char* prefix, UINT unique, char* buffer) {
  if (!folder || !buffer) return 0;
  if (prefix && std::strchr(prefix, '/')) return 0;  // a prefix names a file, never a folder
  std::string base(folder);
  if (!base.empty() && base.back() != '/') base += '/';
  base.append(prefix ? prefix : "", prefix ? strnlen(prefix, 3) : 0);

  static std::mt19937 generator(std::random_device{}());
  for (int attempt = 0; attempt < 0x10000; ++attempt) {
    UINT number = unique ? (unique & 0xFFFF) : (generator() & 0xFFFF);
    if (number == 0) continue;
    char name[16];
    std::snprintf(name, sizeof name, "%04X.TMP", number);
    std::string candidate = base + name;
    if (candidate.size() >= static_cast<size_t>(kMaxPath)) return 0;
    if (unique) {  // the caller's number: make the name only, as the platform does
      return CopyOut(candidate, buffer, kMaxPath) ? number : 0;
    }
    int fd = FileSystem::Default()->OpenFile(candidate, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      ::close(fd);
      return CopyOut(candidate, buffer, kMaxPath) ? number : 0;
    }
    if (fd != -EEXIST) return 0;
  }
  return 0;
}

DWORD GetModuleFileName(char* buffer, DWORD size) {
  char executable[4096];
  ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
  if (length <= 0) return 0;
  executable[length] = '\0';
  std::string path = FromHostPath(executable);
  if (!buffer || size == 0) return 0;
  size_t copied = std::min<size_t>(path.size(), size - 1);
  std::memcpy(buffer, path.data(), copied);
  buffer[copied] = '\0';
  return static_cast<DWORD>(copied);
}

}  // namespace platform
