// tavctl dump STORE TABLE [--index N]: the records of one table in index order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "store_format.h"

namespace tavctl {
namespace {

int Usage() {
  std::fprintf(stderr, "usage: tavctl dump STORE TABLE [--index N]\n");
  return 2;
}

int RunDump(const std::vector<const char*>& args) {
  if (args.size() != 2 && args.size() != 4) return Usage();
  long index = -1;  // the table's default index
  if (args.size() == 4) {
    char* end = nullptr;
    index = std::strtol(args[3], &end, 10);
    if (std::strcmp(args[2], "--index") != 0 || !*args[3] || *end || index < 0 || index > 0xFFFF) return Usage();
  }
  ZELDB* handle = OpenStoreForReading(args[0]);
  if (!handle) return 1;
  int result = 1;
  if (SelectTable(handle, args[1])) {
    const DWORD order = index < 0 ? handle->wDefaultIndex : static_cast<DWORD>(index);
    std::vector<tagSCHMFLDREC> fields(handle->dwNumFields);
    for (DWORD field = 0; field < fields.size(); ++field) {
      SchmGetFieldInfo(handle, field, &fields[field], kSchmFieldRecordSize);
    }
    std::printf("%s in the order of %s\n", handle->lpszTableName,
                order ? ("index " + std::to_string(order)).c_str() : "record position");
    ZDBReadLock(handle);  // one consistent picture of the table
    WORD status = ZDBRecordSkip(handle, order, kZdbSkipFirst);
    DWORD records = 0;
    for (; status == kZdbOk; status = ZDBRecordSkip(handle, order, kZdbSkipNext), ++records) {
      std::string line = "[" + std::to_string(ZDBRecordGet(handle)) + "]";
      for (const tagSCHMFLDREC& field : fields) {
        line += std::string(" ") + (field.lpszName ? field.lpszName : "?") + "=";
        line += field.lpField ? FormatFieldValue(*field.lpField) : "?";
      }
      std::printf("%s\n", line.c_str());
    }
    ZDBReadUnlock(handle);
    if (status == kZdbEndOfTable) {
      std::printf("%u records\n", records);
      result = 0;
    } else {
      std::fprintf(stderr, "tavctl: dump %s: %s\n", args[1], ZDBStatusText(status));
    }
  }
  ZDBDone(handle);
  return result;
}

}  // namespace

TAVCTL_COMMAND("dump", "STORE TABLE [--index N]  print the records of a table in index order", RunDump);

}  // namespace tavctl
