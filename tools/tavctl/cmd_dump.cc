// tavctl dump STORE TABLE [--index N]: the records of one table in index order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "options.h"
#include "store_format.h"

namespace tavctl {
namespace {

// --index takes a value, the number of the index that sets the order.
constexpr Option kIndexOption{"--index", true};

int RunDump(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kIndexOption})) return UsageError("dump", args.Error());
  if (args.Words().size() != 1) return UsageError("dump", "dump takes one table");
  const char* table = args.Words()[0];
  long index = -1;  // the table's default index
  if (const char* text = args.Value(kIndexOption.name)) {
    char* end = nullptr;
    index = std::strtol(text, &end, 10);
    // The value is rejected if it is empty, has text after the number, or lies outside 0..0xFFFF.
    // For example, "11x" leaves end at 'x', and "70000" is greater than 0xFFFF.
    if (!*text || *end || index < 0 || index > 0xFFFF) {
      return UsageError("dump", std::string("'") + text + "' is not an index number");
    }
  }
  const std::string store = args.Store();
  ZELDB* handle = OpenStoreForReading(store.c_str());
  if (!handle) return kExitFailure;
  int result = kExitFailure;
  // SelectTable takes the table as a name or a number. If it fails, result stays kExitFailure and
  // the store is still closed below.
  if (SelectTable(handle, table)) {
    // Order 0 is reported as record position rather than as an index.
    const DWORD order = index < 0 ? handle->wDefaultIndex : static_cast<DWORD>(index);
    // The field descriptions are read once, before the scan, and reused for every record.
    std::vector<tagSCHMFLDREC> fields(handle->dwNumFields);
    for (DWORD field = 0; field < fields.size(); ++field) {
      SchmGetFieldInfo(handle, field, &fields[field], kSchmFieldRecordSize);
    }
    std::printf("%s in the order of %s\n", handle->lpszTableName,
                order ? ("index " + std::to_string(order)).c_str() : "record position");
    ZDBReadLock(handle);  // one consistent picture of the table
    WORD status = ZDBRecordSkip(handle, order, kZdbSkipFirst);
    DWORD records = 0;
    // records is incremented after each printed row, together with the next skip, so it counts
    // exactly the rows printed.
    for (; status == kZdbOk; status = ZDBRecordSkip(handle, order, kZdbSkipNext), ++records) {
      std::string line = "[" + std::to_string(ZDBRecordGet(handle)) + "]";
      for (const tagSCHMFLDREC& field : fields) {
        line += std::string(" ") + (field.lpszName ? field.lpszName : "?") + "=";
        line += field.lpField ? FormatFieldValue(*field.lpField) : "?";
      }
      std::printf("%s\n", line.c_str());
    }
    ZDBReadUnlock(handle);
    // Only reaching the end of the table counts as success. Any other status is reported on
    // standard error with exit code 1, even though some rows may already have been printed.
    if (status == kZdbEndOfTable) {
      std::printf("%u records\n", records);
      result = 0;
    } else {
      std::fprintf(stderr, "tavctl dump: %s: %s\n", table, ZDBStatusText(status));
    }
  }
  ZDBDone(handle);
  return result;
}

}  // namespace

TAVCTL_COMMAND("dump", "the records of a table (a name or a number) in the order of an index",
               "[--store FILE] TABLE [--index N]",
               "tavctl dump --store /srv/tav/DESKTOPS.TAV Desktops\ntavctl dump Nodes --index 11", RunDump);

}  // namespace tavctl
