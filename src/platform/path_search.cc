#include "platform/path_search.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/path_map.h"

namespace platform {

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The file called `name` in `folder`: as written, else the first entry equal without regard to case.
bool FindInFolder(const std::string& folder, const std::string& name, std::string* host_path) {
  std::string prefix = folder == "/" ? folder : folder + "/";
  std::string candidate = prefix + name;
  if (IsRegularFile(candidate)) {
    *host_path = candidate;
    return true;
  }
  std::vector<std::string> names;
  if (!FileSystem::Default()->ListDirectory(folder, &names)) return false;
  for (const std::string& entry : names) {
    if (CompareNoCase(entry.c_str(), name.c_str()) == 0 && IsRegularFile(prefix + entry)) {
      *host_path = prefix + entry;
      return true;
    }
  }
  return false;
}

}  // namespace

bool SearchPathForFile(const std::string& name, std::string* host_path) {
  host_path->clear();
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") return false;
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string folders(path);
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    start = end + 1;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty() || folder[0] != '/') continue;
    if (FindInFolder(folder, name, host_path)) return true;
  }
  return false;
}

WORD DOSEnvSearchPathForFile(const char* name, char* buffer, unsigned size) {
  if (!buffer || size == 0) return 1;
  buffer[0] = '\0';
  std::string host_path;
  if (!name || !SearchPathForFile(name, &host_path)) return 2;
  std::string result = FromHostPath(host_path);
  if (result.size() >= size) return 3;
  std::memcpy(buffer, result.c_str(), result.size() + 1);
  return 0;
}

}  // namespace platform
