/*
 * Cursor turns each handle call into a RunRequest: Fetch starts the store's RowRun for it and
 * loads the first row into the current TableView, and Skip first tries Continue, which steps a run
 * Fetch left open. Continue may do this only while the Continuation that Fetch recorded still
 * matches the store's ChangeStamp, the view, the index, the direction and the place. Read uses the
 * view's saved copy when the stamp is unchanged. Add, Update and Delete pass the view to the
 * backend through Store::Write and then update the view's place. Each table gets one TableView,
 * made on first use and kept for the cursor's life.
 */
#include "engine/cursor.h"

#include <cstring>

#include "tavobj/engine/status.h"

namespace engine {

Cursor::Cursor(std::shared_ptr<Store> store, bool owns_store) : store_(std::move(store)), owns_store_(owns_store) {}

// The run belongs to the store, so it is handed back to it rather than deleted here.
Cursor::~Cursor() {
  // A closed store has already deleted its runs.
  if (run_ && store_->is_open()) store_->DeleteRun(run_);
}

void Cursor::StopRun() {
  // continuation_.open is only set by Fetch after run_ exists, so run_ is not null when it is
  // stopped.
  if (continuation_.open && store()) run_->Stop();
  continuation_.open = false;
}

bool Cursor::Continue(DWORD index, bool forward, WORD* status) {
  const std::uint64_t stamp = store_->ChangeStamp();
  const Continuation& run = continuation_;
  // A stamp of 0 never lets a run go on, which matches Fetch making only single-row runs while the
  // stamp is 0.
  if (!run.open || stamp == 0 || run.stamp != stamp || run.view != view_ || run.index != index ||
      run.forward != forward || view_->place() != TableView::Place::kOnRecord || view_->position() != run.position) {
    return false;
  }
  const Row* row = nullptr;
  *status = run_->Next(&row);
  if (*status != kZdbOk) {
    StopRun();
    // A run goes to the end of the table in its direction.
    if (*status == kZdbEndOfTable) {
      if (forward) {
        view_->MoveAfterLast();
      } else {
        view_->MoveBeforeFirst();
      }
    }
    return true;
  }
  // The stamp stored with the row is the one read before the step; as long as it stays equal, the
  // next Read can restore the saved copy.
  view_->LoadRow(*row, stamp);
  continuation_.position = view_->position();
  return true;
}

WORD Cursor::Fetch(RunRequest request, WORD missing) {
  StopRun();
  request.table = &view_->table();
  // While the stamp is 0 the run is single, so no run is left open across changes that cannot be
  // detected.
  request.single = request.single || store_->ChangeStamp() == 0;
  if (!run_) run_ = store_->NewRun();
  WORD status = run_->Start(request);
  const Row* row = nullptr;
  if (status == kZdbOk) status = run_->Next(&row);
  if (status == kZdbOk) {
    // The view changes only when a row came back; on kZdbEndOfTable or a failure the place stays
    // as it was.
    view_->LoadRow(*row, store_->ChangeStamp());
    if (!request.single) {
      continuation_.open = true;
      continuation_.index = request.index;
      // kFirst, kAfter, kFrom and kAt count as forward, and kLast and kBefore as backward, so
      // after a Find a SkipNext can go on with the same run.
      continuation_.forward = request.start != RunStart::kLast && request.start != RunStart::kBefore;
      continuation_.stamp = view_->saved_stamp;
      continuation_.position = view_->position();
      continuation_.view = view_;
      return kZdbOk;
    }
  }
  run_->Stop();
  // A single-row request, or one that found nothing or failed, leaves no run open.
  return status == kZdbEndOfTable ? missing : status;
}

WORD Cursor::SetCurrentTable(const char* name_or_number) {
  Store* store = this->store();
  if (!store) return kZdbInvalidHandle;
  const TableDef* table = store->FindTable(name_or_number);
  if (!table) return kZdbNoTable;
  // operator[] makes an empty slot for a new table number, which is filled on the next line.
  std::unique_ptr<TableView>& view = views_[table->number];
  if (!view) view = std::make_unique<TableView>(table);
  StopRun();
  view_ = view.get();
  view_->MoveBeforeFirst();
  view_->ClearBuffers();
  // These point into the TableDef, whose address the catalogue keeps across reloads.
  lpszTableName = table->name.c_str();
  wDefaultIndex = table->default_index;
  dwNumFields = static_cast<DWORD>(table->fields.size());
  dwNumIndexes = static_cast<DWORD>(table->key_fields.size());
  return kZdbOk;
}

WORD Cursor::GetFieldInfo(DWORD field, tagSCHMFLDREC* record) {
  // The record is zeroed first, so on any failure the caller gets null pointers.
  std::memset(record, 0, sizeof *record);
  if (!store()) return kZdbInvalidHandle;
  if (!view_) return kZdbNoTable;
  const TableDef& table = view_->table();
  if (field >= table.fields.size()) return kZdbBadArgument;
  record->dwFieldNumber = field;
  record->lpszName = table.fields[field].name.c_str();
  record->lpszDisplayName = table.fields[field].display_name.c_str();
  record->lpField = view_->field(field);
  return kZdbOk;
}

WORD Cursor::CheckIndex(DWORD index) const {
  if (!store()) return kZdbInvalidHandle;
  if (!view_) return kZdbNoTable;
  // Index 0 is always accepted here; Find rejects it separately, while Skip accepts it.
  if (index != 0 && view_->table().KeyFieldOf(index) < 0) return kZdbBadIndex;
  return kZdbOk;
}

WORD Cursor::CheckWritable() const {
  Store* store = this->store();
  if (!store) return kZdbInvalidHandle;
  if (!view_) return kZdbNoTable;
  if (store->read_only()) return kZdbReadOnly;
  if (store->InReadOnlyTransaction()) return kZdbLockConflict;
  // The checks run in order, so a read-only store reports kZdbReadOnly even when a write has also
  // failed.
  if (store->write_failed()) return kZdbCommitFailed;
  return kZdbOk;
}

WORD Cursor::Skip(DWORD index, int mode) {
  const bool forward = mode == kZdbSkipNext || mode == kZdbSkipFirst;
  WORD status = kZdbOk;
  // A run goes on only in an open store, on the table and index it was started on, which were
  // checked then.
  if ((mode == kZdbSkipNext || mode == kZdbSkipPrevious) && Continue(index, forward, &status)) return status;
  status = CheckIndex(index);
  if (status != kZdbOk) return status;
  if (mode < kZdbSkipNext || mode > kZdbSkipLast) return kZdbBadArgument;

  RunRequest request;
  request.index = index;
  // A skip starts at an end of the index for First and Last, and for Next from before the first
  // record or Previous from after the last.
  if (mode == kZdbSkipFirst || mode == kZdbSkipLast ||
      (mode == kZdbSkipNext && view_->place() == TableView::Place::kBeforeFirst) ||
      (mode == kZdbSkipPrevious && view_->place() == TableView::Place::kAfterLast)) {
    request.start = forward ? RunStart::kFirst : RunStart::kLast;
  } else {
    StopRun();
    // Example: a SkipNext while after the last record ends here with kZdbEndOfTable, and the place
    // does not change.
    if (view_->place() != TableView::Place::kOnRecord) return kZdbEndOfTable;  // already past that end
    request.start = forward ? RunStart::kAfter : RunStart::kBefore;
    const int key_field = view_->table().KeyFieldOf(index);
    // Otherwise the run starts just past the current record; the key is passed only when the index
    // has a key field in this table, and the position is always passed.
    if (key_field >= 0) request.key = &view_->key(static_cast<DWORD>(key_field));
    request.position = view_->position();
  }
  status = Fetch(request, kZdbEndOfTable);
  // After a skip that found nothing, the cursor sits past the end it ran into, so a skip back the
  // other way starts from that end.
  if (status == kZdbEndOfTable) {
    if (forward) {
      view_->MoveAfterLast();
    } else {
      view_->MoveBeforeFirst();
    }
  }
  return status;
}

WORD Cursor::Find(DWORD index, const void* key, int mode, DWORD length) {
  WORD status = CheckIndex(index);
  if (status != kZdbOk) return status;
  if (index == 0) return kZdbBadIndex;
  if (mode != kZdbFindEqual || !key) return kZdbBadArgument;
  StoredValue sought;
  // KeyFromCaller turns the caller's `length` bytes into a value of the key field's type; a key it
  // rejects stops the Find before the backend is asked.
  status = view_->KeyFromCaller(static_cast<DWORD>(view_->table().KeyFieldOf(index)), key, length, &sought);
  if (status != kZdbOk) return status;
  RunRequest request;
  request.index = index;
  request.start = RunStart::kFrom;
  request.key = &sought;
  // When nothing matches, the cursor stays where it was.
  return Fetch(request, kZdbKeyNotFound);
}

WORD Cursor::Read() {
  if (!store()) return kZdbInvalidHandle;
  if (!view_) return kZdbNoTable;
  if (view_->place() != TableView::Place::kOnRecord) return kZdbNoCurrentRecord;
  const std::uint64_t stamp = store_->ChangeStamp();
  // A stamp of 0 never counts as unchanged, so outside a transaction a Read always asks the
  // backend again.
  if (stamp != 0 && stamp == view_->saved_stamp) {
    // Nothing can have changed since the record was read: inside a transaction only this store
    // writes, and it has not.
    view_->RestoreSaved();
    return kZdbOk;
  }
  RunRequest request;
  request.start = RunStart::kAt;
  request.position = view_->position();
  request.single = true;
  // A row missing at the stored position means another write has removed it.
  return Fetch(request, kZdbRecordDeleted);
}

WORD Cursor::Add() {
  WORD status = CheckWritable();
  if (status != kZdbOk) return status;
  std::int64_t position = 0;
  // The record and its identifier counter change together or not at all (the backend sees to it).
  status = store_->Write([&] { return store_->backend()->Insert(*view_, &position); });
  // Taken after the write, so the stamp stored with the record already includes this insert.
  if (status == kZdbOk) view_->TakeBuffersAsRecord(position, store_->ChangeStamp());
  return status;
}

WORD Cursor::Update() {
  WORD status = CheckWritable();
  if (status != kZdbOk) return status;
  if (view_->place() != TableView::Place::kOnRecord) return kZdbNoCurrentRecord;
  const std::int64_t position = view_->position();
  // Most rewrites change no key: the backend may then leave the key columns and their indexes alone.
  const bool keys_unchanged = view_->KeysStoredUnder(store_->ChangeStamp());
  status = store_->Write([&] { return store_->backend()->Update(*view_, position, keys_unchanged); });
  // The place follows the record's new keys.
  if (status == kZdbOk) view_->TakeBuffersAsRecord(position, store_->ChangeStamp());
  return status;
}

WORD Cursor::Delete() {
  WORD status = CheckWritable();
  if (status != kZdbOk) return status;
  if (view_->place() != TableView::Place::kOnRecord) return kZdbNoCurrentRecord;
  // A run that handed out this record last may go on past it once it is deleted (see RowRun),
  // when this delete is the only write since.
  const bool run_goes_on = continuation_.open && continuation_.view == view_ &&
                           continuation_.position == view_->position() &&
                           continuation_.stamp == store_->ChangeStamp();
  status = store_->Write([&] { return store_->backend()->Delete(view_->table(), view_->position()); });
  if (status != kZdbOk) return status;
  // The cursor keeps the deleted record's position and keys, so skips go on from there.
  view_->ForgetStoredRecord();
  // Moving the continuation's stamp to the one after this delete is what lets Continue step past
  // the deleted record.
  if (run_goes_on) continuation_.stamp = store_->ChangeStamp();
  return kZdbOk;
}

DWORD Cursor::Position() const {
  // 0 stands for "no current record", which is why SetPosition rejects it.
  if (!store() || !view_ || view_->place() != TableView::Place::kOnRecord) return 0;
  // The position is cut to 32 bits for the caller.
  return static_cast<DWORD>(view_->position());
}

WORD Cursor::SetPosition(DWORD position) {
  if (!store()) return kZdbInvalidHandle;
  if (!view_) return kZdbNoTable;
  if (position == 0) return kZdbKeyNotFound;
  RunRequest request;
  request.start = RunStart::kAt;
  request.position = position;
  request.single = true;
  return Fetch(request, kZdbKeyNotFound);
}

DWORD Cursor::TakeUniqueId() {
  if (!store() || !view_) return kZdbNoUniqueId;
  return store_->TakeUniqueId(view_->table());
}

DWORD Cursor::CountRecords() {
  if (!store() || !view_) return 0;
  std::int64_t records = 0;
  if (store_->backend()->Count(view_->table(), &records) != kZdbOk) return 0;
  // A failed count reads as 0, and a count above 32 bits reads as 0xFFFFFFFF.
  return records > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(records);
}

}  // namespace engine
