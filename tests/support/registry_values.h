// Reading and writing registry values in tests: string values under any root.
#ifndef TAVOBJ_TESTS_SUPPORT_REGISTRY_VALUES_H_
#define TAVOBJ_TESTS_SUPPORT_REGISTRY_VALUES_H_

#include <map>
#include <string>

#include "tavobj/platform/registry.h"

namespace test {

// Sets the string value `name` (null: the default value) of root\sub_key, creating the key.
// Returns the registry result code.
LONG SetRegistryString(HKEY root, const std::string& sub_key, const char* name, const std::string& value);

// The string value `name` (null or "": the default value) of root\sub_key, read directly from the
// hive; "<no key>" or "<no value>" when there is none.
std::string GetRegistryString(HKEY root, const std::string& sub_key, const char* name);

// The type and bytes of the value `name` of root\sub_key, read directly from the hive;
// "<no key>" or "<no value>" as the bytes (type REG_NONE) when there is none.
struct RegistryValue {
  DWORD type = REG_NONE;
  std::string bytes;
  bool operator==(const RegistryValue&) const = default;
};
RegistryValue GetRegistryValue(HKEY root, const std::string& sub_key, const char* name);

// Sets value `name` (null: the default value) of root\sub_key to `type` and `bytes`, creating the
// key. Returns the registry result code.
LONG SetRegistryValue(HKEY root, const std::string& sub_key, const char* name, DWORD type, const std::string& bytes);

// Everything below `root`: each key as "path\" (type REG_NONE, no bytes) and each value as
// "path\[name]" with its type and bytes, so that two snapshots compare key for key and value for
// value.
using RegistrySnapshot = std::map<std::string, RegistryValue>;
RegistrySnapshot SnapshotRegistry(HKEY root);

// The two hives that policies write, as they are when the object is made.
struct PolicyHives {
  RegistrySnapshot user = SnapshotRegistry(HKEY_CURRENT_USER);
  RegistrySnapshot machine = SnapshotRegistry(HKEY_LOCAL_MACHINE);
  bool operator==(const PolicyHives&) const = default;
};

// True when root\sub_key opens.
bool RegistryKeyExists(HKEY root, const std::string& sub_key);

// Registers an association as the desktop platform keeps it: extension -> class -> command of
// `verb`.
void RegisterAssociation(const std::string& extension, const std::string& class_name, const std::string& verb,
                         const std::string& command);

}  // namespace test

#endif  // TAVOBJ_TESTS_SUPPORT_REGISTRY_VALUES_H_
