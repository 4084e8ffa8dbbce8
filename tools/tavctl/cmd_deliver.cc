// tavctl deliver FILE CONFIG [--folder DIR [--shared]]: delivers a configuration to the current
// user's program menu (registry keys and registered smart links), or as smart-link files in DIR,
// and prints what is there afterwards.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "components/smart_link.h"
#include "delivery/start_menu_files.h"
#include "platform/path_map.h"
#include "registry_report.h"
#include "config_store.h"
#include "tavobj/platform/component.h"
#include "tavobj/string_ext.h"

namespace tavctl {
namespace {

constexpr UINT kProgramMenuKeyId = 11031;

void PrintKey(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    std::printf("nothing under HKEY_CURRENT_USER\\%s\n", path.c_str());
    return;
  }
  std::printf("HKEY_CURRENT_USER\\%s\n", path.c_str());
  PrintRegistryTree(key, "");
  RegCloseKey(key);
}

void PrintFiles(const char* folder) {
  std::string host;
  if (!platform::ToHostPath(folder, &host) || !std::filesystem::is_directory(host)) return;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(host)) {
    if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), host).string());
  }
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) std::printf("  %s\n", file.c_str());
}

int Run(const std::vector<const char*>& args) {
  const char* folder = nullptr;
  int shared = 0;
  std::vector<const char*> positional;
  for (size_t n = 0; n < args.size(); ++n) {
    if (std::strcmp(args[n], "--folder") == 0 && n + 1 < args.size()) {
      folder = args[++n];
    } else if (std::strcmp(args[n], "--shared") == 0) {
      shared = 1;
    } else {
      positional.push_back(args[n]);
    }
  }
  if (positional.size() != 2) {
    std::fprintf(stderr, "usage: tavctl deliver FILE CONFIG [--folder DIR [--shared]]\n");
    return 2;
  }
  CTavDatabase database;
  if (!OpenConfigStore(positional[0], StoreAccess::kRead, &database)) return 1;
  const DWORD id = FindConfiguration(&database, positional[1]);
  if (id == kUnassignedId) return 1;
  auto config = std::make_unique<CConfigurationObj>();
  config->Restore(&database, id);
  components::RegisterSmartLinkClass();
  CoInitialize(nullptr);
  if (folder) {
    const int items = delivery::WriteStartMenuFiles(config.get(), folder, shared);
    std::printf("%d smart links written to %s\n", items, folder);
    PrintFiles(folder);
  } else {
    config->PopulateStartMenu(nullptr);
    PrintKey((CStringExt(kProgramMenuKeyId, nullptr) + "\\Programs").str());
  }
  CoUninitialize();
  return 0;
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("deliver", "FILE CONFIG [--folder DIR [--shared]]  deliver a configuration to the program menu",
               tavctl::Run);
