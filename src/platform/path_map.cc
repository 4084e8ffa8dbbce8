#include "platform/path_map.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/settings.h"

namespace platform {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = ToUpper(c);
  return text;
}

// Splits "\\server\share\rest" into "\\SERVER\SHARE" (upper case) and "\rest" (may be empty).
bool SplitUNC(const std::string& path, std::string* share, std::string* rest) {
  if (path.size() < 4 || path[0] != '\\' || path[1] != '\\') return false;
  size_t server_end = path.find('\\', 2);
  if (server_end == std::string::npos || server_end == 2) return false;
  size_t share_end = path.find('\\', server_end + 1);
  if (share_end == server_end + 1) return false;
  if (share_end == std::string::npos) share_end = path.size();
  *share = Upper(path.substr(0, share_end));
  *rest = path.substr(share_end);
  return true;
}

struct Tables {
  std::map<char, std::string> drives;       // 'C' -> host folder
  std::map<std::string, std::string> shares;  // "\\SERVER\SHARE" -> host folder
  std::map<char, std::string> connections;  // 'X' -> "\\SERVER\SHARE"
  char boot_drive = 'C';
  std::string temp_folder;
};

std::string TrimTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

Tables LoadTables() {
  Tables tables;
  IniFile ini;
  ini.Load(Settings::ConfigFile());
  for (const std::string& key : ini.Keys("Drives")) {
    if (key.size() == 1 && IsAlpha(key[0])) tables.drives[ToUpper(key[0])] = TrimTrailingSlash(*ini.Get("Drives", key));
  }
  // Without a drive table, drive C is the host's root folder.
  if (ini.Keys("Drives").empty()) tables.drives['C'] = "/";
  for (const std::string& key : ini.Keys("Shares")) {
    std::string share, rest;
    if (SplitUNC(key, &share, &rest) && rest.empty()) tables.shares[share] = TrimTrailingSlash(*ini.Get("Shares", key));
  }
  for (const std::string& key : ini.Keys("Connections")) {
    std::string share, rest;
    if (key.size() == 1 && IsAlpha(key[0]) && SplitUNC(*ini.Get("Connections", key), &share, &rest) && rest.empty()) {
      tables.connections[ToUpper(key[0])] = share;
    }
  }
  if (const std::string* boot = ini.Get("System", "BootDrive"); boot && !boot->empty() && IsAlpha((*boot)[0])) {
    tables.boot_drive = ToUpper((*boot)[0]);
  }
  const std::string* temp = ini.Get("System", "TempDir");
  tables.temp_folder = temp && !temp->empty() ? *temp : Settings::Root() + "/tmp";
  return tables;
}

// What tells one version of a file from another: which file it is, its size and its times.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {};
  struct timespec changed = {};

  bool operator==(const FileIdentity& other) const {
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

FileIdentity IdentityOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return FileIdentity();
  return FileIdentity{true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// The tables, re-read when the root changes or platform.ini is another file than when last read.
Tables CurrentTables() {
  static std::mutex mutex;
  static Tables cached;
  static unsigned cached_generation = ~0u;
  static FileIdentity cached_file;

  // The file is rewritten whole (a new file renamed over the old one), possibly twice within one
  // tick of the file system's clock: its identity and size tell a rewrite apart where the time
  // alone does not.
  const FileIdentity file = IdentityOf(Settings::ConfigFile());
  std::lock_guard<std::mutex> lock(mutex);
  if (cached_generation != Settings::Generation() || !(file == cached_file)) {
    cached = LoadTables();
    cached_generation = Settings::Generation();
    cached_file = file;
  }
  return cached;
}

// Appends the components of `rest` ("\dir\file") to `host`, each matched without regard to case
// when it does not exist as written. ".." components are refused, so that a mapped path never
// leaves its drive or share.
bool AppendComponents(const std::string& rest, std::string* host) {
  FileSystem* file_system = FileSystem::Default();
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    std::string component = rest.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == ".." || component.find('/') != std::string::npos) return false;
    std::string candidate = (host->size() > 1 || (*host)[0] != '/') ? *host + "/" + component : "/" + component;
    if (!file_system->Exists(candidate)) {
      std::vector<std::string> names;
      if (file_system->ListDirectory(*host, &names)) {
        for (const std::string& name : names) {
          if (CompareNoCase(name.c_str(), component.c_str()) == 0) {
            candidate = (host->size() > 1) ? *host + "/" + name : "/" + name;
            break;
          }
        }
      }
    }
    *host = candidate;
  }
  return true;
}

bool CopyOut(const std::string& text, char* out, unsigned size) {
  if (!out || size == 0 || text.size() >= size) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

bool ToHostPath(const char* path, std::string* host_path) {
  host_path->clear();
  if (!path || !*path) return false;
  std::string text(path);
  if (text[0] == '/') {
    *host_path = text;
    return true;
  }
  Tables tables = CurrentTables();
  std::string base, rest;
  if (text.size() >= 2 && IsAlpha(text[0]) && text[1] == ':') {
    char letter = ToUpper(text[0]);
    rest = text.substr(2);
    if (auto drive = tables.drives.find(letter); drive != tables.drives.end()) {
      base = drive->second;
    } else if (auto connection = tables.connections.find(letter); connection != tables.connections.end()) {
      auto share = tables.shares.find(connection->second);
      if (share == tables.shares.end()) return false;
      base = share->second;
    } else {
      return false;
    }
  } else if (std::string share; SplitUNC(text, &share, &rest)) {
    auto found = tables.shares.find(share);
    if (found == tables.shares.end()) return false;
    base = found->second;
  } else {
    // A relative path: taken against the process's working folder, separators converted.
    std::string relative = text;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    *host_path = relative;
    return true;
  }
  *host_path = base;
  return AppendComponents(rest, host_path);
}

UINT GetDriveType(const char* root) {
  if (!root || !IsAlpha(root[0]) || root[1] != ':') return kDriveNoRootDir;
  Tables tables = CurrentTables();
  char letter = ToUpper(root[0]);
  if (tables.drives.count(letter)) return kDriveFixed;
  if (tables.connections.count(letter)) return kDriveRemote;
  return kDriveNoRootDir;
}

WORD DriveToUNC(const char* path, char* out, unsigned size) {
  if (!path || !IsAlpha(path[0]) || path[1] != ':') return 1;
  Tables tables = CurrentTables();
  auto connection = tables.connections.find(ToUpper(path[0]));
  if (connection == tables.connections.end()) return 2;
  std::string rest(path + 2);
  std::string result = connection->second + (rest.empty() || rest[0] == '\\' ? rest : "\\" + rest);
  return CopyOut(result, out, size) ? 0 : 3;
}

WORD UNCToDrive(const char* path, char* out, unsigned size) {
  std::string share, rest;
  if (!path || !SplitUNC(path, &share, &rest)) return 1;
  Tables tables = CurrentTables();
  for (const auto& [letter, connected_share] : tables.connections) {
    if (connected_share == share) {
      std::string result = std::string(1, letter) + ":" + (rest.empty() ? "\\" : rest);
      return CopyOut(result, out, size) ? 0 : 3;
    }
  }
  return 2;
}

bool ShareExists(const char* unc_share) {
  std::string share, rest;
  if (!unc_share || !SplitUNC(unc_share, &share, &rest) || !(rest.empty() || rest == "\\")) return false;
  return CurrentTables().shares.count(share) > 0;
}

DWORD ConnectDrive(char letter, const char* unc_share) {
  constexpr DWORD kErrorBadNetName = 67, kErrorBadDevice = 1200, kErrorAlreadyAssigned = 85, kErrorWrite = 29;
  if (!IsAlpha(letter)) return kErrorBadDevice;
  if (!ShareExists(unc_share)) return kErrorBadNetName;
  Tables tables = CurrentTables();
  letter = ToUpper(letter);
  if (tables.drives.count(letter) || tables.connections.count(letter)) return kErrorAlreadyAssigned;
  std::string share, rest;
  SplitUNC(unc_share, &share, &rest);
  return WritePrivateProfileString("Connections", std::string(1, letter).c_str(), share.c_str(), Settings::ConfigFile())
             ? 0
             : kErrorWrite;
}

std::string FromHostPath(const std::string& host_path) {
  if (host_path.empty() || host_path[0] != '/') return host_path;
  Tables tables = CurrentTables();
  char best_letter = 0;
  size_t best_length = 0;
  for (const auto& [letter, folder] : tables.drives) {
    bool holds = folder == "/" || host_path == folder ||
                 (host_path.compare(0, folder.size(), folder) == 0 && host_path[folder.size()] == '/');
    size_t length = folder == "/" ? 0 : folder.size();
    if (holds && (!best_letter || length > best_length)) {
      best_letter = letter;
      best_length = length;
    }
  }
  if (!best_letter) return host_path;
  std::string rest = host_path.substr(best_length);
  std::replace(rest.begin(), rest.end(), '/', '\\');
  if (rest.empty() || rest[0] != '\\') rest.insert(0, "\\");
  return std::string(1, best_letter) + ":" + rest;
}

char BootDriveLetter() { return CurrentTables().boot_drive; }

std::string TempFolder() {
  std::string folder = CurrentTables().temp_folder;
  FileSystem::Default()->MakeDirectories(folder);
  return folder;
}

}  // namespace platform
