// Cursor: the engine's side of a ZELDB handle — a current table, a place in it and the field
// buffers of a TableView — over a Store that it shares with the other cursors of the store.
#ifndef TAVOBJ_ENGINE_CURSOR_H_
#define TAVOBJ_ENGINE_CURSOR_H_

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
  // The statement for `query` in the order of `index`, or null with *status set.
  sqlite3_stmt* Query(DWORD index, CursorQuery query, WORD* status);
  // Steps `statement` (parameters bound) and takes its row as the current record.
  // kZdbOk, `missing` when there is no row, or the failure's status.
  WORD Fetch(sqlite3_stmt* statement, WORD missing);
  // Checks that the store is open, a table is current and `index` belongs to it.
  WORD CheckIndex(DWORD index) const;
  WORD CheckWritable() const;
  WORD NoteIdInBuffers();

  std::shared_ptr<Store> store_;
  bool owns_store_;
  std::map<DWORD, std::unique_ptr<TableView>> views_;  // by table number; kept until the cursor dies
  TableView* view_ = nullptr;                          // the current table's view
};

}  // namespace engine

#endif  // TAVOBJ_ENGINE_CURSOR_H_
