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
  const StoredValue& key(DWORD field) const { return keys_[static_cast<size_t>(table_->KeySlotOf(field))]; }
  void MoveBeforeFirst() { place_ = Place::kBeforeFirst; }
  void MoveAfterLast() { place_ = Place::kAfterLast; }

  // Takes a backend's row as the current record: the buffers, the saved copy, the keys and the
  // position. Text is cut to size - 1 characters, so that the last byte stays the terminator.
  void LoadRow(const Row& row);
  // Takes the buffers, just written at `position`, as the current record: the keys come from the
  // buffers as they were stored; the saved copy is dropped, so the next read asks the table.
  void TakeBuffersAsRecord(std::int64_t position);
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
  std::vector<StoredValue> keys_;  // one per table_->key_fields entry
  std::vector<int> key_slots_;     // per field: its place in keys_, or -1
};

}  // namespace engine

#endif  // TAVOBJ_ENGINE_TABLE_VIEW_H_
