// CArchive: the framework's binary object stream over a CFile, and CArchiveException.
//
// The byte format is this library's own: integers little-endian at their width, a string as a
// 32-bit length and its bytes, an object as a 16-bit tag (0 = null; 0xFFFF = a class seen for the
// first time, followed by its 16-bit schema and its name; 0x8000 | n = the n-th class already seen)
// and then what its Serialize writes. Every pointer is written as a whole object: an archive holds
// trees, never shared objects. Loading reads back exactly what storing wrote; anything else (a short
// file, an unknown class, a wrong schema, an object of an unexpected class) throws CArchiveException
// and deletes every object that the failed load had created. Objects nest at most 1000 deep, in
// both directions; a deeper tree throws genericException.
//
// The archive passes bytes through a buffer of its own, so that each value read or written is not
// a call on the file. Storing: what is written reaches the file at Flush or Close (which also flush
// the file) and, at the latest, when the archive is destroyed; a write failure is reported only by
// Flush and Close, so a caller that must know of one calls them. Loading: the archive reads ahead;
// Flush, Close and the destructor move the file back to just after the last byte taken, so that
// the file's position then tells where the archive ended.
//
// The archive does not own the file; the caller keeps it open while the archive is in use.
#ifndef TAVOBJ_PLATFORM_ARCHIVE_H_
#define TAVOBJ_PLATFORM_ARCHIVE_H_

#include <vector>

#include "tavobj/platform/cstring.h"
#include "tavobj/platform/file.h"
#include "tavobj/platform/object.h"

class CArchiveException {
 public:
  enum Cause {
    none = 0,
    genericException,
    readOnly,
    endOfFile,
    writeOnly,
    badIndex,
    badClass,
    badSchema,
  };
  explicit CArchiveException(int cause = none) : m_cause(cause) {}
  int m_cause;
};

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  CArchive(CFile* file, UINT mode);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  // Stores what is still buffered, or gives back what was read ahead; failures go unreported.
  ~CArchive();

  BOOL IsLoading() const { return mode_ == load; }
  BOOL IsStoring() const { return mode_ == store; }
  CFile* GetFile() const { return file_; }
  // Storing: writes what is buffered to the file, then flushes the file. Loading: moves the file
  // back to the archive's position. Either may throw CFileException.
  void Flush();
  void Close() { Flush(); }

  // Loading: the bytes between the archive's position and the end of the file. A reader checks a
  // length taken from the archive against this before it allocates for it.
  ULONG GetBytesLeft() const;

  // Raw bytes. Read returns the count read; ReadExactly throws endOfFile when fewer are there.
  UINT Read(void* buffer, UINT count);
  void ReadExactly(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);

  // The object with its class tag; null is allowed. See the file comment for the format.
  void WriteObject(const CObject* object);
  // A new object owned by the caller, or null when a null was written. When `expected` is given,
  // an object of another class throws badClass.
  CObject* ReadObject(const CRuntimeClass* expected);

  CArchive& operator<<(BYTE value);
  CArchive& operator<<(WORD value);
  CArchive& operator<<(DWORD value);
  CArchive& operator<<(LONG value);
  CArchive& operator<<(float value);
  CArchive& operator<<(double value);
  CArchive& operator<<(const CString& value);
  CArchive& operator<<(const char* value) { return *this << CString(value); }
  CArchive& operator<<(const GUID& value);
  CArchive& operator<<(const CObject* value) {
    WriteObject(value);
    return *this;
  }

  CArchive& operator>>(BYTE& value);
  CArchive& operator>>(WORD& value);
  CArchive& operator>>(DWORD& value);
  CArchive& operator>>(LONG& value);
  CArchive& operator>>(float& value);
  CArchive& operator>>(double& value);
  CArchive& operator>>(CString& value);
  CArchive& operator>>(GUID& value);
  CArchive& operator>>(CObject*& value) {
    value = ReadObject(nullptr);
    return *this;
  }

 private:
  void CheckMode(UINT wanted) const {
    if (mode_ != wanted) ThrowWrongMode(wanted);
  }
  [[noreturn]] static void ThrowWrongMode(UINT wanted);
  // Storing: hands the buffered bytes to the file. Loading: refills the buffer from the file;
  // FALSE at the end of the file.
  void WriteBuffer();
  BOOL FillBuffer();
  template <typename T>
  void WriteInteger(T value);
  template <typename T>
  T ReadInteger();

  CFile* file_;
  UINT mode_;
  std::vector<BYTE> buffer_;
  size_t next_ = 0;   // storing: bytes buffered; loading: the next byte to take
  size_t limit_ = 0;  // loading: the bytes in the buffer
  std::vector<const CRuntimeClass*> classes_;  // classes seen so far, by tag index - 1
  int depth_ = 0;                              // objects being written or read, one inside another
};

#endif  // TAVOBJ_PLATFORM_ARCHIVE_H_
