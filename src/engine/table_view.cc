#include "engine/table_view.h"

#include <algorithm>
#include <cstring>

#include "tavobj/engine/status.h"

namespace engine {

namespace {

// Buffers start on 8-byte boundaries, so that a caller may read an integer field in place.
constexpr size_t kBufferAlignment = 8;

bool IsText(BYTE type) { return type == kZdbTypeText0 || type == kZdbTypeText; }

// Copies one column of a result row into a field buffer of `size` bytes.
void ReadColumn(sqlite3_stmt* row, int column, BYTE type, DWORD size, BYTE* buffer, DWORD* data_length) {
  std::memset(buffer, 0, size);
  *data_length = size;
  switch (type) {
    case kZdbTypeLong: {
      auto value = static_cast<std::uint32_t>(sqlite3_column_int64(row, column));
      std::memcpy(buffer, &value, sizeof value);
      return;
    }
    case kZdbTypeShort: {
      auto value = static_cast<std::uint16_t>(sqlite3_column_int64(row, column));
      std::memcpy(buffer, &value, sizeof value);
      return;
    }
    case kZdbTypeBool:
      buffer[0] = static_cast<BYTE>(sqlite3_column_int64(row, column));
      return;
    case kZdbTypeFloat: {
      auto value = static_cast<float>(sqlite3_column_double(row, column));
      std::memcpy(buffer, &value, sizeof value);
      return;
    }
    default:
      break;
  }
  if (IsText(type)) {
    const unsigned char* text = sqlite3_column_text(row, column);
    size_t length = static_cast<size_t>(sqlite3_column_bytes(row, column));
    if (text) std::memcpy(buffer, text, std::min<size_t>(length, size - 1));  // keeps the terminator
    return;
  }
  const void* bytes = sqlite3_column_blob(row, column);
  size_t length = std::min<size_t>(static_cast<size_t>(sqlite3_column_bytes(row, column)), size);
  if (bytes) std::memcpy(buffer, bytes, length);
  if (type == kZdbTypeVarBytes) *data_length = static_cast<DWORD>(bytes ? length : 0);
}

// Binds a value laid out as a field buffer. `length` is the bytes in use for type 4. Text and bytes
// are bound in place (`copy` false) or copied by SQLite (`copy` true).
void BindValue(sqlite3_stmt* statement, int parameter, BYTE type, DWORD size, const BYTE* buffer, DWORD length,
               bool copy) {
  switch (type) {
    case kZdbTypeLong: {
      std::uint32_t value;
      std::memcpy(&value, buffer, sizeof value);
      sqlite3_bind_int64(statement, parameter, value);
      return;
    }
    case kZdbTypeShort: {
      std::uint16_t value;
      std::memcpy(&value, buffer, sizeof value);
      sqlite3_bind_int64(statement, parameter, value);
      return;
    }
    case kZdbTypeBool:
      sqlite3_bind_int64(statement, parameter, buffer[0]);
      return;
    case kZdbTypeFloat: {
      float value;
      std::memcpy(&value, buffer, sizeof value);
      sqlite3_bind_double(statement, parameter, value);
      return;
    }
    default:
      break;
  }
  if (IsText(type)) {
    // At most size - 1 characters: the last byte of a text buffer is its terminator.
    size_t text_length = strnlen(reinterpret_cast<const char*>(buffer), size - 1);
    sqlite3_bind_text(statement, parameter, reinterpret_cast<const char*>(buffer), static_cast<int>(text_length),
                      copy ? SQLITE_TRANSIENT : SQLITE_STATIC);
    return;
  }
  DWORD bytes = type == kZdbTypeVarBytes ? std::min(length, size) : size;
  sqlite3_bind_blob(statement, parameter, buffer, static_cast<int>(bytes), copy ? SQLITE_TRANSIENT : SQLITE_STATIC);
}

// The key value that BindValue binds for a buffer, as SQLite stores it.
void KeyFromBuffer(const tagSCHMFLDINFO& info, KeyValue* key) {
  const BYTE* buffer = info.lpBuffer;
  switch (info.bType) {
    case kZdbTypeLong: {
      std::uint32_t value;
      std::memcpy(&value, buffer, sizeof value);
      key->type = SQLITE_INTEGER;
      key->integer = value;
      return;
    }
    case kZdbTypeShort: {
      std::uint16_t value;
      std::memcpy(&value, buffer, sizeof value);
      key->type = SQLITE_INTEGER;
      key->integer = value;
      return;
    }
    case kZdbTypeText0:
    case kZdbTypeText:
      key->type = SQLITE_TEXT;
      key->bytes.assign(reinterpret_cast<const char*>(buffer), strnlen(reinterpret_cast<const char*>(buffer), info.dwBufSize - 1));
      return;
    default:
      key->type = SQLITE_BLOB;
      key->bytes.assign(reinterpret_cast<const char*>(buffer), info.dwBufSize);
      return;
  }
}

}  // namespace

void KeyValue::Read(sqlite3_stmt* row, int column) {
  type = sqlite3_column_type(row, column);
  switch (type) {
    case SQLITE_INTEGER:
      integer = sqlite3_column_int64(row, column);
      break;
    case SQLITE_FLOAT:
      real = sqlite3_column_double(row, column);
      break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const void* data = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(row, column))
                                             : sqlite3_column_blob(row, column);
      int length = sqlite3_column_bytes(row, column);
      bytes.assign(data ? static_cast<const char*>(data) : "", data ? static_cast<size_t>(length) : 0);
      break;
    }
    default:
      break;
  }
}

int KeyValue::Bind(sqlite3_stmt* statement, int parameter) const {
  switch (type) {
    case SQLITE_INTEGER:
      return sqlite3_bind_int64(statement, parameter, integer);
    case SQLITE_FLOAT:
      return sqlite3_bind_double(statement, parameter, real);
    // Copied: the cursor overwrites its keys while the statement still stands on the new row.
    case SQLITE_TEXT:
      return sqlite3_bind_text(statement, parameter, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    case SQLITE_BLOB:
      return sqlite3_bind_blob(statement, parameter, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    default:
      return sqlite3_bind_null(statement, parameter);
  }
}

TableView::TableView(const TableDef* table) : table_(table) {
  const size_t count = table->fields.size();
  fields_.resize(count);
  offsets_.resize(count);
  saved_lengths_.resize(count);
  keys_.resize(table->key_fields.size());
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

void TableView::LoadRow(sqlite3_stmt* row) {
  position_ = sqlite3_column_int64(row, 0);
  place_ = Place::kOnRecord;
  for (size_t field = 0; field < fields_.size(); ++field) {
    const FieldDef& def = table_->fields[field];
    ReadColumn(row, static_cast<int>(field) + 1, def.type, def.size, saved_.get() + offsets_[field],
               &saved_lengths_[field]);
  }
  for (size_t slot = 0; slot < keys_.size(); ++slot) {
    keys_[slot].Read(row, static_cast<int>(table_->key_fields[slot]) + 1);
  }
  RestoreSaved();
}

void TableView::TakeBuffersAsRecord(std::int64_t position) {
  position_ = position;
  place_ = Place::kOnRecord;
  saved_stamp = 0;
  for (size_t slot = 0; slot < keys_.size(); ++slot) KeyFromBuffer(fields_[table_->key_fields[slot]], &keys_[slot]);
}

void TableView::RestoreSaved() {
  std::memcpy(buffers_.get(), saved_.get(), total_size_);
  for (size_t field = 0; field < fields_.size(); ++field) fields_[field].dwDataLen = saved_lengths_[field];
}

void TableView::ClearBuffers() {
  std::memset(buffers_.get(), 0, total_size_);
  for (auto& info : fields_) info.dwDataLen = info.dwBufSize;
}

void TableView::BindFields(sqlite3_stmt* statement) const {
  for (size_t field = 0; field < fields_.size(); ++field) {
    const tagSCHMFLDINFO& info = fields_[field];
    BindValue(statement, static_cast<int>(field) + 1, info.bType, info.dwBufSize, buffers_.get() + offsets_[field],
              info.dwDataLen, false);
  }
}

WORD TableView::BindKey(sqlite3_stmt* statement, DWORD field, const void* key, DWORD length) const {
  const FieldDef& def = table_->fields[field];
  if (!key) return kZdbBadArgument;
  if (IsText(def.type)) {
    // The key is text up to its terminator, or the whole length when it has none.
    size_t text_length = strnlen(static_cast<const char*>(key), length);
    sqlite3_bind_text(statement, 1, static_cast<const char*>(key), static_cast<int>(text_length), SQLITE_TRANSIENT);
    return kZdbOk;
  }
  if (length < def.size && def.type != kZdbTypeVarBytes) return kZdbBadArgument;
  BindValue(statement, 1, def.type, def.size, static_cast<const BYTE*>(key), length, true);
  return kZdbOk;
}

DWORD TableView::IntegerInBuffer(DWORD field) const {
  const BYTE* buffer = buffers_.get() + offsets_[field];
  if (table_->fields[field].type == kZdbTypeShort) {
    std::uint16_t value;
    std::memcpy(&value, buffer, sizeof value);
    return value;
  }
  std::uint32_t value;
  std::memcpy(&value, buffer, sizeof value);
  return value;
}

}  // namespace engine

namespace engine {

ValueView TableView::FieldValue(DWORD field) const {
  const tagSCHMFLDINFO& info = fields_[field];
  const BYTE* buffer = buffers_.get() + offsets_[field];
  ValueView value;
  switch (info.bType) {
    case kZdbTypeLong: {
      std::uint32_t number;
      std::memcpy(&number, buffer, sizeof number);
      value.kind = ValueKind::kInteger;
      value.integer = number;
      return value;
    }
    case kZdbTypeShort: {
      std::uint16_t number;
      std::memcpy(&number, buffer, sizeof number);
      value.kind = ValueKind::kInteger;
      value.integer = number;
      return value;
    }
    case kZdbTypeBool:
      value.kind = ValueKind::kInteger;
      value.integer = buffer[0];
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

}  // namespace engine
