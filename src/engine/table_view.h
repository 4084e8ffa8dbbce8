// TableView: a cursor's view of one table — the field descriptors and value buffers it hands out,
// a saved copy of the record it last read, and its place in the table. How a stored value lands in
// a field buffer and how a buffer is stored are decided here, once for every backend.
#ifndef TAVOBJ_ENGINE_TABLE_VIEW_H_
#define TAVOBJ_ENGINE_TABLE_VIEW_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backend.h"
#include "engine/catalogue.h"
#include "engine/value.h"
#include "tavobj/engine/schema_types.h"

namespace engine {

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
  const StoredValue& key(DWORD field) const { return keys_[static_cast<size_t>(layout_[field].key_slot)]; }
  void MoveBeforeFirst() { place_ = Place::kBeforeFirst; }
  void MoveAfterLast() { place_ = Place::kAfterLast; }

  // Takes a backend's row, read under `stamp` (see Store::ChangeStamp), as the current record: the
  // buffers, the saved copy, the keys and the position. Text is cut to size - 1 characters, so that
  // the last byte stays the terminator.
  void LoadRow(const Row& row, std::uint64_t stamp);
  // Takes the buffers, just written at `position`, as the current record, with `stamp` the store's
  // stamp after the write: the keys come from the buffers as they were stored; the saved copy is
  // dropped, so the next read asks the table.
  void TakeBuffersAsRecord(std::int64_t position, std::uint64_t stamp);
  // The current record is no longer known as it is stored (it was deleted).
  void ForgetStoredRecord() { saved_stamp = keys_stamp_ = 0; }
  // Copies the saved copy of the current record into the buffers again.
  void RestoreSaved();
  // Zeroes every buffer and sets each data length to its buffer size.
  void ClearBuffers();
  // The value that the buffer of `field` holds, as it is stored: integer and boolean fields as
  // integers, floats as reals, text up to its terminator (at most size - 1 characters), a type-4
  // block as its data length, other blocks whole. Points into the buffers.
  ValueView FieldValue(DWORD field) const;
  // A caller's key bytes, laid out as `field`'s buffer, as the value to seek. kZdbOk, or
  // kZdbBadArgument when `length` is too short for the field's type. Text is the key up to its
  // terminator, or all `length` bytes when it has none.
  WORD KeyFromCaller(DWORD field, const void* key, DWORD length, StoredValue* value) const;
  // The value of an integer field in the buffers.
  DWORD IntegerInBuffer(DWORD field) const;
  // True when the table has an identifier field and the buffers hold the identifier of the current
  // record (as it was read or last written).
  bool KeepsId() const;
  // True when the stored record still has the key values that the key fields' buffers hold: the
  // keys were known as stored under `stamp`, a non-zero stamp that is the store's now, and no key
  // buffer differs from them. A rewrite may then leave the key columns and their indexes alone.
  bool KeysStoredUnder(std::uint64_t stamp) const;

  // What the saved copy was read under (see Store::ChangeStamp); 0 when there is none.
  std::uint64_t saved_stamp = 0;

 private:
  // Where a field's buffer lies and how a stored value lands in it.
  struct FieldLayout {
    size_t offset = 0;  // in buffers_ and saved_
    DWORD size = 0;
    BYTE type = 0;
    ValueKind kind = ValueKind::kNull;  // the kind of value the field's type reads
    int key_slot = -1;                  // its place in keys_, or -1
  };

  const TableDef* table_;
  std::vector<tagSCHMFLDINFO> fields_;
  std::vector<FieldLayout> layout_;
  size_t total_size_ = 0;
  std::unique_ptr<BYTE[]> buffers_;
  std::unique_ptr<BYTE[]> saved_;
  std::vector<DWORD> saved_lengths_;
  std::vector<ValueView> row_values_;  // LoadRow's reading of a row, kept to spare an allocation per row
  Place place_ = Place::kBeforeFirst;
  std::int64_t position_ = 0;
  std::vector<StoredValue> keys_;  // one per table_->key_fields entry
  std::uint64_t keys_stamp_ = 0;   // what keys_ were known as stored under; 0 when not known
};

}  // namespace engine

#endif  // TAVOBJ_ENGINE_TABLE_VIEW_H_
