#include "tavobj/platform/archive.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr WORD kNullTag = 0x0000;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassIndexFlag = 0x8000;
constexpr WORD kMaxClassIndex = 0x7FFE;
constexpr WORD kMaxClassNameLength = 255;
// Objects nest within each other's Serialize; a crafted archive must not nest them deeply enough
// to exhaust the stack.
constexpr int kMaxObjectDepth = 1000;

// Counts one level of object nesting for as long as it lives; throws beyond the limit.
class NestingLevel {
 public:
  explicit NestingLevel(int* depth) : depth_(depth) {
    if (*depth_ >= kMaxObjectDepth) throw CArchiveException(CArchiveException::genericException);
    ++*depth_;
  }
  ~NestingLevel() { --*depth_; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

 private:
  int* depth_;
};

}  // namespace

// Values pass through this buffer: a call on the file every few kilobytes, not one per value.
constexpr size_t kBufferSize = 4096;

CArchive::CArchive(CFile* file, UINT mode) : file_(file), mode_(mode), buffer_(kBufferSize) {}

CArchive::~CArchive() {
  try {
    if (mode_ == store) {
      WriteBuffer();
    } else if (next_ < limit_) {
      file_->Seek(-static_cast<LONG>(limit_ - next_), CFile::current);
    }
  } catch (...) {
    // Only Flush and Close report failures.
  }
}

void CArchive::ThrowWrongMode(UINT wanted) {
  throw CArchiveException(wanted == load ? CArchiveException::writeOnly : CArchiveException::readOnly);
}

void CArchive::Flush() {
  if (mode_ == store) {
    WriteBuffer();
    file_->Flush();
    return;
  }
  if (next_ < limit_) file_->Seek(-static_cast<LONG>(limit_ - next_), CFile::current);
  next_ = limit_ = 0;
}

void CArchive::WriteBuffer() {
  if (next_ == 0) return;
  const UINT count = static_cast<UINT>(next_);
  next_ = 0;  // a failed write is not retried: its bytes are gone, as the exception says
  file_->Write(buffer_.data(), count);
}

BOOL CArchive::FillBuffer() {
  next_ = 0;
  limit_ = file_->Read(buffer_.data(), static_cast<UINT>(buffer_.size()));
  return limit_ > 0;
}

ULONG CArchive::GetBytesLeft() const {
  CheckMode(load);
  const ULONG position = file_->GetPosition(), length = file_->GetLength();
  const ULONG in_file = position < length ? length - position : 0;
  return in_file + static_cast<ULONG>(limit_ - next_);
}

UINT CArchive::Read(void* buffer, UINT count) {
  CheckMode(load);
  UINT total = 0;
  BYTE* out = static_cast<BYTE*>(buffer);
  while (total < count) {
    if (next_ == limit_ && !FillBuffer()) break;
    const UINT step = static_cast<UINT>(std::min<size_t>(count - total, limit_ - next_));
    std::memcpy(out + total, buffer_.data() + next_, step);
    next_ += step;
    total += step;
  }
  return total;
}

void CArchive::ReadExactly(void* buffer, UINT count) {
  if (Read(buffer, count) != count) throw CArchiveException(CArchiveException::endOfFile);
}

void CArchive::Write(const void* buffer, UINT count) {
  CheckMode(store);
  if (count > buffer_.size() - next_) {
    WriteBuffer();
    if (count >= buffer_.size()) {
      file_->Write(buffer, count);
      return;
    }
  }
  if (count > 0) std::memcpy(buffer_.data() + next_, buffer, count);
  next_ += count;
}

template <typename T>
void CArchive::WriteInteger(T value) {
  BYTE bytes[sizeof(T)];
  const bool fits = mode_ == store && buffer_.size() - next_ >= sizeof(T);
  BYTE* to = fits ? buffer_.data() + next_ : bytes;
  for (size_t i = 0; i < sizeof(T); ++i) to[i] = static_cast<BYTE>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
  if (fits) {
    next_ += sizeof(T);
  } else {
    Write(bytes, sizeof(T));
  }
}

template <typename T>
T CArchive::ReadInteger() {
  BYTE bytes[sizeof(T)];
  const BYTE* from = bytes;
  if (mode_ == load && limit_ - next_ >= sizeof(T)) {
    from = buffer_.data() + next_;
    next_ += sizeof(T);
  } else {
    ReadExactly(bytes, sizeof(T));
  }
  uint64_t value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<uint64_t>(from[i]) << (8 * i);
  return static_cast<T>(value);
}

CArchive& CArchive::operator<<(BYTE value) { WriteInteger(value); return *this; }
CArchive& CArchive::operator<<(WORD value) { WriteInteger(value); return *this; }
CArchive& CArchive::operator<<(DWORD value) { WriteInteger(value); return *this; }
CArchive& CArchive::operator<<(LONG value) { WriteInteger(static_cast<DWORD>(value)); return *this; }

CArchive& CArchive::operator<<(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  return *this << bits;
}

CArchive& CArchive::operator<<(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteInteger(bits);
  return *this;
}

CArchive& CArchive::operator<<(const CString& value) {
  *this << static_cast<DWORD>(value.GetLength());
  Write(value.c_str(), static_cast<UINT>(value.GetLength()));
  return *this;
}

CArchive& CArchive::operator<<(const GUID& value) {
  *this << static_cast<DWORD>(value.Data1) << static_cast<WORD>(value.Data2) << static_cast<WORD>(value.Data3);
  Write(value.Data4, sizeof value.Data4);
  return *this;
}

CArchive& CArchive::operator>>(BYTE& value) { value = ReadInteger<BYTE>(); return *this; }
CArchive& CArchive::operator>>(WORD& value) { value = ReadInteger<WORD>(); return *this; }
CArchive& CArchive::operator>>(DWORD& value) { value = ReadInteger<DWORD>(); return *this; }
CArchive& CArchive::operator>>(LONG& value) { value = static_cast<LONG>(ReadInteger<DWORD>()); return *this; }

CArchive& CArchive::operator>>(float& value) {
  DWORD bits = ReadInteger<DWORD>();
  std::memcpy(&value, &bits, sizeof value);
  return *this;
}

CArchive& CArchive::operator>>(double& value) {
  uint64_t bits = ReadInteger<uint64_t>();
  std::memcpy(&value, &bits, sizeof value);
  return *this;
}

CArchive& CArchive::operator>>(CString& value) {
  DWORD length = ReadInteger<DWORD>();
  // A length larger than what is left of the file cannot be real: refuse it before allocating.
  if (length > limit_ - next_ && length > GetBytesLeft()) throw CArchiveException(CArchiveException::endOfFile);
  std::string spanning;  // a text that runs past the buffer is gathered here
  std::string_view text;
  if (limit_ - next_ >= length) {
    text = std::string_view(reinterpret_cast<const char*>(buffer_.data() + next_), length);
    next_ += length;
  } else {
    spanning.resize(length);
    ReadExactly(spanning.data(), length);
    text = spanning;
  }
  if (text.find('\0') != std::string_view::npos) throw CArchiveException(CArchiveException::genericException);
  value = CString(text);
  return *this;
}

CArchive& CArchive::operator>>(GUID& value) {
  value.Data1 = ReadInteger<DWORD>();
  value.Data2 = ReadInteger<WORD>();
  value.Data3 = ReadInteger<WORD>();
  ReadExactly(value.Data4, sizeof value.Data4);
  return *this;
}

void CArchive::WriteObject(const CObject* object) {
  CheckMode(store);
  if (!object) {
    *this << kNullTag;
    return;
  }
  NestingLevel level(&depth_);
  const CRuntimeClass* runtime_class = object->GetRuntimeClass();
  if (runtime_class->m_wSchema == 0xFFFF || !runtime_class->m_pfnCreateObject) {
    throw CArchiveException(CArchiveException::badClass);  // not serialisable
  }
  for (size_t i = 0; i < classes_.size(); ++i) {
    if (classes_[i] == runtime_class) {
      *this << static_cast<WORD>(kClassIndexFlag | (i + 1));
      const_cast<CObject*>(object)->Serialize(*this);
      return;
    }
  }
  CString name(runtime_class->m_lpszClassName);
  if (classes_.size() >= kMaxClassIndex || name.GetLength() > kMaxClassNameLength) {
    throw CArchiveException(CArchiveException::badIndex);
  }
  classes_.push_back(runtime_class);
  *this << kNewClassTag << static_cast<WORD>(runtime_class->m_wSchema) << static_cast<WORD>(name.GetLength());
  Write(name.c_str(), static_cast<UINT>(name.GetLength()));
  const_cast<CObject*>(object)->Serialize(*this);
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected) {
  CheckMode(load);
  WORD tag = ReadInteger<WORD>();
  if (tag == kNullTag) return nullptr;

  NestingLevel level(&depth_);
  const CRuntimeClass* runtime_class = nullptr;
  if (tag == kNewClassTag) {
    WORD schema = ReadInteger<WORD>();
    WORD name_length = ReadInteger<WORD>();
    if (name_length == 0 || name_length > kMaxClassNameLength) throw CArchiveException(CArchiveException::badClass);
    char name[kMaxClassNameLength + 1] = {};
    ReadExactly(name, name_length);
    if (std::memchr(name, '\0', name_length)) throw CArchiveException(CArchiveException::badClass);
    runtime_class = CRuntimeClass::FromName(name);
    if (!runtime_class || !runtime_class->m_pfnCreateObject) throw CArchiveException(CArchiveException::badClass);
    if (runtime_class->m_wSchema != schema) throw CArchiveException(CArchiveException::badSchema);
    classes_.push_back(runtime_class);
  } else if (tag & kClassIndexFlag) {
    size_t index = tag & ~kClassIndexFlag;
    if (index == 0 || index > classes_.size()) throw CArchiveException(CArchiveException::badIndex);
    runtime_class = classes_[index - 1];
  } else {
    throw CArchiveException(CArchiveException::badIndex);
  }

  if (expected && !runtime_class->IsDerivedFrom(expected)) throw CArchiveException(CArchiveException::badClass);
  std::unique_ptr<CObject> object(runtime_class->CreateObject());
  if (!object) throw CArchiveException(CArchiveException::badClass);
  object->Serialize(*this);  // on a throw, the object (and what it owns) is deleted here
  return object.release();
}
