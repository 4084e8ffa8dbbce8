// RegistryService: the boundary between the registry calls (tavobj/platform/registry.h) and the
// store that keeps the hives.
//
// One interface with one real implementation over the hive files (Default()). The Reg* calls do
// the buffer handling of the desktop platform's contracts and pass everything else here, so an
// implementation deals in whole strings. A test wraps the service (ForwardingRegistryService) to
// make calls fail, for example to refuse writes to the machine hive, and installs the wrapper with
// SetDefault(); the caller keeps ownership of what it installs and restores the old one afterwards.
// Results are the platform's registry result codes.
#ifndef TAVOBJ_PLATFORM_REGISTRY_SERVICE_H_
#define TAVOBJ_PLATFORM_REGISTRY_SERVICE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "tavobj/platform/registry.h"

namespace platform {

// What RegQueryInfoKey reports about a key. Lengths are in bytes, without terminating zeros.
struct RegKeyInfo {
  DWORD subkeys = 0;
  DWORD max_subkey_length = 0;
  DWORD max_class_length = 0;
  DWORD values = 0;
  DWORD max_value_name_length = 0;
  DWORD max_value_size = 0;
  std::uint64_t last_write_time = 0;  // a FILETIME as one number
};

class RegistryService {
 public:
  virtual ~RegistryService() = default;

  // Null `sub_key` or `name` means empty. New handles are released with CloseKey.
  virtual LONG OpenKey(HKEY key, const char* sub_key, REGSAM access, HKEY* result) = 0;
  virtual LONG CreateKey(HKEY key, const char* sub_key, const char* key_class, REGSAM access, HKEY* result,
                         DWORD* disposition) = 0;
  virtual LONG CloseKey(HKEY key) = 0;
  virtual LONG SetValue(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) = 0;
  virtual LONG QueryValue(HKEY key, const char* name, DWORD* type, std::string* data) = 0;
  virtual LONG EnumKey(HKEY key, DWORD index, std::string* name, std::string* key_class,
                       std::uint64_t* last_write_time) = 0;
  virtual LONG EnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, std::string* data) = 0;
  virtual LONG QueryInfoKey(HKEY key, std::string* key_class, RegKeyInfo* info) = 0;
  virtual LONG DeleteValue(HKEY key, const char* name) = 0;
  virtual LONG DeleteKey(HKEY key, const char* sub_key) = 0;

  // The service the Reg* calls use: the hive files in the platform's "registry" folder, unless a
  // test installed another.
  static RegistryService* Default();
  // Installs `service` (not owned); null restores the hive files.
  static void SetDefault(RegistryService* service);
};

// The file that holds HKEY_CURRENT_USER for the effective user, in the platform's "registry"
// folder (it may not exist yet). Empty when that folder cannot be made.
std::string CurrentUserHivePath();

// A service over the platform's hive files in which HKEY_CURRENT_USER is the hive file at
// `current_user_hive` (made on the first write when missing), and which writes no other hive
// (ERROR_ACCESS_DENIED): for trying out on a copy what an operation would do to the user's hive.
std::unique_ptr<RegistryService> NewCurrentUserStandIn(const std::string& current_user_hive);

// Passes every call to another service; override the calls a test should make fail.
class ForwardingRegistryService : public RegistryService {
 public:
  explicit ForwardingRegistryService(RegistryService* target) : target_(target) {}

  LONG OpenKey(HKEY key, const char* sub_key, REGSAM access, HKEY* result) override {
    return target_->OpenKey(key, sub_key, access, result);
  }
  LONG CreateKey(HKEY key, const char* sub_key, const char* key_class, REGSAM access, HKEY* result,
                 DWORD* disposition) override {
    return target_->CreateKey(key, sub_key, key_class, access, result, disposition);
  }
  LONG CloseKey(HKEY key) override { return target_->CloseKey(key); }
  LONG SetValue(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) override {
    return target_->SetValue(key, name, type, data, size);
  }
  LONG QueryValue(HKEY key, const char* name, DWORD* type, std::string* data) override {
    return target_->QueryValue(key, name, type, data);
  }
  LONG EnumKey(HKEY key, DWORD index, std::string* name, std::string* key_class,
               std::uint64_t* last_write_time) override {
    return target_->EnumKey(key, index, name, key_class, last_write_time);
  }
  LONG EnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, std::string* data) override {
    return target_->EnumValue(key, index, name, type, data);
  }
  LONG QueryInfoKey(HKEY key, std::string* key_class, RegKeyInfo* info) override {
    return target_->QueryInfoKey(key, key_class, info);
  }
  LONG DeleteValue(HKEY key, const char* name) override { return target_->DeleteValue(key, name); }
  LONG DeleteKey(HKEY key, const char* sub_key) override { return target_->DeleteKey(key, sub_key); }

 protected:
  RegistryService* target() const { return target_; }

 private:
  RegistryService* target_;
};

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_REGISTRY_SERVICE_H_
