// tavctl copy-store FROM TO: copies a whole store into a new one, between any two backends, so that
// a site moves its store file to a server, or takes a local copy of the server's store.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "store_format.h"
#include "tavobj/engine/store_path.h"

namespace tavctl {
namespace {

int RunCopyStore(const std::vector<const char*>& args) {
  if (args.size() != 2) return UsageError("copy-store", "copy-store takes two stores, FROM and TO");
  const std::string from_shown = ZdbStorePathForDisplay(args[0]);
  const std::string to_shown = ZdbStorePathForDisplay(args[1]);
  ZELDB* from = OpenStoreForReading(args[0]);
  if (!from) return 1;
  ZELDB* to = ZDBInit(0, args[1], 0, kZdbInterfaceVersion);
  if (!to) {
    std::fprintf(stderr, "tavctl: cannot open or make the store %s: %s\n", to_shown.c_str(),
                 ZDBStatusText(ZDBInitError()));
    ZDBDone(from);
    return 1;
  }
  DWORD records = 0;
  // A store that holds tables is never written: the copy goes into a new (empty) store only.
  WORD status = to->wInitStatus == kZdbNoTables ? ZDBCopyStore(from, to, &records) : kZdbTableExists;
  const WORD closed = ZDBDone(to);
  if (status == kZdbOk) status = closed;
  DWORD tables = 0, number = 0;
  while (SchmGetTableNumber(from, tables, &number) == kZdbOk) ++tables;
  ZDBDone(from);
  if (status == kZdbTableExists) {
    std::fprintf(stderr, "tavctl: %s holds tables already; copy into a new store\n", to_shown.c_str());
    return 1;
  }
  if (status != kZdbOk) {
    std::fprintf(stderr, "tavctl: copying %s to %s failed: %s\n", from_shown.c_str(), to_shown.c_str(),
                 ZDBStatusText(status));
    return 1;
  }
  std::printf("copied %u tables and %u records from %s to %s\n", tables, records, from_shown.c_str(), to_shown.c_str());
  return 0;
}

}  // namespace

TAVCTL_COMMAND("copy-store", "copy a whole store into a new one (files and postgresql:// URIs)", "FROM TO",
               "tavctl copy-store /srv/tav/DESKTOPS.TAV 'postgresql://tav@dbhost/site'", RunCopyStore);

}  // namespace tavctl
