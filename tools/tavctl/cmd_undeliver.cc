// tavctl undeliver FILE CONFIG [--dry-run]: removes what `tavctl deliver --xdg` last wrote for the
// configuration from the freedesktop application menu, and nothing else.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "config_store.h"
#include "delivery/xdg_menu.h"

namespace tavctl {
namespace {

int Run(const std::vector<const char*>& args) {
  std::vector<const char*> positional;
  bool dry_run = false;
  for (const char* arg : args) {
    if (std::strcmp(arg, "--dry-run") == 0) {
      dry_run = true;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) {
    std::fprintf(stderr, "usage: tavctl undeliver FILE CONFIG [--dry-run]\n");
    return 2;
  }
  CTavDatabase database;
  if (!OpenConfigStore(positional[0], StoreAccess::kRead, &database)) return 1;
  std::unique_ptr<CConfigurationObj> config = RestoreConfiguration(&database, positional[1]);
  if (!config) return 1;
  std::string error;
  const bool ok = delivery::UndeliverXdgMenu(
      config->GetName().str(), dry_run,
      [](const delivery::XdgChange& change) {
        std::printf("%s\n", delivery::DescribeXdgChange(change).c_str());
      },
      &error);
  if (!ok) {
    std::fprintf(stderr, "tavctl undeliver: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("undeliver", "FILE CONFIG [--dry-run]  remove what deliver --xdg wrote for a configuration",
               tavctl::Run);
