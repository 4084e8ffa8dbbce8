// TableView: a cursor's view of one table — the field descriptors and value buffers it hands out,
// a saved copy of the record it last read, and its place in the table.
#ifndef TAVOBJ_ENGINE_TABLE_VIEW_H_
#define TAVOBJ_ENGINE_TABLE_VIEW_H_

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/value.h"
#include "tavobj/engine/schema_types.h"

namespace engine {

// One SQL value kept exactly as it was read (storage class included), so that a cursor steps from
// the stored key even when the field's buffer could not hold all of it.
struct KeyValue {
  int type = SQLITE_NULL;
  std::int64_t integer = 0;
  double real = 0;
  std::string bytes;

  void Read(sqlite3_stmt* row, int column);
  int Bind(sqlite3_stmt* statement, int parameter) const;
};

class TableView {
 public:
  enum class Place { kBeforeFirst, kOnRecord, kAfterLast };

  // `table` must outlive the view (the catalogue keeps every TableDef for the store's lifetime).
  explicit TableView(const TableDef* table);
  TableView(const TableView&) = delete;
  TableView& operator=(const TableView&) = delete;

  const TableDef& table() const { return *table_; }
  tagSCHMFLDINFO* field(DWORD number) { return &fields_[number]; }

  Place place() const { return place_; }
  std::int64_t position() const { return position_; }
  // The stored key of the current record in the given key field.
  const KeyValue& key(DWORD field) const { return keys_[static_cast<size_t>(table_->KeySlotOf(field))]; }
  void MoveBeforeFirst() { place_ = Place::kBeforeFirst; }
  void MoveAfterLast() { place_ = Place::kAfterLast; }

  // Takes a result row (pos, f0, f1, ...) as the current record: the buffers, the saved copy, the
  // keys and the position.
  void LoadRow(sqlite3_stmt* row);
  // Takes the buffers, just written at `position`, as the current record: the keys come from the
  // buffers as they were bound; the saved copy is dropped, so the next read asks the table.
  void TakeBuffersAsRecord(std::int64_t position);
  // Copies the saved copy of the current record into the buffers again.
  void RestoreSaved();
  // Zeroes every buffer and sets each data length to its buffer size.
  void ClearBuffers();
  // Binds the buffers as parameters 1..n, in field order.
  void BindFields(sqlite3_stmt* statement) const;
  // Binds a caller's key bytes, laid out as `field`'s buffer, as parameter 1. kZdbOk, or
  // kZdbBadArgument when `length` is too short for the field's type.
  WORD BindKey(sqlite3_stmt* statement, DWORD field, const void* key, DWORD length) const;
  // The value of an integer field in the buffers.
  DWORD IntegerInBuffer(DWORD field) const;
  // The value that the buffer of `field` holds, as it is stored: integer and boolean fields as
  // integers, floats as reals, text up to its terminator (at most size - 1 characters), a type-4
  // block as its data length, other blocks whole. Points into the buffers.
  ValueView FieldValue(DWORD field) const;

  // What the saved copy was read under (see Store::ChangeStamp); 0 when there is none.
  std::uint64_t saved_stamp = 0;

 private:
  const TableDef* table_;
  std::vector<tagSCHMFLDINFO> fields_;
  std::vector<size_t> offsets_;
  size_t total_size_ = 0;
  std::unique_ptr<BYTE[]> buffers_;
  std::unique_ptr<BYTE[]> saved_;
  std::vector<DWORD> saved_lengths_;
  Place place_ = Place::kBeforeFirst;
  std::int64_t position_ = 0;
  std::vector<KeyValue> keys_;  // one per table_->key_fields entry
};

}  // namespace engine

#endif  // TAVOBJ_ENGINE_TABLE_VIEW_H_
