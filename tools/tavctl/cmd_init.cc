// tavctl init [STORE]: creates a desktop configuration store (or checks an existing one): a file, or
// a schema on a server named by a postgresql:// URI.
#include <cstdio>
#include <string>

#include "command.h"
#include "tavobj/engine/store_path.h"
#include "tavobj/string_ext.h"
#include "tavobj/tav_database.h"

namespace {

int RunInit(const std::vector<const char*>& args) {
  if (args.size() > 1) {
    std::fprintf(stderr, "usage: tavctl init [STORE]\n");
    return 2;
  }
  // Without a file name: the default store name in the current folder.
  CStringExt path = args.empty() ? CStringExt(CTavDatabase::kDefaultFileNameId, nullptr) : CStringExt(args[0]);
  const std::string shown = ZdbStorePathForDisplay(path.c_str());
  CTavDatabase database;
  if (!database.Open(path, 0, 0)) {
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

TAVCTL_COMMAND("init", "[STORE]       create a store (default DESKTOPS.TAV here) or check one", RunInit);
