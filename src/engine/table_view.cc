#include "engine/table_view.h"

#include <algorithm>
#include <cstring>

#include "tavobj/engine/status.h"

namespace engine {

namespace {

// Buffers start on 8-byte boundaries, so that a caller may read an integer field in place.
constexpr size_t kBufferAlignment = 8;

bool IsText(BYTE type) { return type == kZdbTypeText0 || type == kZdbTypeText; }

// The kind of value that a field of `type` reads as (see Row::Field).
ValueKind KindOf(BYTE type) {
  switch (type) {
    case kZdbTypeLong:
    case kZdbTypeShort:
    case kZdbTypeBool:
      return ValueKind::kInteger;
    case kZdbTypeFloat:
      return ValueKind::kReal;
    default:
      return IsText(type) ? ValueKind::kText : ValueKind::kBytes;
  }
}

// Puts a stored value into a field buffer of `size` bytes; the bytes it does not take are zero. The
// catalogue sees to it that a number's buffer is exactly its size and that no buffer is empty.
void ReadValue(const ValueView& value, BYTE type, DWORD size, BYTE* buffer, DWORD* data_length) {
  *data_length = size;
  switch (type) {
    case kZdbTypeLong: {
      auto number = static_cast<std::uint32_t>(value.integer);
      std::memcpy(buffer, &number, sizeof number);
      return;
    }
    case kZdbTypeShort: {
      auto number = static_cast<std::uint16_t>(value.integer);
      std::memcpy(buffer, &number, sizeof number);
      return;
    }
    case kZdbTypeBool:
      buffer[0] = static_cast<BYTE>(value.integer);
      return;
    case kZdbTypeFloat: {
      auto number = static_cast<float>(value.real);
      std::memcpy(buffer, &number, sizeof number);
      return;
    }
    default:
      break;
  }
  size_t used = 0;
  if (value.data) {
    used = std::min<size_t>(value.size, IsText(type) ? size - 1 : size);  // text keeps its terminator
    std::memcpy(buffer, value.data, used);
  }
  if (type == kZdbTypeVarBytes) *data_length = static_cast<DWORD>(used);
  std::memset(buffer + used, 0, size - used);
}

}  // namespace

TableView::TableView(const TableDef* table) : table_(table) {
  const size_t count = table->fields.size();
  fields_.resize(count);
  layout_.resize(count);
  saved_lengths_.resize(count);
  row_values_.resize(count);
  keys_.resize(table->key_fields.size());
  for (size_t field = 0; field < count; ++field) {
    const FieldDef& def = table->fields[field];
    FieldLayout& layout = layout_[field];
    layout.offset = total_size_;
    layout.size = def.size;
    layout.type = def.type;
    layout.kind = KindOf(def.type);
    layout.key_slot = table->KeySlotOf(static_cast<DWORD>(field));
    total_size_ += (def.size + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
  }
  buffers_ = std::make_unique<BYTE[]>(total_size_);
  saved_ = std::make_unique<BYTE[]>(total_size_);
  for (size_t field = 0; field < count; ++field) {
    const FieldDef& def = table->fields[field];
    tagSCHMFLDINFO& info = fields_[field];
    std::memset(&info, 0, sizeof info);
    info.dwIndex = def.index;
    info.dwBufSize = def.size;
    info.dwDataLen = def.size;
    info.lpBuffer = buffers_.get() + layout_[field].offset;
    info.bType = def.type;
    info.bFlags = def.flags;
    saved_lengths_[field] = def.size;
  }
}

void TableView::LoadRow(const Row& row, std::uint64_t stamp) {
  position_ = row.Position();
  place_ = Place::kOnRecord;
  saved_stamp = keys_stamp_ = stamp;
  // Each field as stored: this engine stores every field as the kind its type reads, so that a
  // field is asked again, read as its type, only in a store written otherwise.
  ValueView* values = row_values_.data();
  row.StoredFields(values);
  const size_t count = layout_.size();
  for (size_t field = 0; field < count; ++field) {
    const FieldLayout& layout = layout_[field];
    if (layout.key_slot >= 0) keys_[static_cast<size_t>(layout.key_slot)].Assign(values[field]);
    if (values[field].kind != layout.kind) values[field] = row.Field(static_cast<DWORD>(field), layout.type);
    DWORD& data_length = fields_[field].dwDataLen;
    ReadValue(values[field], layout.type, layout.size, buffers_.get() + layout.offset, &data_length);
    saved_lengths_[field] = data_length;
  }
  std::memcpy(saved_.get(), buffers_.get(), total_size_);
}

void TableView::TakeBuffersAsRecord(std::int64_t position, std::uint64_t stamp) {
  position_ = position;
  place_ = Place::kOnRecord;
  saved_stamp = 0;
  keys_stamp_ = stamp;
  for (size_t slot = 0; slot < keys_.size(); ++slot) keys_[slot].Assign(FieldValue(table_->key_fields[slot]));
}

void TableView::RestoreSaved() {
  std::memcpy(buffers_.get(), saved_.get(), total_size_);
  const size_t count = fields_.size();
  for (size_t field = 0; field < count; ++field) fields_[field].dwDataLen = saved_lengths_[field];
}

void TableView::ClearBuffers() {
  std::memset(buffers_.get(), 0, total_size_);
  for (auto& info : fields_) info.dwDataLen = info.dwBufSize;
}

bool TableView::KeepsId() const {
  if (table_->id_field < 0 || place_ != Place::kOnRecord) return false;
  const DWORD field = static_cast<DWORD>(table_->id_field);
  const StoredValue& stored = key(field);
  return stored.kind == ValueKind::kInteger && stored.integer == static_cast<std::int64_t>(IntegerInBuffer(field));
}

bool TableView::KeysStoredUnder(std::uint64_t stamp) const {
  if (stamp == 0 || stamp != keys_stamp_ || place_ != Place::kOnRecord) return false;
  for (size_t slot = 0; slot < keys_.size(); ++slot) {
    if (!keys_[slot].Equals(FieldValue(table_->key_fields[slot]))) return false;
  }
  return true;
}

ValueView TableView::FieldValue(DWORD field) const {
  const tagSCHMFLDINFO& info = fields_[field];
  const BYTE* buffer = buffers_.get() + layout_[field].offset;
  ValueView value;
  switch (info.bType) {
    case kZdbTypeLong:
    case kZdbTypeShort:
    case kZdbTypeBool:
      value.kind = ValueKind::kInteger;
      value.integer = IntegerInBuffer(field);
      return value;
    case kZdbTypeFloat: {
      float number;
      std::memcpy(&number, buffer, sizeof number);
      value.kind = ValueKind::kReal;
      value.real = number;
      return value;
    }
    default:
      break;
  }
  value.data = reinterpret_cast<const char*>(buffer);
  if (IsText(info.bType)) {
    value.kind = ValueKind::kText;
    value.size = strnlen(value.data, info.dwBufSize - 1);  // the last byte is the terminator
  } else {
    value.kind = ValueKind::kBytes;
    value.size = info.bType == kZdbTypeVarBytes ? std::min(info.dwDataLen, info.dwBufSize) : info.dwBufSize;
  }
  return value;
}

WORD TableView::KeyFromCaller(DWORD field, const void* key, DWORD length, StoredValue* value) const {
  const FieldDef& def = table_->fields[field];
  if (!key) return kZdbBadArgument;
  const char* bytes = static_cast<const char*>(key);
  ValueView view;
  switch (def.type) {
    case kZdbTypeLong: {
      if (length < 4) return kZdbBadArgument;
      std::uint32_t number;
      std::memcpy(&number, bytes, sizeof number);
      view.kind = ValueKind::kInteger;
      view.integer = number;
      break;
    }
    case kZdbTypeShort: {
      if (length < 2) return kZdbBadArgument;
      std::uint16_t number;
      std::memcpy(&number, bytes, sizeof number);
      view.kind = ValueKind::kInteger;
      view.integer = number;
      break;
    }
    case kZdbTypeText0:
    case kZdbTypeText:
      view.kind = ValueKind::kText;
      view.data = bytes;
      view.size = strnlen(bytes, length);
      break;
    default:
      if (length < def.size) return kZdbBadArgument;
      view.kind = ValueKind::kBytes;
      view.data = bytes;
      view.size = def.size;
      break;
  }
  value->Assign(view);
  return kZdbOk;
}

DWORD TableView::IntegerInBuffer(DWORD field) const {
  const BYTE* buffer = buffers_.get() + layout_[field].offset;
  switch (table_->fields[field].type) {
    case kZdbTypeShort: {
      std::uint16_t value;
      std::memcpy(&value, buffer, sizeof value);
      return value;
    }
    case kZdbTypeBool:
      return buffer[0];
    default: {
      std::uint32_t value;
      std::memcpy(&value, buffer, sizeof value);
      return value;
    }
  }
}

}  // namespace engine
