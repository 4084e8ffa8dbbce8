#include "platform/suite_paths.h"

#include "platform/ini_file.h"
#include "platform/settings.h"
#include "tavobj/platform/types.h"

namespace platform {

namespace {

std::string ReadSuiteSetting(const char* key) {
  char value[kMaxPath] = {};
  GetPrivateProfileString("Suite", key, "", value, sizeof value, Settings::ConfigFile());
  return value;
}

}  // namespace

std::string SuiteInitializationFile() { return ReadSuiteSetting("InitFile"); }

std::string SuiteMeteringFolder() { return ReadSuiteSetting("MeteringDir"); }

std::string SuiteStore() { return ReadSuiteSetting("Store"); }

}  // namespace platform
