// Cursor: the engine's side of a ZELDB handle — a current table, a place in it and the field
// buffers of a TableView — over a Store that it shares with the other cursors of the store.
#ifndef TAVOBJ_ENGINE_CURSOR_H_
#define TAVOBJ_ENGINE_CURSOR_H_

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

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
  // A forward walk inside a lock steps one open statement of its own (a stream) instead of seeking
  // once per record: SQLite then moves its b-tree cursor one entry, where a new query would seek
  // from the root. The stream goes on only while nothing can have changed: same table, index and
  // place, and the same Store::ChangeStamp.
  struct Stream {
    sqlite3_stmt* statement = nullptr;  // open, positioned on the current record; null when none
    DWORD index = 0;
    std::uint64_t stamp = 0;
    std::int64_t position = 0;
    const TableView* view = nullptr;
  };

  // The statement for `query` in the order of `index`, or null with *status set: the store's
  // shared single-record statement, or with `open_ended` this cursor's own stream statement.
  sqlite3_stmt* Query(DWORD index, CursorQuery query, bool open_ended, WORD* status);
  // Steps `statement` (parameters bound) and takes its row as the current record.
  // kZdbOk, `missing` when there is no row, or the failure's status. With `stream_index` >= 0 the
  // statement stays open as the cursor's stream on that index.
  WORD Fetch(sqlite3_stmt* statement, WORD missing, std::int64_t stream_index = -1);
  // Takes the next record of the stream when it may go on; false when it may not or has ended.
  bool ContinueStream(DWORD index, WORD* status);
  void StopStream();
  // Checks that the store is open, a table is current and `index` belongs to it.
  WORD CheckIndex(DWORD index) const;
  WORD CheckWritable() const;
  WORD NoteIdInBuffers();

  std::shared_ptr<Store> store_;
  bool owns_store_;
  std::map<DWORD, std::unique_ptr<TableView>> views_;  // by table number; kept until the cursor dies
  TableView* view_ = nullptr;                          // the current table's view
  Stream stream_;
  std::map<std::tuple<DWORD, DWORD, int>, Statement> stream_statements_;  // (table, index, query)
};

}  // namespace engine

#endif  // TAVOBJ_ENGINE_CURSOR_H_
