/*
 * Turns the rows of a store's catalogue tables into table and index definitions. Load first checks
 * the format version, then reads every index row, then each table row with its field rows, and
 * binds each key field to its index; any bad cell makes the whole catalogue kZdbDamaged. Nothing
 * replaces the loaded tables and indexes until every row has been read, and a table already known
 * keeps its old TableDef object, so pointers into it stay valid across reloads. The lookups search
 * what the last successful Load kept.
 */
#include "engine/catalogue.h"

#include <cstdint>
#include <cstring>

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
    // Text and byte types get 0 here, and so does an unknown type; FieldDefIsValid rejects unknown
    // types separately through IsKnownType.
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

// A cell that must hold a name: false when it is not text, is too long or holds a NUL.
bool ReadName(const StoredValue& cell, bool allow_empty, std::string* name) {
  if (cell.kind != ValueKind::kText || cell.bytes.size() > kMaxNameLength) return false;
  // A NUL is refused because names are later compared as C strings, as FindTableByName does with
  // strcmp.
  if (cell.bytes.find('\0') != std::string::npos) return false;
  *name = cell.bytes;
  // *name is written even when the result is false for an empty name that is not allowed.
  return allow_empty || !name->empty();
}

// A cell that must hold an integer within [low, high].
bool ReadInteger(const StoredValue& cell, std::int64_t low, std::int64_t high, std::int64_t* value) {
  if (cell.kind != ValueKind::kInteger) return false;
  *value = cell.integer;
  // *value is written before the range check, so on false it may hold an out-of-range number;
  // every caller then only returns kZdbDamaged.
  return *value >= low && *value <= high;
}

WORD LoadVersion(const CatalogueRows& rows) {
  // Only the first version row is read. A version above kCatalogueVersion gives kZdbNewerFormat,
  // one below it kZdbDamaged: only the exact version loads.
  if (rows.versions.empty() || rows.versions.front().kind != ValueKind::kInteger) return kZdbDamaged;
  std::int64_t version = rows.versions.front().integer;
  if (version > kCatalogueVersion) return kZdbNewerFormat;
  return version == kCatalogueVersion ? kZdbOk : kZdbDamaged;
}

WORD LoadIndexes(const CatalogueRows& rows, std::map<DWORD, IndexDef>* indexes) {
  for (const auto& row : rows.indexes) {
    std::int64_t number, key_class, key_type;
    // Each index row is (number, key class, key type). The number lies in 1..0xFFFFFFFF because
    // index 0 means position order and a field index of 0 means no key.
    if (row.size() != 3 || !ReadInteger(row[0], 1, 0xFFFFFFFF, &number) ||
        !ReadInteger(row[1], kZdbKeyUnique, kZdbKeyDuplicates, &key_class) ||
        !ReadInteger(row[2], 0, 255, &key_type) ||
        (key_type != kZdbKeyText && key_type != kZdbKeyGuid && key_type != kZdbKeyLong)) {
      return kZdbDamaged;
    }
    IndexDef index;
    index.number = static_cast<DWORD>(number);
    index.key_class = static_cast<BYTE>(key_class);
    index.key_type = static_cast<BYTE>(key_type);
    (*indexes)[index.number] = index;
  }
  return kZdbOk;
}

// The fields of `table`: the field rows that name its number, in field order.
WORD LoadFields(const CatalogueRows& rows, TableDef* table) {
  std::uint64_t record_size = 0;
  for (const auto& row : rows.fields) {
    // Rows of other tables, and rows of the wrong size or with a non-integer table number, are
    // skipped, not counted as damage.
    if (row.size() != 8 || row[0].kind != ValueKind::kInteger || row[0].integer != table->number) continue;
    std::int64_t number, type, size, index, flags;
    FieldDef field;
    const std::int64_t next = static_cast<std::int64_t>(table->fields.size());
    // The field number must equal the count of fields read so far, so field rows must come
    // numbered 0, 1, 2 in order; rows numbered 0 then 2 fail at the second, where next is 1.
    if (!ReadInteger(row[1], next, next, &number) || !ReadName(row[2], true, &field.name) ||
        !ReadName(row[3], true, &field.display_name) || !ReadInteger(row[4], 0, 255, &type) ||
        !ReadInteger(row[5], 1, kMaxFieldSize, &size) || !ReadInteger(row[6], 0, 0xFFFFFFFF, &index) ||
        !ReadInteger(row[7], 0, 255, &flags)) {
      return kZdbDamaged;
    }
    field.type = static_cast<BYTE>(type);
    field.size = static_cast<DWORD>(size);
    field.index = static_cast<DWORD>(index);
    field.flags = static_cast<BYTE>(flags);
    // The count is checked before push_back, so a table holds at most kMaxFields fields.
    if (!FieldDefIsValid(field) || table->fields.size() >= kMaxFields) return kZdbDamaged;
    // Each size is at most kMaxFieldSize and the sum is 64-bit, so it is stopped by the
    // kMaxRecordSize check long before it could overflow.
    record_size += field.size;
    if (record_size > kMaxRecordSize) return kZdbDamaged;
    table->fields.push_back(std::move(field));
  }
  return table->fields.empty() ? kZdbDamaged : kZdbOk;
}

}  // namespace

int TableDef::KeyFieldOf(DWORD index) const {
  // Index 0 is position order, which no field keys.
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

bool TableDef::IsUniqueKey(DWORD field) const {
  int slot = KeySlotOf(field);
  return slot >= 0 && key_unique[static_cast<size_t>(slot)];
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
  // Works on a copy, so a table that fails to bind leaves *indexes as it was; only success moves
  // the copy, with this table's bindings, back.
  std::map<DWORD, IndexDef> bound = *indexes;
  table->key_fields.clear();
  table->key_unique.clear();
  table->default_index = 0;
  table->id_field = -1;
  for (DWORD number = 0; number < table->fields.size(); ++number) {
    const FieldDef& field = table->fields[number];
    if (field.index == 0) continue;
    auto found = bound.find(field.index);
    // The catalogue is damaged when no index row defines the index, when the index's table is
    // already set by an earlier binding, or when its key type does not fit the field type. Load
    // only binds tables numbered 1 or more, so one index can serve only one field of one table.
    if (found == bound.end() || found->second.table != 0 || !KeyTypeFits(found->second.key_type, field.type)) {
      return false;
    }
    found->second.table = table->number;
    found->second.field = number;
    table->key_fields.push_back(number);
    table->key_unique.push_back(found->second.key_class == kZdbKeyUnique);
    if (table->default_index == 0) table->default_index = static_cast<WORD>(field.index);
    // The first long field keyed by a unique index; fields (unique text, long with duplicates,
    // unique long) give id_field 2.
    if (table->id_field < 0 && found->second.key_class == kZdbKeyUnique && field.type == kZdbTypeLong) {
      table->id_field = static_cast<int>(number);
    }
  }
  *indexes = std::move(bound);
  return true;
}

WORD Catalogue::Load(const CatalogueRows& rows) {
  WORD status = LoadVersion(rows);
  if (status != kZdbOk) return status;

  std::map<DWORD, IndexDef> indexes;
  status = LoadIndexes(rows, &indexes);
  if (status != kZdbOk) return status;

  // Tables are built aside, so a failure at any row returns with tables_ and indexes_ unchanged.
  std::vector<std::unique_ptr<TableDef>> tables;
  for (const auto& row : rows.tables) {
    auto table = std::make_unique<TableDef>();
    std::int64_t number;
    if (row.size() != 3 || !ReadInteger(row[0], 1, kMaxTableNumber, &number) ||
        !ReadName(row[1], false, &table->name) || !ReadName(row[2], true, &table->display_name)) {
      return kZdbDamaged;
    }
    table->number = static_cast<DWORD>(number);
    status = LoadFields(rows, table.get());
    if (status != kZdbOk) return status;
    if (!BindTableKeys(table.get(), &indexes)) return kZdbDamaged;
    tables.push_back(std::move(table));
  }

  // Keep the TableDef of every table already known: cursors point into it. A table never changes
  // once defined, so the old object describes it as well as the new one.
  for (auto& table : tables) {
    for (auto& known : tables_) {
      if (known && known->number == table->number) {
        // The old object replaces the freshly loaded one, which is then dropped.
        table = std::move(known);
        break;
      }
    }
  }
  // The slots left here hold tables absent from the new catalogue; they go to retired_ instead of
  // being destroyed, so pointers into them stay valid.
  for (auto& known : tables_) {
    if (known) retired_.push_back(std::move(known));
  }
  tables_ = std::move(tables);
  indexes_ = std::move(indexes);
  return kZdbOk;
}

const TableDef* Catalogue::FindTable(const char* name_or_number) const {
  auto value = reinterpret_cast<std::uintptr_t>(name_or_number);
  // A value below 0x10000 is a table number carried in the pointer itself, not a string: the
  // pointer value 5 finds table 5.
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
    // An exact byte comparison, so case counts; the first table with the name wins.
    if (std::strcmp(table->name.c_str(), name) == 0) return table.get();
  }
  return nullptr;
}

const IndexDef* Catalogue::FindIndex(DWORD number) const {
  auto found = indexes_.find(number);
  // The pointer is into indexes_ and lasts only until the next successful Load replaces that map.
  return found == indexes_.end() ? nullptr : &found->second;
}

}  // namespace engine
