// tavctl init [STORE]: creates a desktop configuration store (or checks an existing one): a file, or
// a schema on a server named by a postgresql:// URI.
#include <cstdio>
#include <string>

#include "command.h"
#include "options.h"
#include "tavobj/engine/store_path.h"
#include "tavobj/string_ext.h"
#include "tavobj/tav_database.h"

namespace {

int RunInit(const std::vector<const char*>& raw) {
  tavctl::Arguments args;
  if (!args.Parse(raw, {tavctl::kStoreOption})) return tavctl::UsageError("init", args.Error());
  // The store is named only through --store, so any word is a usage error.
  if (!args.Words().empty()) return tavctl::UsageError("init", "init takes no words; name the store with --store");
  const std::string path = args.Store();
  const std::string shown = ZdbStorePathForDisplay(path.c_str());
  CTavDatabase database;
  // Open builds the store when it does not exist and opens it otherwise. A store that opens but
  // fails IsValid gets its own "does not validate" message.
  if (!database.Open(path.c_str(), 0, 0)) {
    std::fprintf(stderr, "tavctl: cannot open or build the store %s: %s (status %u)\n", shown.c_str(),
                 ZDBStatusText(database.GetLastError()), database.GetLastError());
    return 1;
  }
  if (!database.IsValid()) {
    std::fprintf(stderr, "tavctl: %s does not validate: %s (status %u)\n", shown.c_str(),
                 ZDBStatusText(database.GetLastError()), database.GetLastError());
    return 1;
  }
  DWORD table_count = 0, number = 0;
  while (SchmGetTableNumber(database.GetHandle(), table_count, &number) == kZdbOk) ++table_count;
  std::printf("%s: a valid store of %u tables\n", shown.c_str(), table_count);
  return 0;
}

}  // namespace

TAVCTL_COMMAND(
    "init", "create a store of nine tables, or check an existing one", "[--store FILE]",
    "tavctl init --store /srv/tav/DESKTOPS.TAV\ntavctl init --store 'postgresql://tav@dbhost/site?schema=desktops'",
    RunInit);
