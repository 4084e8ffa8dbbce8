// Small helpers for the persistence operations of the model classes over the shared recordsets.
#ifndef TAVOBJ_MODEL_ROWS_H_
#define TAVOBJ_MODEL_ROWS_H_

#include <functional>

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

// The 32-bit value of `field` in the record read last (0 when the table has no such field).
DWORD FieldDWord(CZelRecordset* recordset, const char* field);

// Writes the record (Update, after AddNew or Edit) or deletes the current one; true when it was
// done. A failure becomes the last error of the recordset's database as well (kZdbReadOnly for a
// store that cannot be updated), so that the caller of a whole operation hears of it.
bool UpdateRow(CZelRecordset* recordset);
bool DeleteCurrentRow(CZelRecordset* recordset);
// Makes `status` the last error of `database` (a null database is passed over).
void ReportFailure(CZelDatabase* database, WORD status);
// True when `database`'s last error tells of a failure.
bool HasFailed(const CZelDatabase* database);

// What a row visitor asks of the walk.
enum class Walk { kContinue, kStop };

// Walks the records whose `key_field` equals `key`, in the order of `index`, calling `visit` with
// each one read into the field buffers. The visitor may update or delete the record it is given
// (the cursor keeps its place) and may run operations that share the recordset: the index is
// selected again before every step. Returns true when the walk ended normally (no such record,
// another key, the end of the table, or kStop), false on an engine error, whose status is then the
// last error of the recordset and of its database.
bool WalkRowsWithKey(CZelRecordset* recordset, int index, const char* key_field, DWORD key,
                     const std::function<Walk(CZelRecordset*)>& visit);

// Deletes the records whose `key_field` equals `key` (in the order of `index`) for which `wanted`
// is true, or all of them when `wanted` is empty. Stops at the first delete that fails, so a
// store that refuses deletes cannot keep it going round. True when every wanted record is gone.
bool DeleteRowsWithKey(CZelRecordset* recordset, int index, const char* key_field, DWORD key,
                       const std::function<bool(CZelRecordset*)>& wanted = {});

}  // namespace model

#endif  // TAVOBJ_MODEL_ROWS_H_
