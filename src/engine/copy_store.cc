// ZDBCopyStore: a whole store into an empty one, between any two backends.
#include "engine/copy_store.h"

#include <vector>

#include "engine/table_view.h"

namespace engine {

namespace {

// The records of `from_table` in position order, added to `to_table` of `to`.
WORD CopyRecords(Store* from, const TableDef& from_table, Store* to, const TableDef& to_table, DWORD* records) {
  TableView view(&to_table);
  RowRun* run = from->NewRun();
  RunRequest request;
  request.table = &from_table;
  request.start = RunStart::kFirst;
  WORD status = run->Start(request);
  const Row* row = nullptr;
  while (status == kZdbOk && (status = run->Next(&row)) == kZdbOk) {
    view.LoadRow(*row, 0);
    std::int64_t position = 0;
    status = to->Write([&] { return to->backend()->Insert(view, &position); });
    if (status == kZdbOk) ++*records;
  }
  from->DeleteRun(run);
  if (status != kZdbEndOfTable) return status;
  // The counter goes on where the source's was, past identifiers given out and since deleted.
  std::int64_t next = 0, to_next = 0;
  status = from->backend()->ReadIdCounter(from_table, &next);
  if (status == kZdbOk) status = to->backend()->ReadIdCounter(to_table, &to_next);
  if (status == kZdbOk && next > to_next) {
    status = to->Write([&] { return to->backend()->SetIdCounter(to_table, next); });
  }
  return status;
}

// Every table of `from` into `to`, inside `to`'s open transaction and `from`'s read lock.
WORD CopyTables(Store* from, Store* to, DWORD* records) {
  WORD status = from->LoadCatalogue();
  if (status == kZdbOk) status = to->LoadCatalogue();
  if (status != kZdbOk) return status;
  if (!to->catalogue().tables().empty()) return kZdbTableExists;
  // The first table brings the whole index catalogue, as it did in the source.
  std::vector<IndexDef> indexes;
  for (const auto& [number, index] : from->catalogue().indexes()) indexes.push_back(index);
  for (const auto& table : from->catalogue().tables()) {
    status = to->AddTableDef(*table, indexes);
    indexes.clear();
    const TableDef* copy = to->catalogue().FindTableByNumber(table->number);
    if (status == kZdbOk && !copy) status = kZdbDamaged;
    if (status == kZdbOk) status = CopyRecords(from, *table, to, *copy, records);
    if (status != kZdbOk) return status;
  }
  return kZdbOk;
}

}  // namespace

WORD CopyStore(Store* from, Store* to, DWORD* records) {
  *records = 0;
  if (to->read_only()) return kZdbReadOnly;
  WORD status = from->LockRead();
  if (status != kZdbOk) return status;
  // One transaction of the destination: a copy that fails leaves nothing of itself behind.
  status = to->BeginTransaction();
  if (status == kZdbOk) {
    status = CopyTables(from, to, records);
    WORD ended = to->EndTransaction(status == kZdbOk);
    if (status == kZdbOk) status = ended;
  }
  from->UnlockRead();
  if (status != kZdbOk) *records = 0;
  return status;
}

}  // namespace engine
