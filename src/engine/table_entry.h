// Reading and checking a caller's table entry record (SchmAddTableEntry); backends write the table.
#ifndef TAVOBJ_ENGINE_TABLE_ENTRY_H_
#define TAVOBJ_ENGINE_TABLE_ENTRY_H_

#include <map>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "tavobj/engine/schema_types.h"

namespace engine {

struct ParsedTableEntry {
  TableDef table;                    // with key_fields, default_index and id_field filled
  std::vector<IndexDef> new_indexes;  // the entry's index descriptors
  std::map<DWORD, IndexDef> indexes;  // the store's index catalogue with the new table bound in
};

// Checks every size, count, pointer target and value of `entry` against the engine's rules and the
// existing catalogue, reading no byte outside the sizes the entry gives. kZdbOk with *parsed
// filled, kZdbBadArgument (null entry), kZdbBadDefinition, or kZdbTableExists.
WORD ParseTableEntry(const tagSCHMTBLENTRY* entry, const Catalogue& catalogue, ParsedTableEntry* parsed);

// Checks a table and the indexes it brings against the engine's rules and `catalogue`, and binds
// its keys: what every new table must pass, however it is described. kZdbOk with *parsed filled,
// kZdbBadDefinition, or kZdbTableExists.
WORD ParseTableDef(const TableDef& table, const std::vector<IndexDef>& new_indexes, const Catalogue& catalogue,
                   ParsedTableEntry* parsed);

// Splits a name block of `size` bytes into `count` names. False when a name runs past the block or
// past kMaxNameLength, or the two closing zero bytes are missing.
bool SplitNameBlock(const char* block, DWORD size, DWORD count, std::vector<std::string>* names);

}  // namespace engine

#endif  // TAVOBJ_ENGINE_TABLE_ENTRY_H_
