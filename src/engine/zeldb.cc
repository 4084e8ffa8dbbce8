// The engine's calls (tavobj/engine/zeldb.h): argument checks, then the Cursor or Store at work.
#include "tavobj/engine/zeldb.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine/backend_for_path.h"
#include "engine/copy_store.h"
#include "engine/cursor.h"
#include "engine/store.h"

namespace {

thread_local WORD g_init_error = kZdbOk;

engine::Cursor* AsCursor(ZELDB* handle) { return static_cast<engine::Cursor*>(handle); }

// The store behind a handle, or null when the handle is null or its store was closed.
engine::Store* StoreOf(ZELDB* handle) { return handle ? AsCursor(handle)->store() : nullptr; }

}  // namespace

ZELDB* ZDBInit(DWORD reserved, const char* path, DWORD flags, DWORD version) {
  g_init_error = kZdbBadArgument;
  if (version != kZdbInterfaceVersion || !path || !*path ||
      (flags & ~(kZdbOpenReadOnly | kZdbOpenExclusive)) != 0 ||
      flags == (kZdbOpenReadOnly | kZdbOpenExclusive)) {
    return nullptr;
  }
  WORD status = kZdbOk;
  std::unique_ptr<engine::Backend> backend = engine::BackendForPath(path, &status);
  if (!backend) {
    g_init_error = status;
    return nullptr;
  }
  auto store = std::make_shared<engine::Store>();
  status = store->Open(std::move(backend), flags);
  g_init_error = status;
  if (status != kZdbOk && status != kZdbNoTables) return nullptr;
  g_init_error = kZdbOk;
  auto* handle = new engine::Cursor(store, true);
  handle->wInitStatus = status;
  if (!store->catalogue().tables().empty()) {
    handle->SetCurrentTable(store->catalogue().tables().front()->name.c_str());
  }
  return handle;
}

WORD ZDBInitError() { return g_init_error; }

WORD ZDBDone(ZELDB* handle) {
  if (!handle) return kZdbInvalidHandle;
  engine::Cursor* cursor = AsCursor(handle);
  if (!cursor->owns_store()) return kZdbBadArgument;
  const WORD status = cursor->raw_store()->Close();
  delete cursor;
  return status;
}

WORD ZDBValidateZelDB(ZELDB* handle) {
  engine::Store* store = StoreOf(handle);
  return store ? store->Validate() : kZdbInvalidHandle;
}

WORD ZDBSetLockTimeout(ZELDB* handle, DWORD milliseconds) {
  engine::Store* store = StoreOf(handle);
  if (!store) return kZdbInvalidHandle;
  store->SetLockTimeout(milliseconds);
  return kZdbOk;
}

WORD ZDBTransactionBegin(ZELDB* handle) {
  engine::Store* store = StoreOf(handle);
  return store ? store->BeginTransaction() : kZdbInvalidHandle;
}

WORD ZDBTransactionEnd(ZELDB* handle, int commit) {
  engine::Store* store = StoreOf(handle);
  return store ? store->EndTransaction(commit != 0) : kZdbInvalidHandle;
}

WORD ZDBFileLock(ZELDB* handle) {
  engine::Store* store = StoreOf(handle);
  return store ? store->LockWrite() : kZdbInvalidHandle;
}

WORD ZDBFileUnlock(ZELDB* handle) {
  engine::Store* store = StoreOf(handle);
  return store ? store->UnlockWrite() : kZdbInvalidHandle;
}

WORD ZDBReadLock(ZELDB* handle) {
  engine::Store* store = StoreOf(handle);
  return store ? store->LockRead() : kZdbInvalidHandle;
}

WORD ZDBReadUnlock(ZELDB* handle) {
  engine::Store* store = StoreOf(handle);
  return store ? store->UnlockRead() : kZdbInvalidHandle;
}

WORD SchmAddTableEntry(ZELDB* handle, const tagSCHMTBLENTRY* entry) {
  engine::Store* store = StoreOf(handle);
  if (!store) return kZdbInvalidHandle;
  if (!entry) return kZdbBadArgument;
  return store->AddTable(*entry);
}

WORD SchmLoadStrings(DWORD reserved1, char** block, DWORD* block_size, SCHMFLDSTRS names, DWORD reserved2,
                     DWORD count) {
  if (!block || !block_size || (!names && count > 0) || count > engine::kMaxFields) return kZdbBadArgument;
  size_t size = 2;
  for (DWORD i = 0; i < count; ++i) {
    size_t length = names[i] ? strnlen(names[i], engine::kMaxNameLength + 1) : 0;
    if (length > engine::kMaxNameLength) return kZdbBadArgument;
    size += length + 1;
  }
  char* built = new char[size];
  size_t offset = 0;
  for (DWORD i = 0; i < count; ++i) {
    size_t length = names[i] ? std::strlen(names[i]) : 0;
    if (length) std::memcpy(built + offset, names[i], length);
    built[offset + length] = '\0';
    offset += length + 1;
  }
  built[offset] = built[offset + 1] = '\0';
  *block = built;
  *block_size = static_cast<DWORD>(size);
  return kZdbOk;
}

WORD SchmSetCurrentTbl(ZELDB* handle, const char* table, DWORD reserved) {
  if (!handle) return kZdbInvalidHandle;
  return AsCursor(handle)->SetCurrentTable(table);
}

WORD SchmOpenTable(ZELDB* handle, const char* table, DWORD reserved, ZELDB** cursor) {
  engine::Store* store = StoreOf(handle);
  if (!store) return kZdbInvalidHandle;
  if (!cursor) return kZdbBadArgument;
  // The new cursor shares the store (and keeps its memory alive) but never closes it.
  std::shared_ptr<engine::Store> shared = AsCursor(handle)->shared_store();
  auto opened = std::make_unique<engine::Cursor>(shared, false);
  WORD status = opened->SetCurrentTable(table);
  if (status != kZdbOk) return status;
  *cursor = opened.release();
  return kZdbOk;
}

WORD SchmGetTableNumber(ZELDB* handle, DWORD ordinal, DWORD* number) {
  engine::Store* store = StoreOf(handle);
  if (!store) return kZdbInvalidHandle;
  if (!number) return kZdbBadArgument;
  const auto& tables = store->catalogue().tables();
  if (ordinal >= tables.size()) return kZdbNoTable;
  *number = tables[ordinal]->number;
  return kZdbOk;
}

WORD SchmGetIndexInfo(ZELDB* handle, DWORD number, tagSCHMIDX* index) {
  engine::Store* store = StoreOf(handle);
  if (!store) return kZdbInvalidHandle;
  if (!index) return kZdbBadArgument;
  const engine::IndexDef* found = store->catalogue().FindIndex(number);
  if (!found) return kZdbBadIndex;
  *index = tagSCHMIDX{};
  index->wSize = kSchmIndexSize;
  index->dwNumber = found->number;
  index->dwOrdinal = found->number - 1;
  index->bKeyClass = found->key_class;
  index->bKeyType = found->key_type;
  return kZdbOk;
}

void SchmCloseTable(ZELDB* cursor) {
  if (!cursor || AsCursor(cursor)->owns_store()) return;
  delete AsCursor(cursor);
}

WORD SchmGetFieldInfo(ZELDB* cursor, DWORD field, tagSCHMFLDREC* record, DWORD size) {
  if (!record || size != kSchmFieldRecordSize) return kZdbBadArgument;
  if (!cursor) {
    std::memset(record, 0, sizeof *record);
    return kZdbInvalidHandle;
  }
  return AsCursor(cursor)->GetFieldInfo(field, record);
}

WORD ZDBRecordSkip(ZELDB* cursor, DWORD index, int mode) {
  return cursor ? AsCursor(cursor)->Skip(index, mode) : kZdbInvalidHandle;
}

WORD ZDBRecordFind(ZELDB* cursor, DWORD index, const void* key, int mode, DWORD length) {
  return cursor ? AsCursor(cursor)->Find(index, key, mode, length) : kZdbInvalidHandle;
}

WORD ZDBRecordRead(ZELDB* cursor) { return cursor ? AsCursor(cursor)->Read() : kZdbInvalidHandle; }

WORD ZDBRecordAdd(ZELDB* cursor) { return cursor ? AsCursor(cursor)->Add() : kZdbInvalidHandle; }

WORD ZDBRecordUpdate(ZELDB* cursor) { return cursor ? AsCursor(cursor)->Update() : kZdbInvalidHandle; }

WORD ZDBRecordDelete(ZELDB* cursor) { return cursor ? AsCursor(cursor)->Delete() : kZdbInvalidHandle; }

DWORD ZDBRecordGet(ZELDB* cursor) { return cursor ? AsCursor(cursor)->Position() : 0; }

WORD ZDBRecordSet(ZELDB* cursor, DWORD position) {
  return cursor ? AsCursor(cursor)->SetPosition(position) : kZdbInvalidHandle;
}

DWORD ZDBUniqueIDGet(ZELDB* cursor) { return cursor ? AsCursor(cursor)->TakeUniqueId() : kZdbNoUniqueId; }

DWORD ZDBTblRecordCount(ZELDB* cursor) { return cursor ? AsCursor(cursor)->CountRecords() : 0; }

WORD ZDBSetChangeMark(ZELDB* handle, DWORD time) {
  engine::Store* store = StoreOf(handle);
  return store ? store->SetChangeMark(time) : kZdbInvalidHandle;
}

WORD ZDBGetChangeMark(ZELDB* handle, DWORD* time) {
  engine::Store* store = StoreOf(handle);
  if (!store) return kZdbInvalidHandle;
  if (!time) return kZdbBadArgument;
  return store->GetChangeMark(time);
}

WORD ZDBCopyStore(ZELDB* source, ZELDB* destination, DWORD* records) {
  engine::Store* from = StoreOf(source);
  engine::Store* to = StoreOf(destination);
  if (!from || !to) return kZdbInvalidHandle;
  if (from == to) return kZdbBadArgument;
  DWORD copied = 0;
  WORD status = engine::CopyStore(from, to, &copied);
  if (records) *records = copied;
  return status;
}
