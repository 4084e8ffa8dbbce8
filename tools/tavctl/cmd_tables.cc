// tavctl tables STORE: the tables of a store (a file or a server URI), with their fields and record counts.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "options.h"
#include "store_format.h"
#include "tavobj/engine/store_path.h"

namespace tavctl {
namespace {

// Lists each table with its record count, default index and fields. Exits 1 only when the store
// cannot be opened, and 0 after listing.
int RunTables(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("tables", args.Error());
  if (!args.Words().empty()) return UsageError("tables", "tables takes no words; name the store with --store");
  const std::string store = args.Store();
  ZELDB* handle = OpenStoreForReading(store.c_str());
  if (!handle) return kExitFailure;
  // An empty store prints this line, and the loop below finds nothing.
  if (handle->wInitStatus == kZdbNoTables)
    std::printf("%s holds no tables\n", ZdbStorePathForDisplay(store.c_str()).c_str());
  DWORD number = 0;
  // Table ordinals run from 0 until the store reports no more; a table that cannot be made current
  // is skipped without a message.
  for (DWORD ordinal = 0; SchmGetTableNumber(handle, ordinal, &number) == kZdbOk; ++ordinal) {
    if (SchmSetCurrentTbl(handle, ZdbTableNumber(static_cast<WORD>(number)), 0) != kZdbOk) continue;
    std::printf("%s (table %u): %u records, default index %u\n", handle->lpszTableName, number,
                ZDBTblRecordCount(handle), handle->wDefaultIndex);
    std::printf("  %3s  %-20s %-9s %6s  %s\n", "#", "field", "type", "size", "index");
    for (DWORD field = 0; field < handle->dwNumFields; ++field) {
      tagSCHMFLDREC record;
      // A field whose description cannot be read ends that table's field list.
      if (SchmGetFieldInfo(handle, field, &record, kSchmFieldRecordSize) != kZdbOk) break;
      const tagSCHMFLDINFO& info = *record.lpField;
      // A dwIndex of 0 means the field keys no index, so the column stays blank.
      std::string index = info.dwIndex ? std::to_string(info.dwIndex) : "";
      std::printf("  %3u  %-20s %-9s %6u  %s\n", field, record.lpszName, FieldTypeName(info.bType).c_str(),
                  info.dwBufSize, index.c_str());
    }
  }
  ZDBDone(handle);
  return 0;
}

}  // namespace

TAVCTL_COMMAND("tables", "the tables of a store: fields, types, sizes, record counts", "[--store FILE]",
               "tavctl tables --store /srv/tav/DESKTOPS.TAV\ntavctl tables --store 'postgresql://tav@dbhost/site'",
               RunTables);

}  // namespace tavctl
