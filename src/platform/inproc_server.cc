#include "platform/inproc_server.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "tavobj/platform/error_codes.h"
#include "tavobj/platform/registry.h"

namespace platform {

namespace {

typedef HRESULT (*GetClassObjectFunction)(REFCLSID class_id, REFIID iid, void** object);

std::string ServerKeyPath(REFCLSID class_id) { return "CLSID\\" + ClassIdText(class_id) + "\\InprocServer32"; }

// The registered server's path, or "" when the class has no registration.
std::string RegisteredServerPath(REFCLSID class_id) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, ServerKeyPath(class_id).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  std::vector<BYTE> value(kMaxPath * 4, 0);
  DWORD type = 0, size = static_cast<DWORD>(value.size() - 1);
  LONG status = RegQueryValueEx(key, "", nullptr, &type, value.data(), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return "";
  return std::string(reinterpret_cast<const char*>(value.data()));
}

// True when `path` names a file that only root or this process's user can have written.
bool IsTrustedServerFile(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) return false;
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// dlopen handles by path; never closed, since objects they made may still be alive.
std::mutex loaded_mutex;
std::map<std::string, void*>& LoadedServers() {
  static auto* loaded = new std::map<std::string, void*>;
  return *loaded;
}

void* LoadServer(const std::string& path) {
  std::lock_guard<std::mutex> lock(loaded_mutex);
  auto found = LoadedServers().find(path);
  if (found != LoadedServers().end()) return found->second;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle) LoadedServers()[path] = handle;
  return handle;
}

}  // namespace

std::string ClassIdText(REFCLSID id) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1, id.Data2, id.Data3,
                id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

bool ParseClassIdText(const std::string& text, CLSID* class_id) {
  // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}: 38 characters, dashes at fixed places, hex elsewhere.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  BYTE bytes[16];
  size_t at = 1;
  for (int i = 0; i < 16; ++i) {
    if (at == 9 || at == 14 || at == 19 || at == 24) {
      if (text[at] != '-') return false;
      ++at;
    }
    int value = 0;
    for (int digit = 0; digit < 2; ++digit, ++at) {
      const char c = text[at];
      const int nibble = c >= '0' && c <= '9'   ? c - '0'
                         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : -1;
      if (nibble < 0) return false;
      value = value * 16 + nibble;
    }
    bytes[i] = static_cast<BYTE>(value);
  }
  if (at != 37) return false;
  class_id->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                    static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
  class_id->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
  class_id->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
  std::memcpy(class_id->Data4, bytes + 8, 8);
  return true;
}

IUnknown* LoadRegisteredClassFactory(REFCLSID class_id, HRESULT* result) {
  *result = REGDB_E_CLASSNOTREG;
  std::string path = RegisteredServerPath(class_id);
  if (path.empty()) return nullptr;
  if (!IsTrustedServerFile(path)) {
    *result = E_ACCESSDENIED;
    return nullptr;
  }
  void* handle = LoadServer(path);
  auto get_class_object =
      handle ? reinterpret_cast<GetClassObjectFunction>(::dlsym(handle, "DllGetClassObject")) : nullptr;
  if (!get_class_object) return nullptr;
  IUnknown* factory = nullptr;
  *result = get_class_object(class_id, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(*result)) return nullptr;
  return factory;
}

LONG RegisterInprocServer(REFCLSID class_id, const std::string& server_path) {
  HKEY key = nullptr;
  LONG status = RegCreateKeyEx(HKEY_CLASSES_ROOT, ServerKeyPath(class_id).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(server_path.c_str()),
                         static_cast<DWORD>(server_path.size() + 1));
  RegCloseKey(key);
  return status;
}

}  // namespace platform
