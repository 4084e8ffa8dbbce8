// tavctl agent --user NAME [--store FILE] [--dry-run] [--verbose]: what a login script runs for a
// user (delivery/login_agent.h). Started as root for another user, it becomes that user before it
// opens anything: the store is then read with the user's rights, so a user gets only what the user
// may read, and no byte of the store is parsed with root's rights. HOME and the XDG folders are
// set to the user's, and with them the platform root when TAVOBJ_ROOT does not name one.
//
// It prints one line per step ("CONFIG: STEP: what was done", or "...: FAILED why"), and with
// --dry-run or --verbose every change below its step. Exit code: 0 when every step succeeded,
// also when no configuration applies to the user (a login script runs for every user, and a user
// without a managed desktop is not an error); 1 when a step failed; 2 for a usage error.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command.h"
#include "components/smart_link.h"
#include "config_store.h"
#include "delivery/login_agent.h"
#include "options.h"
#include "platform/user_account.h"
#include "tavobj/platform/component.h"

namespace tavctl {
namespace {

constexpr char kUsage[] = "usage: tavctl agent --user NAME [--store FILE] [--dry-run] [--verbose]\n";

// The store the agent reads: as given (a relative path made absolute while the starting folder is
// still the caller's), else the default store of every tavctl command (options.h).
std::string StorePathFor(const char* given) {
  if (!given) return DefaultStorePath();
  if (std::strstr(given, "://") || given[0] == '/') return given;
  return std::filesystem::absolute(given).string();
}

// Becomes `account` when started as root for another user; refuses to work for another user
// otherwise. False, with a message printed, when the process is not (and cannot become) the user.
bool BecomeAgentUser(const platform::UserAccount& account) {
  std::string error;
  const uid_t uid = ::geteuid();
  if (uid == account.uid) return true;
  if (uid != 0) {
    std::fprintf(stderr, "tavctl agent: only root can run the agent for another user ('%s')\n", account.name.c_str());
    return false;
  }
  if (!platform::BecomeUser(account, &error)) {
    std::fprintf(stderr, "tavctl agent: %s\n", error.c_str());
    return false;
  }
  platform::SetUserEnvironment(account);
  std::printf("user: running as '%s' (uid %u, gid %u), home %s\n", account.name.c_str(),
              static_cast<unsigned>(account.uid), static_cast<unsigned>(account.gid), account.home.c_str());
  return true;
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

int Run(const std::vector<const char*>& args) {
  const char* user = nullptr;
  const char* store = nullptr;
  bool dry_run = false, verbose = false;
  for (size_t n = 0; n < args.size(); ++n) {
    if (std::strcmp(args[n], "--user") == 0 && n + 1 < args.size()) {
      user = args[++n];
    } else if (std::strcmp(args[n], "--store") == 0 && n + 1 < args.size()) {
      store = args[++n];
    } else if (std::strcmp(args[n], "--dry-run") == 0) {
      dry_run = true;
    } else if (std::strcmp(args[n], "--verbose") == 0) {
      verbose = true;
    } else {
      std::fprintf(stderr, "tavctl agent: unexpected argument '%s'\n%s", args[n], kUsage);
      return 2;
    }
  }
  if (!user || !*user) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  platform::UserAccount account;
  std::string error;
  if (!platform::LookUpAccount(user, &account, &error)) {
    std::fprintf(stderr, "tavctl agent: %s\n", error.c_str());
    return 1;
  }
  const std::string store_path = StorePathFor(store);
  if (!BecomeAgentUser(account)) return 1;

  CTavDatabase database;
  if (!OpenConfigStore("agent", store_path, StoreAccess::kRead, &database)) return 1;
  components::RegisterSmartLinkClass();
  CoInitialize(nullptr);
  // A step's changes are heard while it works, and printed below its line.
  std::vector<std::string> changes;
  delivery::AgentObserver observer;
  observer.step = [&](const delivery::AgentStep& step) {
    const std::string where = step.config.empty() ? "" : step.config + ": ";
    std::printf("%s%s: %s%s\n", where.c_str(), step.step.c_str(), step.ok ? "" : "FAILED ", step.text.c_str());
    if (dry_run || verbose) {
      for (const std::string& line : changes) std::printf("  %s\n", line.c_str());
    }
    changes.clear();
  };
  observer.change = [&](const std::string& line) { changes.push_back(line); };
  const delivery::AgentUser agent_user{account.name, account.group_names, HostName()};
  const bool ok = delivery::RunLoginAgent(&database, agent_user, dry_run, observer);
  CoUninitialize();
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("agent", "deliver what applies to a user at login: program menu, freedesktop menu, policies",
               "--user NAME [--store FILE] [--dry-run] [--verbose]",
               "tavctl agent --user alice\n"
               "tavctl agent --user alice --store /srv/tav/DESKTOPS.TAV --dry-run",
               tavctl::Run);
