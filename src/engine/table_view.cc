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

// Puts a stored value into a field buffer of `size` bytes.
void ReadValue(const ValueView& value, BYTE type, DWORD size, BYTE* buffer, DWORD* data_length) {
  std::memset(buffer, 0, size);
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
  if (!value.data) {
    if (type == kZdbTypeVarBytes) *data_length = 0;
    return;
  }
  if (IsText(type)) {
    std::memcpy(buffer, value.data, std::min<size_t>(value.size, size - 1));  // keeps the terminator
    return;
  }
  const size_t length = std::min<size_t>(value.size, size);
  std::memcpy(buffer, value.data, length);
  if (type == kZdbTypeVarBytes) *data_length = static_cast<DWORD>(length);
}

}  // namespace

TableView::TableView(const TableDef* table) : table_(table) {
  const size_t count = table->fields.size();
  fields_.resize(count);
  offsets_.resize(count);
  saved_lengths_.resize(count);
  keys_.resize(table->key_fields.size());
  key_slots_.resize(count);
  for (size_t field = 0; field < count; ++field) key_slots_[field] = table->KeySlotOf(static_cast<DWORD>(field));
  for (size_t field = 0; field < count; ++field) {
    offsets_[field] = total_size_;
    total_size_ += (table->fields[field].size + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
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
    info.lpBuffer = buffers_.get() + offsets_[field];
    info.bType = def.type;
    info.bFlags = def.flags;
    saved_lengths_[field] = def.size;
  }
}

void TableView::LoadRow(const Row& row) {
  position_ = row.Position();
  place_ = Place::kOnRecord;
  for (size_t field = 0; field < fields_.size(); ++field) {
    const FieldDef& def = table_->fields[field];
    const int slot = key_slots_[field];
    ValueView value;
    if (slot >= 0) {
      // A key field's stored value is its field value too when it is stored as the field's kind
      // (as this engine stores it), so that the row is asked once.
      value = row.Key(static_cast<DWORD>(field));
      keys_[static_cast<size_t>(slot)].Assign(value);
      if (value.kind != KindOf(def.type)) value = row.Field(static_cast<DWORD>(field), def.type);
    } else {
      value = row.Field(static_cast<DWORD>(field), def.type);
    }
    ReadValue(value, def.type, def.size, saved_.get() + offsets_[field], &saved_lengths_[field]);
  }
  RestoreSaved();
}

void TableView::TakeBuffersAsRecord(std::int64_t position) {
  position_ = position;
  place_ = Place::kOnRecord;
  saved_stamp = 0;
  for (size_t slot = 0; slot < keys_.size(); ++slot) keys_[slot].Assign(FieldValue(table_->key_fields[slot]));
}

void TableView::RestoreSaved() {
  std::memcpy(buffers_.get(), saved_.get(), total_size_);
  for (size_t field = 0; field < fields_.size(); ++field) fields_[field].dwDataLen = saved_lengths_[field];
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

ValueView TableView::FieldValue(DWORD field) const {
  const tagSCHMFLDINFO& info = fields_[field];
  const BYTE* buffer = buffers_.get() + offsets_[field];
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
  const BYTE* buffer = buffers_.get() + offsets_[field];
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
