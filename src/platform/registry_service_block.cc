#include "platform/registry_service_block.h"

#include <grp.h>
#include <pwd.h>

#include <mutex>
#include <vector>

#include "platform/ini_file.h"
#include "platform/settings.h"

namespace platform {

namespace {
std::mutex waits_mutex;
RegServiceWaitLimits waits;
}  // namespace

ObjectMaker RegServiceMaker() {
  ObjectMaker maker;
  char name[256] = {};
  std::vector<char> buffer(16384);
  GetPrivateProfileString("Service", "Account", "", name, sizeof name, Settings::ConfigFile());
  struct passwd user {};
  struct passwd* found_user = nullptr;
  if (*name && ::getpwnam_r(name, &user, buffer.data(), buffer.size(), &found_user) == 0 && found_user) {
    maker.account = found_user->pw_uid;
  }
  GetPrivateProfileString("Service", "Group", "", name, sizeof name, Settings::ConfigFile());
  struct group group {};
  struct group* found_group = nullptr;
  if (*name && ::getgrnam_r(name, &group, buffer.data(), buffer.size(), &found_group) == 0 && found_group) {
    maker.group = found_group->gr_gid;
  }
  return maker;
}

RegServiceWaitLimits RegServiceWaits() {
  std::lock_guard<std::mutex> lock(waits_mutex);
  return waits;
}

void SetRegServiceWaits(const RegServiceWaitLimits& limits) {
  std::lock_guard<std::mutex> lock(waits_mutex);
  waits = limits;
}

}  // namespace platform
