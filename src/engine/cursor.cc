#include "engine/cursor.h"

#include <cstring>

#include "tavobj/engine/status.h"

namespace engine {

Cursor::Cursor(std::shared_ptr<Store> store, bool owns_store) : store_(std::move(store)), owns_store_(owns_store) {}

Cursor::~Cursor() { StopStream(); }

void Cursor::StopStream() {
  if (!stream_.statement) return;
  sqlite3_reset(stream_.statement);
  store_->ForgetStream(stream_.statement);
  stream_.statement = nullptr;
}

bool Cursor::ContinueStream(DWORD index, WORD* status) {
  const std::uint64_t stamp = store_->ChangeStamp();
  if (!stream_.statement || stamp == 0 || stream_.stamp != stamp || stream_.view != view_ || stream_.index != index ||
      view_->place() != TableView::Place::kOnRecord || view_->position() != stream_.position) {
    return false;
  }
  int rc = sqlite3_step(stream_.statement);
  if (rc != SQLITE_ROW) {
    StopStream();  // the run has ended: the usual queries find what follows
    if (rc != SQLITE_DONE) *status = StatusFromSqlite(rc);
    return rc != SQLITE_DONE;
  }
  view_->LoadRow(stream_.statement);
  view_->saved_stamp = stamp;
  stream_.position = view_->position();
  *status = kZdbOk;
  return true;
}

WORD Cursor::SetCurrentTable(const char* name_or_number) {
  Store* store = this->store();
  if (!store) return kZdbInvalidHandle;
  const TableDef* table = store->FindTable(name_or_number);
  if (!table) return kZdbNoTable;
  std::unique_ptr<TableView>& view = views_[table->number];
  if (!view) view = std::make_unique<TableView>(table);
  StopStream();
  view_ = view.get();
  view_->MoveBeforeFirst();
  view_->ClearBuffers();
  lpszTableName = table->name.c_str();
  wDefaultIndex = table->default_index;
  dwNumFields = static_cast<DWORD>(table->fields.size());
  dwNumIndexes = static_cast<DWORD>(table->key_fields.size());
  return kZdbOk;
}

WORD Cursor::GetFieldInfo(DWORD field, tagSCHMFLDREC* record) {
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
  if (index != 0 && view_->table().KeyFieldOf(index) < 0) return kZdbBadIndex;
  return kZdbOk;
}

WORD Cursor::CheckWritable() const {
  Store* store = this->store();
  if (!store) return kZdbInvalidHandle;
  if (!view_) return kZdbNoTable;
  if (store->read_only()) return kZdbReadOnly;
  if (store->InReadOnlyTransaction()) return kZdbLockConflict;
  if (store->write_failed()) return kZdbCommitFailed;
  return kZdbOk;
}

sqlite3_stmt* Cursor::Query(DWORD index, CursorQuery query, bool open_ended, WORD* status) {
  const TableDef& table = view_->table();
  if (!open_ended) return store_->CursorStatement(table, index, query, status);
  Statement& slot = stream_statements_[std::make_tuple(table.number, index, static_cast<int>(query))];
  if (!slot.get()) {
    int key_field = index == 0 ? -1 : table.KeyFieldOf(index);
    int rc = Prepare(store_->db(), CursorQuerySql(table, key_field, query, true), &slot);
    if (rc != SQLITE_OK) {
      *status = (rc & 0xFF) == SQLITE_ERROR ? kZdbDamaged : StatusFromSqlite(rc);
      return nullptr;
    }
  }
  return slot.get();
}

WORD Cursor::Fetch(sqlite3_stmt* statement, WORD missing, std::int64_t stream_index) {
  int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    view_->LoadRow(statement);
    view_->saved_stamp = store_->ChangeStamp();
    if (stream_index >= 0) {
      stream_.statement = statement;
      stream_.index = static_cast<DWORD>(stream_index);
      stream_.stamp = view_->saved_stamp;
      stream_.position = view_->position();
      stream_.view = view_;
      store_->TrackStream(statement);
      return kZdbOk;
    }
  }
  sqlite3_reset(statement);
  if (rc == SQLITE_ROW) return kZdbOk;
  return rc == SQLITE_DONE ? missing : StatusFromSqlite(rc);
}

WORD Cursor::Skip(DWORD index, int mode) {
  WORD status = CheckIndex(index);
  if (status != kZdbOk) return status;
  const TableDef& table = view_->table();
  const int key_field = index == 0 ? -1 : table.KeyFieldOf(index);
  const bool forward = mode == kZdbSkipNext || mode == kZdbSkipFirst;
  if (mode == kZdbSkipNext && ContinueStream(index, &status)) return status;
  StopStream();
  // Inside a transaction a forward move opens a stream that the next skips can go on with.
  const bool open_ended = forward && store_->ChangeStamp() != 0;
  const std::int64_t stream_index = open_ended ? static_cast<std::int64_t>(index) : -1;
  sqlite3_stmt* statement = nullptr;

  if (mode == kZdbSkipFirst || mode == kZdbSkipLast ||
      (mode == kZdbSkipNext && view_->place() == TableView::Place::kBeforeFirst) ||
      (mode == kZdbSkipPrevious && view_->place() == TableView::Place::kAfterLast)) {
    statement = Query(index, forward ? CursorQuery::kFirst : CursorQuery::kLast, open_ended, &status);
    if (!statement) return status;
    status = Fetch(statement, kZdbEndOfTable, stream_index);
  } else if (mode == kZdbSkipNext || mode == kZdbSkipPrevious) {
    if (view_->place() != TableView::Place::kOnRecord) return kZdbEndOfTable;  // already past that end
    status = kZdbEndOfTable;
    if (key_field >= 0) {
      const KeyValue& key = view_->key(static_cast<DWORD>(key_field));
      const IndexDef* definition = store_->catalogue().FindIndex(index);
      // Records with the same key come first, in position order; a unique key has none.
      if (definition && definition->key_class != kZdbKeyUnique) {
        statement = Query(index, forward ? CursorQuery::kNextEqual : CursorQuery::kPrevEqual, open_ended, &status);
        if (!statement) return status;
        key.Bind(statement, 1);
        sqlite3_bind_int64(statement, 2, view_->position());
        status = Fetch(statement, kZdbEndOfTable, stream_index);
      }
      if (status == kZdbEndOfTable) {
        statement = Query(index, forward ? CursorQuery::kNextAfter : CursorQuery::kPrevBefore, open_ended, &status);
        if (!statement) return status;
        view_->key(static_cast<DWORD>(key_field)).Bind(statement, 1);
        status = Fetch(statement, kZdbEndOfTable, stream_index);
      }
    } else {
      statement = Query(0, forward ? CursorQuery::kNextAfter : CursorQuery::kPrevBefore, open_ended, &status);
      if (!statement) return status;
      sqlite3_bind_int64(statement, 2, view_->position());
      status = Fetch(statement, kZdbEndOfTable, stream_index);
    }
  } else {
    return kZdbBadArgument;
  }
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
  StopStream();
  // Inside a transaction the records with the key become a stream that skips go on with.
  const bool open_ended = store_->ChangeStamp() != 0;
  sqlite3_stmt* statement = Query(index, CursorQuery::kFind, open_ended, &status);
  if (!statement) return status;
  status = view_->BindKey(statement, static_cast<DWORD>(view_->table().KeyFieldOf(index)), key, length);
  if (status != kZdbOk) {
    sqlite3_clear_bindings(statement);
    return status;
  }
  // When nothing matches, the cursor stays where it was.
  return Fetch(statement, kZdbKeyNotFound, open_ended ? static_cast<std::int64_t>(index) : -1);
}

WORD Cursor::Read() {
  if (!store()) return kZdbInvalidHandle;
  if (!view_) return kZdbNoTable;
  if (view_->place() != TableView::Place::kOnRecord) return kZdbNoCurrentRecord;
  const std::uint64_t stamp = store_->ChangeStamp();
  if (stamp != 0 && stamp == view_->saved_stamp) {
    // Nothing can have changed since the record was read: under a lock only this connection
    // writes, and it has not.
    view_->RestoreSaved();
    return kZdbOk;
  }
  WORD status = kZdbOk;
  sqlite3_stmt* statement = Query(0, CursorQuery::kAt, false, &status);
  if (!statement) return status;
  sqlite3_bind_int64(statement, 2, view_->position());
  return Fetch(statement, kZdbRecordDeleted);
}

WORD Cursor::NoteIdInBuffers() {
  const TableDef& table = view_->table();
  if (table.id_field < 0) return kZdbOk;
  return store_->NoteIdWritten(table, view_->IntegerInBuffer(static_cast<DWORD>(table.id_field)));
}

WORD Cursor::Add() {
  WORD status = CheckWritable();
  if (status != kZdbOk) return status;
  sqlite3_stmt* insert = store_->TableStatement(view_->table(), TableQuery::kInsert, &status);
  if (!insert) return status;
  std::int64_t position = 0;
  auto write = [&]() -> WORD {
    StatementReset reset(insert);
    view_->BindFields(insert);
    int rc = sqlite3_step(insert);
    if (rc != SQLITE_DONE) return StatusFromSqlite(rc);
    position = sqlite3_last_insert_rowid(store_->db());
    return NoteIdInBuffers();
  };
  // The record and its identifier counter change together or not at all.
  status = store_->NoteWriteResult(view_->table().id_field >= 0 ? store_->Atomically(write) : write());
  if (status == kZdbOk) view_->TakeBuffersAsRecord(position);
  return status;
}

WORD Cursor::Update() {
  WORD status = CheckWritable();
  if (status != kZdbOk) return status;
  if (view_->place() != TableView::Place::kOnRecord) return kZdbNoCurrentRecord;
  sqlite3_stmt* update = store_->TableStatement(view_->table(), TableQuery::kUpdate, &status);
  if (!update) return status;
  const std::int64_t position = view_->position();
  auto write = [&]() -> WORD {
    StatementReset reset(update);
    view_->BindFields(update);
    sqlite3_bind_int64(update, static_cast<int>(view_->table().fields.size()) + 1, position);
    int rc = sqlite3_step(update);
    if (rc != SQLITE_DONE) return StatusFromSqlite(rc);
    if (sqlite3_changes(store_->db()) == 0) return kZdbRecordDeleted;
    return NoteIdInBuffers();
  };
  status = store_->NoteWriteResult(view_->table().id_field >= 0 ? store_->Atomically(write) : write());
  if (status == kZdbOk) view_->TakeBuffersAsRecord(position);  // the place follows the record's new keys
  return status;
}

WORD Cursor::Delete() {
  WORD status = CheckWritable();
  if (status != kZdbOk) return status;
  if (view_->place() != TableView::Place::kOnRecord) return kZdbNoCurrentRecord;
  sqlite3_stmt* remove = store_->TableStatement(view_->table(), TableQuery::kDelete, &status);
  if (!remove) return status;
  StatementReset reset(remove);
  sqlite3_bind_int64(remove, 1, view_->position());
  int rc = sqlite3_step(remove);
  if (rc != SQLITE_DONE) return store_->NoteWriteResult(StatusFromSqlite(rc));
  if (sqlite3_changes(store_->db()) == 0) return kZdbRecordDeleted;
  // The cursor keeps the deleted record's position and keys, so skips go on from there.
  view_->saved_stamp = 0;
  return kZdbOk;
}

DWORD Cursor::Position() const {
  if (!store() || !view_ || view_->place() != TableView::Place::kOnRecord) return 0;
  return static_cast<DWORD>(view_->position());
}

WORD Cursor::SetPosition(DWORD position) {
  if (!store()) return kZdbInvalidHandle;
  if (!view_) return kZdbNoTable;
  if (position == 0) return kZdbKeyNotFound;
  WORD status = kZdbOk;
  sqlite3_stmt* statement = Query(0, CursorQuery::kAt, false, &status);
  if (!statement) return status;
  sqlite3_bind_int64(statement, 2, position);
  return Fetch(statement, kZdbKeyNotFound);
}

DWORD Cursor::TakeUniqueId() {
  if (!store() || !view_) return kZdbNoUniqueId;
  return store_->TakeUniqueId(view_->table());
}

DWORD Cursor::CountRecords() {
  if (!store() || !view_) return 0;
  WORD status = kZdbOk;
  sqlite3_stmt* count = store_->TableStatement(view_->table(), TableQuery::kCount, &status);
  if (!count) return 0;
  StatementReset reset(count);
  if (sqlite3_step(count) != SQLITE_ROW) return 0;
  std::int64_t records = sqlite3_column_int64(count, 0);
  return records > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(records);
}

}  // namespace engine
