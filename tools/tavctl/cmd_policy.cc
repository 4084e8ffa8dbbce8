// tavctl policy apply|revert STORE CONFIG [--dry-run]: applies a configuration's policies to this
// machine's registry with a journal of what each write replaces, or puts back what the journal
// recorded. With --dry-run both say what they would change and change nothing.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "config_store.h"
#include "delivery/policy_delivery.h"
#include "delivery/policy_journal.h"
#include "tavobj/platform/component.h"

namespace tavctl {
namespace {

constexpr char kUsage[] = "usage: tavctl policy apply|revert STORE CONFIG [--dry-run]\n";

void PrintChange(const delivery::PolicyChange& change) {
  if (change.phase == delivery::PolicyChange::kJournaled) return;
  std::printf("%s\n", delivery::DescribeChange(change).c_str());
}

int RunPolicy(const std::vector<const char*>& args) {
  std::vector<const char*> words;
  bool dry_run = false;
  for (const char* arg : args) {
    if (std::strcmp(arg, "--dry-run") == 0) {
      dry_run = true;
    } else {
      words.push_back(arg);
    }
  }
  const bool apply = words.size() == 3 && std::strcmp(words[0], "apply") == 0;
  const bool revert = words.size() == 3 && std::strcmp(words[0], "revert") == 0;
  if (!apply && !revert) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  CTavDatabase database;
  if (!OpenConfigStore(words[1], StoreAccess::kRead, &database)) return 1;
  std::unique_ptr<CConfigurationObj> config = RestoreConfiguration(&database, words[2]);
  if (!config) return 1;
  const std::string journal = delivery::PolicyJournalPath(*config);
  if (journal.empty()) {
    std::fprintf(stderr, "tavctl policy: no folder for the policy journal\n");
    return 1;
  }
  std::string error;
  CoInitialize(nullptr);
  const bool ok = apply ? delivery::ApplyPolicies(config.get(), journal, dry_run, PrintChange, &error)
                        : delivery::RevertPolicies(journal, dry_run, PrintChange, &error);
  CoUninitialize();
  if (!ok) {
    std::fprintf(stderr, "tavctl policy %s: %s\n", words[0], error.c_str());
    return 1;
  }
  if (!dry_run) std::printf(apply ? "journal %s\n" : "reverted; journal %s removed\n", journal.c_str());
  return 0;
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("policy", "apply|revert STORE CONFIG [--dry-run]: apply a configuration's policies with a journal, or put back what they replaced",
               tavctl::RunPolicy);
