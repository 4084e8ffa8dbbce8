#include "engine/table_entry.h"

#include <cstring>
#include <set>

#include "engine/queries.h"
#include "engine/sql.h"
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

WORD ParseIndexes(const tagSCHMTBLENTRY& entry, const Catalogue& catalogue, ParsedTableEntry* parsed) {
  if (entry.dwNumIndexes == 0) return kZdbOk;
  if (!entry.lpIndexes || entry.dwNumIndexes > kMaxTableNumber) return kZdbBadDefinition;
  for (DWORD i = 0; i < entry.dwNumIndexes; ++i) {
    const tagSCHMIDX& descriptor = entry.lpIndexes[i];
    if (descriptor.wSize != kSchmIndexSize || descriptor.dwNumber == 0 ||
        descriptor.dwOrdinal != descriptor.dwNumber - 1 ||
        (descriptor.bKeyClass != kZdbKeyUnique && descriptor.bKeyClass != kZdbKeyDuplicates) ||
        (descriptor.bKeyType != kZdbKeyText && descriptor.bKeyType != kZdbKeyGuid &&
         descriptor.bKeyType != kZdbKeyLong)) {
      return kZdbBadDefinition;
    }
    if (catalogue.FindIndex(descriptor.dwNumber) || parsed->indexes.count(descriptor.dwNumber)) {
      return catalogue.FindIndex(descriptor.dwNumber) ? kZdbTableExists : kZdbBadDefinition;
    }
    IndexDef index;
    index.number = descriptor.dwNumber;
    index.key_class = descriptor.bKeyClass;
    index.key_type = descriptor.bKeyType;
    parsed->indexes[index.number] = index;
    parsed->new_indexes.push_back(index);
  }
  return kZdbOk;
}

int BindText(sqlite3_stmt* statement, int parameter, const std::string& text) {
  return sqlite3_bind_text(statement, parameter, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

int RunStatement(sqlite3* db, const std::string& sql) { return Exec(db, sql.c_str()); }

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
  TableDef& table = parsed->table;
  if (entry->dwTableNumber == 0 || entry->dwTableNumber > kMaxTableNumber) return kZdbBadDefinition;
  table.number = entry->dwTableNumber;
  if (!ReadNameBuffer(entry->lpszTableName, &table.name) || table.name.empty()) return kZdbBadDefinition;
  if (entry->lpszDisplayName) {
    if (!ReadNameBuffer(entry->lpszDisplayName, &table.display_name)) return kZdbBadDefinition;
  } else {
    table.display_name = table.name;
  }
  if (catalogue.FindTableByNumber(table.number) || catalogue.FindTableByName(table.name.c_str())) {
    return kZdbTableExists;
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
  std::set<std::string> seen;
  std::uint64_t record_size = 0;
  for (DWORD number = 0; number < count; ++number) {
    const tagSCHMFLDINFO& descriptor = entry->lpFields[number];
    FieldDef field;
    field.name = names[number];
    field.display_name = display_names[number];
    field.type = descriptor.bType;
    field.size = descriptor.dwBufSize;
    field.index = descriptor.dwIndex;
    field.flags = descriptor.bFlags;
    if (!FieldDefIsValid(field)) return kZdbBadDefinition;
    record_size += field.size;
    if (record_size > kMaxRecordSize) return kZdbBadDefinition;
    if (!field.name.empty() && !seen.insert(field.name).second) return kZdbBadDefinition;  // names must differ
    table.fields.push_back(std::move(field));
  }

  parsed->indexes = catalogue.indexes();
  WORD status = ParseIndexes(*entry, catalogue, parsed);
  if (status != kZdbOk) return status;
  if (!BindTableKeys(&table, &parsed->indexes)) return kZdbBadDefinition;
  return kZdbOk;
}

WORD WriteTableEntry(sqlite3* db, const ParsedTableEntry& parsed) {
  const TableDef& table = parsed.table;
  Statement statement;
  int rc = Prepare(db, "INSERT INTO zel_indexes(number, key_class, key_type) VALUES(?1, ?2, ?3)", &statement);
  for (const IndexDef& index : parsed.new_indexes) {
    if (rc != SQLITE_OK) break;
    sqlite3_reset(statement.get());
    sqlite3_bind_int64(statement.get(), 1, index.number);
    sqlite3_bind_int64(statement.get(), 2, index.key_class);
    sqlite3_bind_int64(statement.get(), 3, index.key_type);
    rc = sqlite3_step(statement.get()) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
  }
  if (rc == SQLITE_OK) {
    rc = Prepare(db, "INSERT INTO zel_tables(number, name, display_name, next_id) VALUES(?1, ?2, ?3, 1)", &statement);
  }
  if (rc == SQLITE_OK) {
    sqlite3_bind_int64(statement.get(), 1, table.number);
    BindText(statement.get(), 2, table.name);
    BindText(statement.get(), 3, table.display_name);
    rc = sqlite3_step(statement.get()) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
  }
  if (rc == SQLITE_OK) {
    rc = Prepare(db,
                 "INSERT INTO zel_fields(table_number, field_number, name, display_name, type, size, index_number,"
                 " flags) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                 &statement);
  }
  for (DWORD number = 0; rc == SQLITE_OK && number < table.fields.size(); ++number) {
    const FieldDef& field = table.fields[number];
    sqlite3_reset(statement.get());
    sqlite3_bind_int64(statement.get(), 1, table.number);
    sqlite3_bind_int64(statement.get(), 2, number);
    BindText(statement.get(), 3, field.name);
    BindText(statement.get(), 4, field.display_name);
    sqlite3_bind_int64(statement.get(), 5, field.type);
    sqlite3_bind_int64(statement.get(), 6, field.size);
    sqlite3_bind_int64(statement.get(), 7, field.index);
    sqlite3_bind_int64(statement.get(), 8, field.flags);
    rc = sqlite3_step(statement.get()) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
  }
  if (rc == SQLITE_OK) rc = RunStatement(db, CreateTableSql(table));
  for (DWORD field : table.key_fields) {
    if (rc != SQLITE_OK) break;
    rc = RunStatement(db, CreateIndexSql(table, field, parsed.indexes.at(table.fields[field].index)));
  }
  if ((rc & 0xFF) == SQLITE_CONSTRAINT) return kZdbTableExists;
  return StatusFromSqlite(rc);
}

}  // namespace engine
