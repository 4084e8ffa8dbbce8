// Cursor: the engine's side of a ZELDB handle — a current table, a place in it and the field
// buffers of a TableView — over a Store that it shares with the other cursors of the store.
#ifndef TAVOBJ_ENGINE_CURSOR_H_
#define TAVOBJ_ENGINE_CURSOR_H_

#include <cstdint>
#include <map>
#include <memory>

#include "engine/store.h"
#include "engine/table_view.h"
#include "tavobj/engine/zeldb.h"

namespace engine {

class Cursor : public ZELDB {
 public:
  // `owns_store`: this is the handle that ZDBInit returned, which ZDBDone closes.
  Cursor(std::shared_ptr<Store> store, bool owns_store);
  ~Cursor();

  Store* store() const { return store_->is_open() ? store_.get() : nullptr; }
  bool owns_store() const { return owns_store_; }
  // The store itself, open or not (ZDBDone closes it through the owning handle).
  Store* raw_store() const { return store_.get(); }
  const std::shared_ptr<Store>& shared_store() const { return store_; }

  WORD SetCurrentTable(const char* name_or_number);
  WORD GetFieldInfo(DWORD field, tagSCHMFLDREC* record);
  WORD Skip(DWORD index, int mode);
  WORD Find(DWORD index, const void* key, int mode, DWORD length);
  WORD Read();
  WORD Add();
  WORD Update();
  WORD Delete();
  DWORD Position() const;
  WORD SetPosition(DWORD position);
  DWORD TakeUniqueId();
  DWORD CountRecords();

 private:
  // Inside a transaction a move keeps its run of rows open, and the next skip in the same
  // direction takes the run's next row instead of asking the backend from scratch (a SQLite
  // statement steps one b-tree entry, a server sends rows a batch at a time). The run goes on only
  // while nothing can have changed: same table, index, direction and place, and the same
  // Store::ChangeStamp, or one that only the delete of the record the run handed out last moved.
  struct Continuation {
    bool open = false;
    DWORD index = 0;
    bool forward = true;
    std::uint64_t stamp = 0;
    std::int64_t position = 0;
    const TableView* view = nullptr;
  };

  // Starts the run for `request` and takes its first row as the current record. kZdbOk,
  // `missing` when there is no row (the cursor's place is then unchanged), or the failure's status.
  WORD Fetch(RunRequest request, WORD missing);
  // Takes the run's next row when it may go on; false when it may not.
  bool Continue(DWORD index, bool forward, WORD* status);
  void StopRun();
  // Checks that the store is open, a table is current and `index` belongs to it.
  WORD CheckIndex(DWORD index) const;
  WORD CheckWritable() const;

  std::shared_ptr<Store> store_;
  bool owns_store_;
  std::map<DWORD, std::unique_ptr<TableView>> views_;  // by table number; kept until the cursor dies
  TableView* view_ = nullptr;                          // the current table's view
  RowRun* run_ = nullptr;                              // owned by the store; made on first use
  Continuation continuation_;
};

}  // namespace engine

#endif  // TAVOBJ_ENGINE_CURSOR_H_
