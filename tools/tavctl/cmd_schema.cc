// tavctl schema STORE: the schema of a store: tables with their display names, fields with their
// display names, types, sizes and keys, and the catalogue of indexes.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "command.h"
#include "options.h"
#include "schema_report.h"
#include "store_format.h"
#include "tavobj/engine/store_path.h"

namespace tavctl {
namespace {

// Names an index's key class byte; any other value prints as "?", as in KeyTypeName below.
const char* KeyClassName(BYTE key_class) {
  switch (key_class) {
    case kZdbKeyUnique: return "unique";
    case kZdbKeyDuplicates: return "duplicates";
    default: return "?";
  }
}

const char* KeyTypeName(BYTE key_type) {
  switch (key_type) {
    case kZdbKeyText: return "text";
    case kZdbKeyGuid: return "guid";
    case kZdbKeyLong: return "integer";
    default: return "?";
  }
}

}  // namespace

// Prints each table with its fields, then the index catalogue, then the validation result. Returns
// 1 if the store cannot be opened or does not validate, else 0.
int PrintSchemaReport(const char* path) {
  ZELDB* handle = OpenStoreForReading(path);
  if (!handle) return 1;
  // An empty store still gets the index section and the validation line.
  if (handle->wInitStatus == kZdbNoTables) std::printf("%s holds no tables\n", ZdbStorePathForDisplay(path).c_str());

  // Filled while the fields are listed, so the index section can show which field each index keys;
  // when several fields name one index, the last one listed wins.
  std::map<DWORD, std::string> index_keys;  // index number -> "Table.Field"
  DWORD number = 0;
  // Ordinals run from 0 until the store reports no more tables; a table that cannot be made
  // current is skipped.
  for (DWORD ordinal = 0; SchmGetTableNumber(handle, ordinal, &number) == kZdbOk; ++ordinal) {
    if (SchmSetCurrentTbl(handle, ZdbTableNumber(static_cast<WORD>(number)), 0) != kZdbOk) continue;
    std::string table = handle->lpszTableName;
    std::printf("table %u %s\n", number, table.c_str());
    std::printf("  %3s  %-14s %-22s %-9s %6s  %s\n", "#", "field", "display name", "type", "size", "key");
    for (DWORD field = 0; field < handle->dwNumFields; ++field) {
      tagSCHMFLDREC record;
      // A table's field list stops at the first field whose description cannot be read.
      if (SchmGetFieldInfo(handle, field, &record, kSchmFieldRecordSize) != kZdbOk) break;
      const tagSCHMFLDINFO& info = *record.lpField;
      // A dwIndex of 0 means the field keys no index, and its key column stays empty.
      std::string key = info.dwIndex ? "index " + std::to_string(info.dwIndex) : "";
      if (info.dwIndex) index_keys[info.dwIndex] = table + "." + record.lpszName;
      std::printf("  %3u  %-14s %-22s %-9s %6u  %s\n", field, record.lpszName, record.lpszDisplayName,
                  FieldTypeName(info.bType).c_str(), info.dwBufSize, key.c_str());
    }
  }

  std::printf("indexes\n  %5s  %-10s %-8s %s\n", "index", "class", "key type", "key field");
  tagSCHMIDX index;
  // Index numbers start at 1, and the catalogue ends at the first number the store does not
  // answer.
  for (DWORD index_number = 1; SchmGetIndexInfo(handle, index_number, &index) == kZdbOk; ++index_number) {
    std::printf("  %5u  %-10s %-8s %s\n", index.dwNumber, KeyClassName(index.bKeyClass),
                KeyTypeName(index.bKeyType), index_keys.count(index_number) ? index_keys[index_number].c_str() : "-");
  }
  WORD valid = ZDBValidateZelDB(handle);
  std::printf("validation: %s\n", valid == kZdbOk ? "valid" : "damaged");
  ZDBDone(handle);
  return valid == kZdbOk ? 0 : 1;
}

namespace {

int RunSchema(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("schema", args.Error());
  if (!args.Words().empty()) return UsageError("schema", "schema takes no words; name the store with --store");
  return PrintSchemaReport(args.Store().c_str());
}

}  // namespace

TAVCTL_COMMAND("schema", "a store's tables, fields, display names and indexes, and whether it validates",
               "[--store FILE]", "tavctl schema --store /srv/tav/DESKTOPS.TAV", RunSchema);

}  // namespace tavctl
