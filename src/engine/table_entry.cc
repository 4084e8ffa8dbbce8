#include "engine/table_entry.h"

#include <cstring>
#include <set>

#include "tavobj/engine/status.h"

namespace engine {

namespace {

// Names live in 260-byte buffers: a name must end within them.
bool ReadNameBuffer(const char* buffer, std::string* name) {
  if (!buffer) return false;
  size_t length = strnlen(buffer, kMaxNameLength + 1);
  if (length > kMaxNameLength) return false;
  name->assign(buffer, length);
  return true;
}

// The entry's index descriptors, read as they are (ParseTableDef checks them).
WORD ReadIndexes(const tagSCHMTBLENTRY& entry, std::vector<IndexDef>* indexes) {
  if (entry.dwNumIndexes == 0) return kZdbOk;
  if (!entry.lpIndexes || entry.dwNumIndexes > kMaxTableNumber) return kZdbBadDefinition;
  for (DWORD i = 0; i < entry.dwNumIndexes; ++i) {
    const tagSCHMIDX& descriptor = entry.lpIndexes[i];
    if (descriptor.wSize != kSchmIndexSize || descriptor.dwOrdinal != descriptor.dwNumber - 1) return kZdbBadDefinition;
    IndexDef index;
    index.number = descriptor.dwNumber;
    index.key_class = descriptor.bKeyClass;
    index.key_type = descriptor.bKeyType;
    indexes->push_back(index);
  }
  return kZdbOk;
}

}  // namespace

bool SplitNameBlock(const char* block, DWORD size, DWORD count, std::vector<std::string>* names) {
  names->clear();
  if (!block) return false;
  DWORD offset = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (offset >= size) return false;
    const char* name = block + offset;
    size_t length = strnlen(name, size - offset);
    if (length == size - offset || length > kMaxNameLength) return false;  // no terminator in the block
    names->emplace_back(name, length);
    offset += static_cast<DWORD>(length) + 1;
  }
  return size - offset >= 2 && block[offset] == '\0' && block[offset + 1] == '\0';
}

WORD ParseTableEntry(const tagSCHMTBLENTRY* entry, const Catalogue& catalogue, ParsedTableEntry* parsed) {
  if (!entry) return kZdbBadArgument;
  if (entry->wRecordSize != kSchmTableEntrySize || entry->dwFieldInfoSize != kSchmFieldInfoSize) {
    return kZdbBadDefinition;
  }
  TableDef table;
  table.number = entry->dwTableNumber;
  if (!ReadNameBuffer(entry->lpszTableName, &table.name)) return kZdbBadDefinition;
  if (entry->lpszDisplayName) {
    if (!ReadNameBuffer(entry->lpszDisplayName, &table.display_name)) return kZdbBadDefinition;
  } else {
    table.display_name = table.name;
  }
  const DWORD count = entry->dwNumFields;
  if (count == 0 || count > kMaxFields || !entry->lpFields) return kZdbBadDefinition;
  std::vector<std::string> names, display_names;
  if (!SplitNameBlock(entry->lpFieldNames, entry->dwFieldNamesSize, count, &names)) return kZdbBadDefinition;
  if (!entry->lpFieldDisplayNames) {
    display_names = names;
  } else if (!SplitNameBlock(entry->lpFieldDisplayNames, entry->dwFieldDisplayNamesSize, count, &display_names)) {
    return kZdbBadDefinition;
  }
  for (DWORD number = 0; number < count; ++number) {
    const tagSCHMFLDINFO& descriptor = entry->lpFields[number];
    FieldDef field;
    field.name = names[number];
    field.display_name = display_names[number];
    field.type = descriptor.bType;
    field.size = descriptor.dwBufSize;
    field.index = descriptor.dwIndex;
    field.flags = descriptor.bFlags;
    table.fields.push_back(std::move(field));
  }
  std::vector<IndexDef> indexes;
  WORD status = ReadIndexes(*entry, &indexes);
  if (status != kZdbOk) return status;
  return ParseTableDef(table, indexes, catalogue, parsed);
}

WORD ParseTableDef(const TableDef& table, const std::vector<IndexDef>& new_indexes, const Catalogue& catalogue,
                   ParsedTableEntry* parsed) {
  if (table.number == 0 || table.number > kMaxTableNumber) return kZdbBadDefinition;
  if (table.name.empty() || table.name.size() > kMaxNameLength || table.display_name.size() > kMaxNameLength) {
    return kZdbBadDefinition;
  }
  if (catalogue.FindTableByNumber(table.number) || catalogue.FindTableByName(table.name.c_str())) {
    return kZdbTableExists;
  }
  if (table.fields.empty() || table.fields.size() > kMaxFields) return kZdbBadDefinition;
  std::set<std::string> seen;
  std::uint64_t record_size = 0;
  for (const FieldDef& field : table.fields) {
    if (!FieldDefIsValid(field) || field.name.size() > kMaxNameLength || field.display_name.size() > kMaxNameLength) {
      return kZdbBadDefinition;
    }
    record_size += field.size;
    if (record_size > kMaxRecordSize) return kZdbBadDefinition;
    if (!field.name.empty() && !seen.insert(field.name).second) return kZdbBadDefinition;  // names must differ
  }

  parsed->table = table;
  parsed->new_indexes.clear();
  parsed->indexes = catalogue.indexes();
  for (IndexDef index : new_indexes) {
    if (index.number == 0 || (index.key_class != kZdbKeyUnique && index.key_class != kZdbKeyDuplicates) ||
        (index.key_type != kZdbKeyText && index.key_type != kZdbKeyGuid && index.key_type != kZdbKeyLong)) {
      return kZdbBadDefinition;
    }
    if (catalogue.FindIndex(index.number)) return kZdbTableExists;
    if (parsed->indexes.count(index.number)) return kZdbBadDefinition;  // twice in the entry
    index.table = 0;
    index.field = 0;
    parsed->indexes[index.number] = index;
    parsed->new_indexes.push_back(index);
  }
  if (!BindTableKeys(&parsed->table, &parsed->indexes)) return kZdbBadDefinition;
  return kZdbOk;
}

}  // namespace engine
