#include "platform/settings.h"

#include <cstdlib>
#include <mutex>

#include "platform/file_system.h"

namespace platform {

namespace {

std::mutex settings_mutex;
std::string explicit_root;
unsigned generation = 0;

}  // namespace

std::string Settings::Root() {
  {
    std::lock_guard<std::mutex> lock(settings_mutex);
    if (!explicit_root.empty()) return explicit_root;
  }
  if (const char* from_environment = std::getenv("TAVOBJ_ROOT"); from_environment && *from_environment) {
    return from_environment;
  }
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.tavobj";
  return "/var/lib/tavobj";
}

void Settings::SetRoot(const std::string& root) {
  FileSystem::Default()->MakeDirectories(root);
  std::lock_guard<std::mutex> lock(settings_mutex);
  explicit_root = root;
  ++generation;
}

unsigned Settings::Generation() {
  std::lock_guard<std::mutex> lock(settings_mutex);
  return generation;
}

std::string Settings::ConfigFile() { return Root() + "/platform.ini"; }

std::string Settings::ServiceFolder(const char* service) {
  std::string folder = Root() + "/" + service;
  return FileSystem::Default()->MakeDirectories(folder) ? folder : std::string();
}

}  // namespace platform
