// tavctl deliver FILE CONFIG [--folder DIR [--shared] | [--xdg] [--dry-run]]: delivers a
// configuration to the current user's program menu (registry keys and registered smart links), as
// smart-link files in DIR, or to the freedesktop application menu, and prints what is there
// afterwards (for --xdg: each file written or removed). With --dry-run it changes nothing and
// prints what it would write, change or remove (registry keys and values, or menu files).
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
#include "delivery/start_menu_plan.h"
#include "delivery/xdg_menu.h"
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

void PrintXdgChange(const delivery::XdgChange& change) {
  std::printf("%s\n", delivery::DescribeXdgChange(change).c_str());
}

int DeliverXdg(CConfigurationObj* config, bool dry_run) {
  delivery::XdgFolders folders;
  std::string error;
  if (!delivery::XdgFolders::FromEnvironment(&folders, &error) ||
      !delivery::DeliverXdgMenu(config, folders, dry_run, PrintXdgChange, &error)) {
    std::fprintf(stderr, "tavctl deliver: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int Run(const std::vector<const char*>& args) {
  const char* folder = nullptr;
  int shared = 0;
  bool xdg = false, dry_run = false;
  std::vector<const char*> positional;
  for (size_t n = 0; n < args.size(); ++n) {
    if (std::strcmp(args[n], "--folder") == 0 && n + 1 < args.size()) {
      folder = args[++n];
    } else if (std::strcmp(args[n], "--shared") == 0) {
      shared = 1;
    } else if (std::strcmp(args[n], "--xdg") == 0) {
      xdg = true;
    } else if (std::strcmp(args[n], "--dry-run") == 0) {
      dry_run = true;
    } else {
      positional.push_back(args[n]);
    }
  }
  if (positional.size() != 2 || (xdg && folder) || (dry_run && folder)) {
    std::fprintf(stderr, "usage: tavctl deliver FILE CONFIG [--folder DIR [--shared] | [--xdg] [--dry-run]]\n");
    return 2;
  }
  CTavDatabase database;
  if (!OpenConfigStore(positional[0], StoreAccess::kRead, &database)) return 1;
  std::unique_ptr<CConfigurationObj> config = RestoreConfiguration(&database, positional[1]);
  if (!config) return 1;
  components::RegisterSmartLinkClass();
  CoInitialize(nullptr);
  int code = 0;
  if (xdg) {
    code = DeliverXdg(config.get(), dry_run);
  } else if (folder) {
    const int items = delivery::WriteStartMenuFiles(config.get(), folder, shared);
    std::printf("%d smart links written to %s\n", items, folder);
    PrintFiles(folder);
  } else if (dry_run) {
    std::string error;
    if (!delivery::PlanStartMenu(config.get(), [](const std::string& line) { std::printf("%s\n", line.c_str()); },
                                 &error)) {
      std::fprintf(stderr, "tavctl deliver: %s\n", error.c_str());
      code = 1;
    }
  } else {
    config->PopulateStartMenu(nullptr);
    PrintKey((CStringExt(kProgramMenuKeyId, nullptr) + "\\Programs").str());
  }
  CoUninitialize();
  return code;
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("deliver",
               "FILE CONFIG [--folder DIR [--shared] | [--xdg] [--dry-run]]  deliver a configuration to the program "
               "menu, as smart-link files, or to the freedesktop menu",
               tavctl::Run);
