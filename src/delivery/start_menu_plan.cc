/*
 * Finds what delivering a configuration to the program menu would change in the current user's
 * registry by running the delivery against a copy. PlanStartMenu copies the user's hive into a
 * private scratch folder and swaps the process-wide default registry service for one backed by
 * that copy while PopulateStartMenu runs. It then reopens the copy and reports each difference as
 * one line built by Describe and DataText. ScratchFolder owns the copy's folder and removes it on
 * every return path.
 */
#include "delivery/start_menu_plan.h"

#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "platform/registry_hive.h"
#include "platform/registry_service.h"
#include "platform/settings.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/policy_obj.h"

namespace delivery {

namespace {

// A folder of its own for the scratch hive, removed with what is in it.
class ScratchFolder {
 public:
  // path_ stays empty, so made() is false, when the service folder is unknown or mkdtemp fails;
  // mkdtemp fills in the X's in place, which is why name is a writable copy.
  ScratchFolder() {
    const std::string parent = platform::Settings::ServiceFolder("registry");
    if (parent.empty()) return;
    std::string name = parent + "/dry-run-XXXXXX";
    if (::mkdtemp(name.data())) path_ = name;
  }
  ~ScratchFolder() {
    if (path_.empty()) return;
    // The hive and any files beside it with these suffixes go first, since rmdir fails on a folder
    // that is not empty.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((Hive() + suffix).c_str());
    ::rmdir(path_.c_str());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool made() const { return !path_.empty(); }
  std::string Hive() const { return path_ + "/user.hive"; }

 private:
  std::string path_;
};

// The data of a value as a line shows it: a text quoted, a number in decimal, else its size.
std::string DataText(DWORD type, const std::string& data) {
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // Text stops at the first NUL, so a stored terminator is not shown.
    const std::string text = data.substr(0, data.find('\0'));
    return " \"" + text + "\"";
  }
  if (type == REG_DWORD && data.size() == 4) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // Little-endian: bytes 00 00 04 20 give 0x20040000, printed as 537133056. The top byte becomes
    // a DWORD before its shift, so a byte of 0x80 or more is not shifted into an int's sign bit.
    return " " + std::to_string(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24);
  }
  return " (" + std::to_string(data.size()) + " bytes)";
}

std::string Describe(const platform::HiveDifference& difference) {
  const std::string key = std::string(CPolicyObj::s_szCurrentUser) + "\\" + difference.key;
  const std::string value =
      key + " [" + (difference.value_name.empty() ? std::string("(default)") : difference.value_name) + "]";
  switch (difference.kind) {
    case platform::HiveDifference::kKeyAdded:
      return "would create key " + key;
    case platform::HiveDifference::kKeyRemoved:
      return "would remove key " + key;
    case platform::HiveDifference::kValueAdded:
      return "would set " + value + " " + CPolicyObj::ValueTypeName(difference.type) +
             DataText(difference.type, difference.data);
    case platform::HiveDifference::kValueChanged:
      return "would change " + value + " to " + CPolicyObj::ValueTypeName(difference.type) +
             DataText(difference.type, difference.data) + " (was " +
             CPolicyObj::ValueTypeName(difference.before_type) + ")";
    // Any kind not named above is reported as a removed value.
    default:
      return "would remove value " + value;
  }
}

}  // namespace

bool PlanStartMenu(CConfigurationObj* config, const std::function<void(const std::string&)>& observer,
                   std::string* error) {
  const std::string user_hive = platform::CurrentUserHivePath();
  ScratchFolder scratch;
  if (user_hive.empty() || !scratch.made()) {
    *error = "cannot make a scratch folder in " + platform::Settings::ServiceFolder("registry");
    return false;
  }
  std::unique_ptr<platform::Hive> before;
  const LONG opened = platform::Hive::Open(user_hive, false, &before);
  // A missing user hive is not an error: before stays null, nothing is copied, and the scratch
  // hive exists only if the delivery writes to it.
  if (opened != ERROR_SUCCESS && opened != ERROR_FILE_NOT_FOUND) {
    *error = "cannot read the registry hive " + user_hive + " (" + std::to_string(opened) + ")";
    return false;
  }
  if (before && before->CopyTo(scratch.Hive()) != ERROR_SUCCESS) {
    *error = "cannot copy the registry hive " + user_hive + " to " + scratch.Hive();
    return false;
  }
  {
    std::unique_ptr<platform::RegistryService> stand_in = platform::NewCurrentUserStandIn(scratch.Hive());
    platform::RegistryService* previous = platform::RegistryService::Default();
    platform::RegistryService::SetDefault(stand_in.get());
    config->PopulateStartMenu(nullptr);
    // The previous default is restored inside this block, before stand_in is destroyed, so the
    // default never points at a freed service.
    platform::RegistryService::SetDefault(previous);
  }
  std::unique_ptr<platform::Hive> after;
  // This happens only when the user's hive was missing and the delivery wrote nothing.
  if (platform::Hive::Open(scratch.Hive(), false, &after) == ERROR_FILE_NOT_FOUND) return true;  // nothing written
  if (!after) {
    *error = "cannot read the scratch hive " + scratch.Hive();
    return false;
  }
  const LONG compared = platform::CompareHives(before.get(), after.get(), [&](const platform::HiveDifference& d) {
    observer(Describe(d));
  });
  if (compared != ERROR_SUCCESS) {
    *error = "cannot compare the registry hives (" + std::to_string(compared) + ")";
    return false;
  }
  return true;
}

}  // namespace delivery
