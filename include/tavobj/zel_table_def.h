// CZelTableDef: the record through which a table is added to a store's schema.
//
// It is the engine's table entry record itself, owning the buffers it points to: the two
// 260-byte name buffers, the field name blocks, and the field and index descriptor arrays. A
// definition is built, appended and destroyed within one function; it is not copied.
#ifndef TAVOBJ_ZEL_TABLE_DEF_H_
#define TAVOBJ_ZEL_TABLE_DEF_H_

#include "tavobj/engine/schema_types.h"
#include "tavobj/platform/cstring.h"
#include "tavobj/platform/types.h"

class CZelDatabase;

class CZelTableDef : public tagSCHMTBLENTRY {
 public:
  // An empty definition: Init().
  CZelTableDef();
  // Init(), then the table number and counts; the field array is allocated when fieldCount is
  // non-zero and the index array when indexCount is above 0 (both zeroed).
  CZelTableDef(DWORD tableNumber, DWORD fieldCount, DWORD indexCount);
  CZelTableDef(const CZelTableDef&) = delete;
  CZelTableDef& operator=(const CZelTableDef&) = delete;
  ~CZelTableDef();

  // Zeroes the record, sets the record and descriptor sizes and allocates the two name buffers
  // holding empty strings.
  void Init();
  // Copies the name, and the display name or, without one, the name again (each cut to 259
  // characters).
  void SetName(const char* name, const char* displayName = nullptr);
  CString GetName() const;
  // Copies field-count descriptors from `fields` / index-count descriptors from `indexes`.
  void SetFields(const tagSCHMFLDINFO* fields);
  void SetIndexes(const tagSCHMIDX* indexes);
  // Builds the field name block from string resources firstNameId onwards, one per field, and
  // the display block from firstDisplayId onwards (from the names again when it is 0).
  void LoadFieldNames(UINT firstNameId, UINT firstDisplayId);
  // Builds the blocks from name arrays of field-count entries; without display names the display
  // block repeats the names.
  void SetFieldNames(SCHMFLDSTRS names, SCHMFLDSTRS displayNames);
  void FreeFieldNames();
  // Adds the table to the database's store and makes it current. 1 on success; the engine status
  // is the database's last error either way.
  int Append(CZelDatabase* database);

 private:
  void FreeAll();
};

#endif  // TAVOBJ_ZEL_TABLE_DEF_H_
