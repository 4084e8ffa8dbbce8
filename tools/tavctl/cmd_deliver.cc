// tavctl deliver CONFIG [--folder DIR [--shared] | [--xdg] [--dry-run]]: delivers a
// configuration to the current user's program menu (registry keys and registered smart links), as
// smart-link files in DIR, or to the freedesktop application menu, and prints what is there
// afterwards (for --xdg: each file written or removed; on a terminal, the count of files so far on
// standard error). With --dry-run it changes nothing and prints what it would write, change or
// remove (registry keys and values, or menu files).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "components/smart_link.h"
#include "config_store.h"
#include "delivery/start_menu_files.h"
#include "delivery/start_menu_plan.h"
#include "delivery/xdg_menu.h"
#include "names.h"
#include "options.h"
#include "platform/path_map.h"
#include "progress.h"
#include "registry_report.h"
#include "tavobj/platform/component.h"
#include "tavobj/string_ext.h"

namespace tavctl {
namespace {

constexpr UINT kProgramMenuKeyId = 11031;
constexpr Option kFolderOption{"--folder", true};
constexpr Option kSharedOption{"--shared", false};
constexpr Option kXdgOption{"--xdg", false};

// Opens the key read-only under HKEY_CURRENT_USER. If it cannot be opened, the function prints a
// "nothing under" line and returns instead of failing, so a delivery that wrote no keys still ends
// with exit code 0. The key is closed only after the whole tree has been printed.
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

// The DOS-style folder is mapped to a host path first. If the mapping fails or the result is not a
// directory, nothing is printed. Every regular file below it is listed relative to the folder and
// sorted, so the listing does not depend on the order in which the directory is iterated.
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

// The progress total is 0 because the number of menu files is not known in advance. Each change
// the delivery reports is printed and counted through the callback. A failure to read the folders
// from the environment or to deliver ends the command with the error text.
int DeliverXdg(CConfigurationObj* config, bool dry_run) {
  delivery::XdgFolders folders;
  std::string error;
  Progress progress((dry_run ? "planning " : "delivering ") + config->GetName().str(), 0, "files");
  const auto print = [&](const delivery::XdgChange& change) {
    // When the counter is on screen (on standard error), standard output is flushed before the
    // next line is printed, so each change line is written out before the counter advances.
    if (progress.shown()) std::fflush(stdout);
    std::printf("%s\n", delivery::DescribeXdgChange(change).c_str());
    progress.Step();
  };
  if (!delivery::XdgFolders::FromEnvironment(&folders, &error) ||
      !delivery::DeliverXdgMenu(config, folders, dry_run, print, &error)) {
    return Failure("deliver", error);
  }
  return 0;
}

int Run(const std::vector<const char*>& raw) {
  Arguments args;
  // --store and --dry-run are shared options; --folder is read with Value because it takes a
  // directory, while --shared and --xdg are flags read with Has.
  if (!args.Parse(raw, {kStoreOption, kFolderOption, kSharedOption, kXdgOption, kDryRunOption})) {
    return UsageError("deliver", args.Error());
  }
  const char* folder = args.Value(kFolderOption.name);
  const bool xdg = args.Has(kXdgOption.name), dry_run = args.Has(kDryRunOption.name);
  // --shared is passed on as the int 1 or 0 that WriteStartMenuFiles takes.
  const int shared = args.Has(kSharedOption.name) ? 1 : 0;
  // The combination checks run before the store is opened, so a bad command line never touches the
  // store.
  if (args.Words().size() != 1) return UsageError("deliver", "deliver takes one configuration");
  if (xdg && folder) return UsageError("deliver", "--xdg and --folder exclude each other");
  if (dry_run && folder) return UsageError("deliver", "--dry-run does not go with --folder");
  if (shared && !folder) return UsageError("deliver", "--shared goes with --folder");
  CTavDatabase database;
  Resolved resolved;
  if (!OpenAndResolve("deliver", args.Store(), args.Words()[0], kConfigurationKind, &database, &resolved)) {
    return kExitFailure;
  }
  CConfigurationObj* config = resolved.config.get();
  // The smart-link class is registered and COM is started before any branch. CoUninitialize below
  // pairs with this on every branch; the earlier returns happen before COM is started.
  components::RegisterSmartLinkClass();
  CoInitialize(nullptr);
  int code = 0;
  if (xdg) {
    code = DeliverXdg(config, dry_run);
  } else if (folder) {
    const int items = delivery::WriteStartMenuFiles(config, folder, shared);
    std::printf("%d smart links written to %s\n", items, folder);
    PrintFiles(folder);
  } else if (dry_run) {
    std::string error;
    if (!delivery::PlanStartMenu(
            config, [](const std::string& line) { std::printf("%s\n", line.c_str()); }, &error)) {
      code = Failure("deliver", error);
    }
  } else {
    // Writes the menu into the registry. The key built from string resource kProgramMenuKeyId plus
    // "\Programs" is then read back and printed, showing what is there afterwards.
    config->PopulateStartMenu(nullptr);
    PrintKey((CStringExt(kProgramMenuKeyId, nullptr) + "\\Programs").str());
  }
  CoUninitialize();
  return code;
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND(
    "deliver",
    "deliver a configuration to the program menu (registry), as smart-link files, or to the freedesktop menu",
    "[--store FILE] CONFIG [--dry-run]         the program menu of the registry\n"
    "[--store FILE] CONFIG --folder DIR [--shared]  smart-link files, a folder per group\n"
    "[--store FILE] CONFIG --xdg [--dry-run]   Desktop Entry files and a menu under $XDG_DATA_HOME, $XDG_CONFIG_HOME",
    "tavctl deliver Sales\n"
    "tavctl deliver Sales --dry-run\n"
    "tavctl deliver Sales --xdg --dry-run\n"
    "tavctl deliver --store /srv/tav/DESKTOPS.TAV Sales --folder 'D:\\MENU'",
    tavctl::Run);
