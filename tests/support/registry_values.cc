#include "support/registry_values.h"

namespace test {

LONG SetRegistryString(HKEY root, const std::string& sub_key, const char* name, const std::string& value) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyEx(root, sub_key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                               &key, nullptr);
  if (result != ERROR_SUCCESS) return result;
  result = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return result;
}

std::string GetRegistryString(HKEY root, const std::string& sub_key, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, sub_key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char buffer[4096] = {};
  DWORD size = sizeof(buffer) - 1;
  LONG result = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
}

RegistryValue GetRegistryValue(HKEY root, const std::string& sub_key, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, sub_key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {REG_NONE, "<no key>"};
  RegistryValue value;
  char buffer[4096] = {};
  DWORD size = sizeof(buffer);
  LONG result = RegQueryValueEx(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return {REG_NONE, "<no value>"};
  value.bytes.assign(buffer, size);
  return value;
}

LONG SetRegistryValue(HKEY root, const std::string& sub_key, const char* name, DWORD type, const std::string& bytes) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyEx(root, sub_key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                               &key, nullptr);
  if (result != ERROR_SUCCESS) return result;
  result = RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                         static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  return result;
}

namespace {

void SnapshotKey(HKEY key, const std::string& path, RegistrySnapshot* snapshot) {
  (*snapshot)[path + "\\"] = RegistryValue{};
  std::string name(kRegMaxValueNameLength + 1, '\0'), data(kRegMaxValueSize, '\0');
  for (DWORD index = 0;; ++index) {
    DWORD name_length = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
    if (RegEnumValue(key, index, name.data(), &name_length, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                     &size) != ERROR_SUCCESS) {
      break;
    }
    (*snapshot)[path + "\\[" + name.substr(0, name_length) + "]"] = RegistryValue{type, data.substr(0, size)};
  }
  for (DWORD index = 0;; ++index) {
    char subkey[kRegMaxKeyNameLength + 1];
    DWORD length = sizeof subkey;
    if (RegEnumKeyEx(key, index, subkey, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY child = nullptr;
    if (RegOpenKeyEx(key, subkey, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    SnapshotKey(child, path.empty() ? subkey : path + "\\" + subkey, snapshot);
    RegCloseKey(child);
  }
}

}  // namespace

RegistrySnapshot SnapshotRegistry(HKEY root) {
  RegistrySnapshot snapshot;
  SnapshotKey(root, "", &snapshot);
  return snapshot;
}

bool RegistryKeyExists(HKEY root, const std::string& sub_key) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, sub_key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void RegisterAssociation(const std::string& extension, const std::string& class_name, const std::string& verb,
                         const std::string& command) {
  SetRegistryString(HKEY_CLASSES_ROOT, extension, nullptr, class_name);
  SetRegistryString(HKEY_CLASSES_ROOT, class_name + "\\shell\\" + verb + "\\command", nullptr, command);
}

}  // namespace test
