// Small helpers for the persistence operations of the model classes over the shared recordsets.
#ifndef TAVOBJ_MODEL_ROWS_H_
#define TAVOBJ_MODEL_ROWS_H_

#include "tavobj/platform/types.h"

class CZelDatabase;
class CZelRecordset;

namespace model {

// A database's shared recordset of one table, released when the object goes out of scope.
// Empty (false) when the database is null or hands out no recordset; a recordset whose table did
// not open is released at once and counts as empty too, so the operation is skipped.
class SharedRecordset {
 public:
  SharedRecordset(CZelDatabase* database, const char* table_name);
  ~SharedRecordset() { Release(); }
  SharedRecordset(const SharedRecordset&) = delete;
  SharedRecordset& operator=(const SharedRecordset&) = delete;

  explicit operator bool() const { return recordset_ != nullptr; }
  CZelRecordset* get() const { return recordset_; }
  CZelRecordset* operator->() const { return recordset_; }
  // Gives the recordset back to the database now.
  void Release();

 private:
  CZelDatabase* database_;
  CZelRecordset* recordset_;
};

// Selects `index` and seeks the record whose `key_field` equals `id`; true when found (the record
// is then read into the field buffers).
bool SeekById(CZelRecordset* recordset, int index, const char* key_field, DWORD id);
// True when the cursor stands on a record whose `key_field` equals `id` (the record is read
// again into the field buffers to tell).
bool StandsOnRow(CZelRecordset* recordset, const char* key_field, DWORD id);

}  // namespace model

#endif  // TAVOBJ_MODEL_ROWS_H_
