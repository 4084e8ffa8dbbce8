// Test fixtures for stores: tables added through SchmAddTableEntry with descriptors filled by hand,
// and a small sample schema that engine, store and tool tests share.
#ifndef TAVOBJ_TESTS_SUPPORT_STORE_TABLES_H_
#define TAVOBJ_TESTS_SUPPORT_STORE_TABLES_H_

#include <string>
#include <vector>

#include "tavobj/engine/zeldb.h"

namespace test {

struct FieldSpec {
  const char* name;
  BYTE type;
  DWORD size;
  DWORD index;  // 0: not a key
};

struct IndexSpec {
  DWORD number;
  BYTE key_class;
  BYTE key_type;
};

// A table entry record with its own name buffers, name blocks and descriptor arrays, filled the
// way a table definition fills them. entry() stays valid while the builder lives; tests change
// its members to make malformed entries.
class TableEntryBuilder {
 public:
  TableEntryBuilder(DWORD number, const char* name, const std::vector<FieldSpec>& fields,
                    const std::vector<IndexSpec>& indexes = {});
  TableEntryBuilder(const TableEntryBuilder&) = delete;
  TableEntryBuilder& operator=(const TableEntryBuilder&) = delete;

  tagSCHMTBLENTRY* entry() { return &entry_; }
  std::vector<tagSCHMFLDINFO>& fields() { return fields_; }
  std::vector<tagSCHMIDX>& indexes() { return indexes_; }
  std::vector<char>& field_names() { return names_; }

 private:
  tagSCHMTBLENTRY entry_;
  std::vector<char> table_name_;
  std::vector<char> display_name_;
  std::vector<char> names_;
  std::vector<tagSCHMFLDINFO> fields_;
  std::vector<tagSCHMIDX> indexes_;
};

WORD AddTable(ZELDB* handle, DWORD number, const char* name, const std::vector<FieldSpec>& fields,
              const std::vector<IndexSpec>& indexes = {});

// The sample schema:
//   "People" (table 1, carries the index catalogue):
//     0 Id    7/4   key 1 (class 1)      3 Score 8/2             6 Data 4/16
//     1 Group 7/4   key 2 (class 2)      4 Ratio 9/4             7 Guid 17/16 key 4 (class 2)
//     2 Name  1/261 key 3 (class 2 text) 5 Flag  18/1
//   "Notes" (table 2): 0 OwnerId 7/4 key 5 (class 2), 1 Text 1/64
//   "Plain" (table 3): 0 Value 7/4, no keys
// AddSampleTables leaves "People" the handle's current table.
enum SampleField { kId, kGroup, kName, kScore, kRatio, kFlag, kData, kGuid };
constexpr DWORD kPeopleById = 1, kPeopleByGroup = 2, kPeopleByName = 3, kPeopleByGuid = 4, kNotesByOwner = 5;
WORD AddSampleTables(ZELDB* handle);

// Field buffer access on a cursor of the sample schema.
void SetLong(ZELDB* cursor, DWORD field, DWORD value);
DWORD GetLong(ZELDB* cursor, DWORD field);
void SetText(ZELDB* cursor, DWORD field, const std::string& text);
std::string GetText(ZELDB* cursor, DWORD field);
tagSCHMFLDINFO* Field(ZELDB* cursor, DWORD field);

// Adds a People record with the given Id, Group and Name (other fields zero). The status.
WORD AddPerson(ZELDB* cursor, DWORD id, DWORD group, const std::string& name);
// The Ids of the People records in the order of `index`, walked with skip first/next.
std::vector<DWORD> WalkIds(ZELDB* cursor, DWORD index);

}  // namespace test

#endif  // TAVOBJ_TESTS_SUPPORT_STORE_TABLES_H_
