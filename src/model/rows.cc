#include "model/rows.h"

#include "tavobj/engine/status.h"
#include "tavobj/zel_database.h"
#include "tavobj/zel_field_info.h"
#include "tavobj/zel_recordset.h"

namespace model {

namespace {

constexpr int kSeekEqual = 1;

}  // namespace

SharedRecordset::SharedRecordset(CZelDatabase* database, const char* table_name)
    : database_(database), recordset_(database ? database->GetRecordset(table_name) : nullptr) {
  // A table that did not open leaves the cursor on another table (or none).
  if (recordset_ && !recordset_->IsOnTable(table_name)) Release();
}

void SharedRecordset::Release() {
  if (recordset_) database_->ReleaseRecordset(recordset_);
  recordset_ = nullptr;
}

bool SeekById(CZelRecordset* recordset, int index, const char* key_field, DWORD id) {
  CZelFieldInfo key = recordset->GetFieldInfo(key_field);
  if (!key.HasBuffer()) return false;
  key.SetValue(id);
  recordset->SelectIndex(index);
  return recordset->Seek(key_field, kSeekEqual) != 0;
}

bool StandsOnRow(CZelRecordset* recordset, const char* key_field, DWORD id) {
  if (recordset->GetAbsolutePosition() == 0 || !recordset->Edit()) return false;
  CZelFieldInfo key = recordset->GetFieldInfo(key_field);
  return key.HasBuffer() && key.AsDWord() == id;
}

DWORD FieldDWord(CZelRecordset* recordset, const char* field) { return recordset->GetFieldInfo(field).AsDWord(); }

void ReportFailure(CZelDatabase* database, WORD status) {
  if (database) database->SetLastError(status);
}

bool HasFailed(const CZelDatabase* database) { return database && database->GetLastError() != kZdbOk; }

namespace {

// Tells the database why a write or delete failed: the recordset's status, or kZdbReadOnly when
// the recordset refused without asking the engine (a store opened for reading only).
bool Reported(CZelRecordset* recordset, int done) {
  if (done) return true;
  const WORD status = recordset->GetLastError();
  ReportFailure(recordset->GetZelDB(), status != kZdbOk ? status : kZdbReadOnly);
  return false;
}

}  // namespace

bool UpdateRow(CZelRecordset* recordset) { return Reported(recordset, recordset->Update()); }

bool DeleteCurrentRow(CZelRecordset* recordset) { return Reported(recordset, recordset->Delete()); }

namespace {

// True when the recordset's last status only says that the walk has run out of records; otherwise
// the engine failed, and the database is told, so that the caller of the whole operation hears it.
bool RanOut(CZelRecordset* recordset) {
  const WORD status = recordset->GetLastError();
  if (status == kZdbKeyNotFound || status == kZdbEndOfTable) return true;
  if (status != kZdbOk) ReportFailure(recordset->GetZelDB(), status);
  return false;
}

}  // namespace

bool WalkRowsWithKey(CZelRecordset* recordset, int index, const char* key_field, DWORD key,
                     const std::function<Walk(CZelRecordset*)>& visit) {
  if (!SeekById(recordset, index, key_field, key)) return RanOut(recordset);
  while (true) {
    if (!recordset->Edit()) return RanOut(recordset);
    if (FieldDWord(recordset, key_field) != key) return true;
    if (visit(recordset) == Walk::kStop) return true;
    // A visitor that shared the recordset may have left another index selected.
    recordset->SelectIndex(index);
    if (!recordset->MoveNext()) return RanOut(recordset);
  }
}

bool DeleteRowsWithKey(CZelRecordset* recordset, int index, const char* key_field, DWORD key,
                       const std::function<bool(CZelRecordset*)>& wanted) {
  bool deleted_all = true;
  const bool ended = WalkRowsWithKey(recordset, index, key_field, key, [&](CZelRecordset* row) {
    if (wanted && !wanted(row)) return Walk::kContinue;
    if (DeleteCurrentRow(row)) return Walk::kContinue;
    deleted_all = false;
    return Walk::kStop;
  });
  return ended && deleted_all;
}

}  // namespace model

