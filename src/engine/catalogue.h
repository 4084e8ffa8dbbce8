// The engine's catalogue: the tables, fields and indexes of one store, as every backend keeps them
// in the store's own catalogue tables (zel_store, zel_tables, zel_fields, zel_indexes), and the
// rules that every table definition and every catalogue read from a store must follow.
//
// Backends name store table N zt_N, its field K column fK and index N zx_N: names in SQL text are
// built from numbers only, never from names a caller gives.
#ifndef TAVOBJ_ENGINE_CATALOGUE_H_
#define TAVOBJ_ENGINE_CATALOGUE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/value.h"
#include "tavobj/platform/types.h"

namespace engine {

// Marks a store as one of ours ("TAVS"): a store file's application id, a server store's format mark.
constexpr int kStoreApplicationId = 0x54415653;
// The catalogue format this engine writes and reads.
constexpr int kCatalogueVersion = 1;

struct FieldDef {
  std::string name;
  std::string display_name;
  BYTE type = 0;
  DWORD size = 0;    // buffer size in bytes
  DWORD index = 0;   // number of the index whose key this field is; 0 when none
  BYTE flags = 0;
};

struct TableDef {
  DWORD number = 0;
  std::string name;
  std::string display_name;
  std::vector<FieldDef> fields;
  std::vector<DWORD> key_fields;  // the fields that are index keys, in field order
  std::vector<bool> key_unique;   // for each of key_fields: its index is of key class 1
  WORD default_index = 0;         // index of the first key field; 0 when the table has none
  int id_field = -1;              // the first field with a class-1 integer key; -1 when none

  // The key field of index `index` in this table, or -1.
  int KeyFieldOf(DWORD index) const;
  // The position of `field` in key_fields, or -1.
  int KeySlotOf(DWORD field) const;
  // True when `field` is the key of a class-1 (unique) index.
  bool IsUniqueKey(DWORD field) const;
};

struct IndexDef {
  DWORD number = 0;
  BYTE key_class = 0;
  BYTE key_type = 0;
  DWORD table = 0;  // the table whose field is the key; 0 while no table uses the index
  DWORD field = 0;
};

// The catalogue tables as a backend read them, cell by cell, before any check: the catalogue
// version; indexes (number, key class, key type) by number; tables (number, name, display name) in
// the order they were defined; fields (table number, field number, name, display name, type, size,
// index number, flags) by table and field number. Names are text cells, numbers integer cells.
struct CatalogueRows {
  std::vector<StoredValue> versions;  // every version row there is (a sound store has one)
  std::vector<std::vector<StoredValue>> indexes;
  std::vector<std::vector<StoredValue>> tables;
  std::vector<std::vector<StoredValue>> fields;
};

class Catalogue {
 public:
  // Checks the rows and takes them as the catalogue. Tables already known keep their TableDef (and
  // so the addresses that cursors hold); new ones are added. kZdbOk, kZdbDamaged when the
  // catalogue is missing or inconsistent, or kZdbNewerFormat.
  WORD Load(const CatalogueRows& rows);


  // The table with this name (exact match) or, for a value below 65536, this number; null if none.
  const TableDef* FindTable(const char* name_or_number) const;
  const TableDef* FindTableByNumber(DWORD number) const;
  const TableDef* FindTableByName(const char* name) const;
  const IndexDef* FindIndex(DWORD number) const;
  // Tables in the order they were defined.
  const std::vector<std::unique_ptr<TableDef>>& tables() const { return tables_; }
  const std::map<DWORD, IndexDef>& indexes() const { return indexes_; }

 private:
  std::vector<std::unique_ptr<TableDef>> tables_;
  std::map<DWORD, IndexDef> indexes_;
  // Tables that a reload no longer found; kept because cursors may still point into them.
  std::vector<std::unique_ptr<TableDef>> retired_;
};

// Limits on what a table may hold.
constexpr DWORD kMaxNameLength = 259;       // names live in 260-byte buffers
constexpr DWORD kMaxFields = 1000;
constexpr DWORD kMaxFieldSize = 1u << 20;
// All fields of a table together: every cursor holds buffers of this size, so a store file cannot
// make a cursor allocate more than this.
constexpr DWORD kMaxRecordSize = 1u << 20;
constexpr DWORD kMaxTableNumber = 0xFFFF;   // table numbers are also passed in place of names

// True when the field's type is known, its size fits the type and its flags are known.
bool FieldDefIsValid(const FieldDef& field);
// True when an index of `key_type` may have a field of `field_type` as its key.
bool KeyTypeFits(BYTE key_type, BYTE field_type);
// Fills key_fields, default_index and id_field of `table` from its fields and binds each key
// field's index in `indexes` to it. False when a field names an index that does not exist, is
// bound to another field, or does not fit the field's type; `indexes` is then unchanged.
bool BindTableKeys(TableDef* table, std::map<DWORD, IndexDef>* indexes);

}  // namespace engine

#endif  // TAVOBJ_ENGINE_CATALOGUE_H_
