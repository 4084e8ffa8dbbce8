// tavctl tables STORE: the tables of a store (a file or a server URI), with their fields and record counts.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "store_format.h"
#include "tavobj/engine/store_path.h"

namespace tavctl {
namespace {

int RunTables(const std::vector<const char*>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: tavctl tables STORE\n");
    return 2;
  }
  ZELDB* handle = OpenStoreForReading(args[0]);
  if (!handle) return 1;
  if (handle->wInitStatus == kZdbNoTables) std::printf("%s holds no tables\n", ZdbStorePathForDisplay(args[0]).c_str());
  DWORD number = 0;
  for (DWORD ordinal = 0; SchmGetTableNumber(handle, ordinal, &number) == kZdbOk; ++ordinal) {
    if (SchmSetCurrentTbl(handle, ZdbTableNumber(static_cast<WORD>(number)), 0) != kZdbOk) continue;
    std::printf("%s (table %u): %u records, default index %u\n", handle->lpszTableName, number,
                ZDBTblRecordCount(handle), handle->wDefaultIndex);
    std::printf("  %3s  %-20s %-9s %6s  %s\n", "#", "field", "type", "size", "index");
    for (DWORD field = 0; field < handle->dwNumFields; ++field) {
      tagSCHMFLDREC record;
      if (SchmGetFieldInfo(handle, field, &record, kSchmFieldRecordSize) != kZdbOk) break;
      const tagSCHMFLDINFO& info = *record.lpField;
      std::string index = info.dwIndex ? std::to_string(info.dwIndex) : "";
      std::printf("  %3u  %-20s %-9s %6u  %s\n", field, record.lpszName, FieldTypeName(info.bType).c_str(),
                  info.dwBufSize, index.c_str());
    }
  }
  ZDBDone(handle);
  return 0;
}

}  // namespace

TAVCTL_COMMAND("tables", "STORE         list the tables of a store: fields, types, sizes, record counts", RunTables);

}  // namespace tavctl
