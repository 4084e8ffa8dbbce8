#include "engine/catalogue.h"

#include <cstdint>
#include <cstring>

#include "engine/sql.h"
#include "tavobj/engine/schema_types.h"
#include "tavobj/engine/status.h"

namespace engine {

namespace {

// The fixed size of each type, or 0 for types whose size the definition chooses.
DWORD FixedSizeOf(BYTE type) {
  switch (type) {
    case kZdbTypeLong:
    case kZdbTypeFloat:
      return 4;
    case kZdbTypeShort:
      return 2;
    case kZdbTypeDate:
      return 8;
    case kZdbTypeGuid:
      return 16;
    case kZdbTypeBool:
      return 1;
    default:
      return 0;
  }
}

bool IsKnownType(BYTE type) {
  switch (type) {
    case kZdbTypeText0:
    case kZdbTypeText:
    case kZdbTypeBytes:
    case kZdbTypeVarBytes:
    case kZdbTypeLong:
    case kZdbTypeShort:
    case kZdbTypeFloat:
    case kZdbTypeDate:
    case kZdbTypeGuid:
    case kZdbTypeBool:
      return true;
    default:
      return false;
  }
}

// Text of a column that must hold a name: false when it is not text or is too long.
bool ReadName(sqlite3_stmt* statement, int column, bool allow_empty, std::string* name) {
  if (sqlite3_column_type(statement, column) != SQLITE_TEXT) return false;
  const unsigned char* text = sqlite3_column_text(statement, column);
  int length = sqlite3_column_bytes(statement, column);
  if (!text || length < 0 || static_cast<DWORD>(length) > kMaxNameLength) return false;
  name->assign(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
  if (name->find('\0') != std::string::npos) return false;
  return allow_empty || !name->empty();
}

// An integer column within [low, high].
bool ReadInteger(sqlite3_stmt* statement, int column, std::int64_t low, std::int64_t high, std::int64_t* value) {
  if (sqlite3_column_type(statement, column) != SQLITE_INTEGER) return false;
  *value = sqlite3_column_int64(statement, column);
  return *value >= low && *value <= high;
}

WORD LoadVersion(sqlite3* db) {
  Statement statement;
  int rc = Prepare(db, "SELECT value FROM zel_store WHERE key = 'version'", &statement);
  if (rc != SQLITE_OK) return rc == SQLITE_ERROR ? kZdbDamaged : StatusFromSqlite(rc);
  rc = sqlite3_step(statement.get());
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? kZdbDamaged : StatusFromSqlite(rc);
  if (sqlite3_column_type(statement.get(), 0) != SQLITE_INTEGER) return kZdbDamaged;
  std::int64_t version = sqlite3_column_int64(statement.get(), 0);
  if (version > kCatalogueVersion) return kZdbNewerFormat;
  return version == kCatalogueVersion ? kZdbOk : kZdbDamaged;
}

WORD LoadIndexes(sqlite3* db, std::map<DWORD, IndexDef>* indexes) {
  Statement statement;
  int rc = Prepare(db, "SELECT number, key_class, key_type FROM zel_indexes ORDER BY number", &statement);
  if (rc != SQLITE_OK) return rc == SQLITE_ERROR ? kZdbDamaged : StatusFromSqlite(rc);
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    std::int64_t number, key_class, key_type;
    if (!ReadInteger(statement.get(), 0, 1, 0xFFFFFFFF, &number) ||
        !ReadInteger(statement.get(), 1, kZdbKeyUnique, kZdbKeyDuplicates, &key_class) ||
        !ReadInteger(statement.get(), 2, 0, 255, &key_type) ||
        (key_type != kZdbKeyText && key_type != kZdbKeyGuid && key_type != kZdbKeyLong)) {
      return kZdbDamaged;
    }
    IndexDef index;
    index.number = static_cast<DWORD>(number);
    index.key_class = static_cast<BYTE>(key_class);
    index.key_type = static_cast<BYTE>(key_type);
    (*indexes)[index.number] = index;
  }
  return rc == SQLITE_DONE ? kZdbOk : StatusFromSqlite(rc);
}

WORD LoadFields(sqlite3* db, TableDef* table) {
  Statement statement;
  int rc = Prepare(db,
                   "SELECT field_number, name, display_name, type, size, index_number, flags "
                   "FROM zel_fields WHERE table_number = ?1 ORDER BY field_number",
                   &statement);
  if (rc != SQLITE_OK) return rc == SQLITE_ERROR ? kZdbDamaged : StatusFromSqlite(rc);
  sqlite3_bind_int64(statement.get(), 1, table->number);
  std::uint64_t record_size = 0;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    sqlite3_stmt* row = statement.get();
    std::int64_t number, type, size, index, flags;
    FieldDef field;
    if (!ReadInteger(row, 0, table->fields.size(), table->fields.size(), &number) ||
        !ReadName(row, 1, true, &field.name) || !ReadName(row, 2, true, &field.display_name) ||
        !ReadInteger(row, 3, 0, 255, &type) || !ReadInteger(row, 4, 1, kMaxFieldSize, &size) ||
        !ReadInteger(row, 5, 0, 0xFFFFFFFF, &index) || !ReadInteger(row, 6, 0, 255, &flags)) {
      return kZdbDamaged;
    }
    field.type = static_cast<BYTE>(type);
    field.size = static_cast<DWORD>(size);
    field.index = static_cast<DWORD>(index);
    field.flags = static_cast<BYTE>(flags);
    if (!FieldDefIsValid(field) || table->fields.size() >= kMaxFields) return kZdbDamaged;
    record_size += field.size;
    if (record_size > kMaxRecordSize) return kZdbDamaged;
    table->fields.push_back(std::move(field));
  }
  if (rc != SQLITE_DONE) return StatusFromSqlite(rc);
  return table->fields.empty() ? kZdbDamaged : kZdbOk;
}

}  // namespace

int TableDef::KeyFieldOf(DWORD index) const {
  if (index == 0) return -1;
  for (DWORD field : key_fields) {
    if (fields[field].index == index) return static_cast<int>(field);
  }
  return -1;
}

int TableDef::KeySlotOf(DWORD field) const {
  for (size_t slot = 0; slot < key_fields.size(); ++slot) {
    if (key_fields[slot] == field) return static_cast<int>(slot);
  }
  return -1;
}

bool FieldDefIsValid(const FieldDef& field) {
  if (!IsKnownType(field.type)) return false;
  if ((field.flags & ~(kZdbFieldReadOnly | kZdbFieldHidden)) != 0) return false;
  if (field.size == 0 || field.size > kMaxFieldSize) return false;
  DWORD fixed = FixedSizeOf(field.type);
  return fixed == 0 || field.size == fixed;
}

bool KeyTypeFits(BYTE key_type, BYTE field_type) {
  switch (key_type) {
    case kZdbKeyText:
      return field_type == kZdbTypeText0 || field_type == kZdbTypeText;
    case kZdbKeyGuid:
      return field_type == kZdbTypeGuid;
    case kZdbKeyLong:
      return field_type == kZdbTypeLong || field_type == kZdbTypeShort;
    default:
      return false;
  }
}

bool BindTableKeys(TableDef* table, std::map<DWORD, IndexDef>* indexes) {
  std::map<DWORD, IndexDef> bound = *indexes;
  table->key_fields.clear();
  table->default_index = 0;
  table->id_field = -1;
  for (DWORD number = 0; number < table->fields.size(); ++number) {
    const FieldDef& field = table->fields[number];
    if (field.index == 0) continue;
    auto found = bound.find(field.index);
    if (found == bound.end() || found->second.table != 0 || !KeyTypeFits(found->second.key_type, field.type)) {
      return false;
    }
    found->second.table = table->number;
    found->second.field = number;
    table->key_fields.push_back(number);
    if (table->default_index == 0) table->default_index = static_cast<WORD>(field.index);
    if (table->id_field < 0 && found->second.key_class == kZdbKeyUnique && field.type == kZdbTypeLong) {
      table->id_field = static_cast<int>(number);
    }
  }
  *indexes = std::move(bound);
  return true;
}

WORD Catalogue::Load(sqlite3* db) {
  WORD status = LoadVersion(db);
  if (status != kZdbOk) return status;

  std::map<DWORD, IndexDef> indexes;
  status = LoadIndexes(db, &indexes);
  if (status != kZdbOk) return status;

  Statement statement;
  int rc = Prepare(db, "SELECT number, name, display_name FROM zel_tables ORDER BY seq", &statement);
  if (rc != SQLITE_OK) return rc == SQLITE_ERROR ? kZdbDamaged : StatusFromSqlite(rc);
  std::vector<std::unique_ptr<TableDef>> tables;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    auto table = std::make_unique<TableDef>();
    std::int64_t number;
    if (!ReadInteger(statement.get(), 0, 1, kMaxTableNumber, &number) ||
        !ReadName(statement.get(), 1, false, &table->name) ||
        !ReadName(statement.get(), 2, true, &table->display_name)) {
      return kZdbDamaged;
    }
    table->number = static_cast<DWORD>(number);
    status = LoadFields(db, table.get());
    if (status != kZdbOk) return status;
    if (!BindTableKeys(table.get(), &indexes)) return kZdbDamaged;
    tables.push_back(std::move(table));
  }
  if (rc != SQLITE_DONE) return StatusFromSqlite(rc);

  // Keep the TableDef of every table already known: cursors point into it. A table never changes
  // once defined, so the old object describes it as well as the new one.
  for (auto& table : tables) {
    for (auto& known : tables_) {
      if (known && known->number == table->number) {
        table = std::move(known);
        break;
      }
    }
  }
  for (auto& known : tables_) {
    if (known) retired_.push_back(std::move(known));
  }
  tables_ = std::move(tables);
  indexes_ = std::move(indexes);
  return kZdbOk;
}

const TableDef* Catalogue::FindTable(const char* name_or_number) const {
  auto value = reinterpret_cast<std::uintptr_t>(name_or_number);
  if (value < 0x10000) return FindTableByNumber(static_cast<DWORD>(value));
  return FindTableByName(name_or_number);
}

const TableDef* Catalogue::FindTableByNumber(DWORD number) const {
  for (const auto& table : tables_) {
    if (table->number == number) return table.get();
  }
  return nullptr;
}

const TableDef* Catalogue::FindTableByName(const char* name) const {
  for (const auto& table : tables_) {
    if (std::strcmp(table->name.c_str(), name) == 0) return table.get();
  }
  return nullptr;
}

const IndexDef* Catalogue::FindIndex(DWORD number) const {
  auto found = indexes_.find(number);
  return found == indexes_.end() ? nullptr : &found->second;
}

int CreateCatalogue(sqlite3* db) {
  static const char kSql[] =
      "CREATE TABLE zel_store(key TEXT PRIMARY KEY NOT NULL, value);"
      "INSERT INTO zel_store VALUES('format', 'record store'), ('version', 1);"
      "CREATE TABLE zel_tables(seq INTEGER PRIMARY KEY, number INTEGER NOT NULL UNIQUE,"
      " name TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL, next_id INTEGER NOT NULL);"
      "CREATE TABLE zel_fields(table_number INTEGER NOT NULL, field_number INTEGER NOT NULL,"
      " name TEXT NOT NULL, display_name TEXT NOT NULL, type INTEGER NOT NULL, size INTEGER NOT NULL,"
      " index_number INTEGER NOT NULL, flags INTEGER NOT NULL,"
      " PRIMARY KEY(table_number, field_number)) WITHOUT ROWID;"
      "CREATE TABLE zel_indexes(number INTEGER PRIMARY KEY, key_class INTEGER NOT NULL,"
      " key_type INTEGER NOT NULL);";
  int rc = Exec(db, kSql);
  if (rc != SQLITE_OK) return rc;
  std::string pragma = "PRAGMA application_id = " + std::to_string(kStoreApplicationId);
  return Exec(db, pragma.c_str());
}

std::string SqlTableName(DWORD table_number) { return "zt_" + std::to_string(table_number); }

std::string SqlIndexName(DWORD index_number) { return "zx_" + std::to_string(index_number); }

std::string SqlColumnName(DWORD field_number) { return "f" + std::to_string(field_number); }

const char* SqlColumnType(BYTE field_type) {
  switch (field_type) {
    case kZdbTypeText0:
    case kZdbTypeText:
      return "TEXT";
    case kZdbTypeLong:
    case kZdbTypeShort:
    case kZdbTypeBool:
      return "INTEGER";
    case kZdbTypeFloat:
      return "REAL";
    default:
      return "BLOB";
  }
}

}  // namespace engine
