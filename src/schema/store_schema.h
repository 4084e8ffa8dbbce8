// The layout of the desktop configuration store: its nine tables with their fields, and the
// catalogue of its 22 indexes. The names come from the module's string table by id; this file
// holds what the string table does not: numbers, types, sizes and keys.
#ifndef TAVOBJ_SCHEMA_STORE_SCHEMA_H_
#define TAVOBJ_SCHEMA_STORE_SCHEMA_H_

#include <vector>

#include "tavobj/engine/schema_types.h"

namespace schema {

struct FieldLayout {
  BYTE type;        // kZdbType*
  DWORD size;       // buffer size in bytes (texts count their terminator)
  DWORD key_index;  // number of the index whose key this field is; 0 when none
};

struct TableLayout {
  int position;                 // 0 to 8: the order of building, and the offset of its name ids
  WORD table_number;
  UINT first_name_id;           // field names: first_name_id + field number
  UINT first_display_name_id;   // field display names likewise
  bool carries_index_catalogue; // the first table carries the whole index catalogue
  std::vector<FieldLayout> fields;
};

struct IndexLayout {
  DWORD number;
  BYTE key_class;  // kZdbKeyUnique or kZdbKeyDuplicates
  BYTE key_type;   // kZdbKeyLong, kZdbKeyGuid or kZdbKeyText
};

constexpr DWORD kIndexCatalogueSize = 22;

// The nine tables in the order they are built.
extern const TableLayout kTables[9];
extern const IndexLayout kIndexes[kIndexCatalogueSize];

// The field descriptors of a table: key index, size as buffer size and data length, type.
std::vector<tagSCHMFLDINFO> FieldDescriptors(const TableLayout& table);
// The 22 index descriptors.
std::vector<tagSCHMIDX> IndexCatalogue();

}  // namespace schema

#endif  // TAVOBJ_SCHEMA_STORE_SCHEMA_H_
