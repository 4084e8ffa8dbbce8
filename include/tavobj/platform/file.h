// CFile and CMemFile: the framework's binary files, and CFileException, which they throw.
//
// CFile opens a path in the desktop grammar (D:\dir\file, \\server\share\file) or a native absolute
// path; the file-system service maps it to a host file. Read returns the bytes it could read (0 at
// the end); every other failure throws CFileException by value. The destructor closes quietly.
#ifndef TAVOBJ_PLATFORM_FILE_H_
#define TAVOBJ_PLATFORM_FILE_H_

#include <vector>

#include "tavobj/platform/cstring.h"
#include "tavobj/platform/object.h"

class CFileException {
 public:
  enum Cause {
    none = 0,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
  };

  CFileException(int cause = none, int os_error = 0, const char* file_name = nullptr)
      : m_cause(cause), m_lOsError(os_error), m_strFileName(file_name) {}

  // Maps an errno value to a cause.
  static int OsErrorToCause(int os_error);

  int m_cause;
  int m_lOsError;
  CString m_strFileName;
};

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoTruncate = 0x2000,
    modeCreate = 0x1000,
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  // Opens the file; throws CFileException when it cannot.
  CFile(const char* path, UINT open_flags);
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens the file; FALSE on failure, with the reason in *error when given. Sharing flags are
  // accepted and not enforced: the store and the registry have locks of their own.
  virtual BOOL Open(const char* path, UINT open_flags, CFileException* error = nullptr);
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  virtual ULONG Seek(LONG offset, UINT from);
  virtual ULONG GetPosition() const;
  virtual ULONG GetLength() const;
  virtual void SetLength(ULONG length);
  virtual void Flush();
  virtual void Close();
  // Closes without throwing.
  virtual void Abort();

  void SeekToBegin() { Seek(0, begin); }
  ULONG SeekToEnd() { return Seek(0, end); }
  const CString& GetFilePath() const { return path_; }
  BOOL IsOpen() const { return fd_ >= 0; }

  static void Remove(const char* path);
  static void Rename(const char* old_path, const char* new_path);

 private:
  int fd_ = -1;
  CString path_;
};

// A file held in memory, growing as it is written. GetData() gives what was written.
class CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
 public:
  CMemFile() = default;
  explicit CMemFile(std::vector<BYTE> initial_content) : data_(std::move(initial_content)) {}

  BOOL Open(const char*, UINT, CFileException* error = nullptr) override;
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONG Seek(LONG offset, UINT from) override;
  ULONG GetPosition() const override { return position_; }
  ULONG GetLength() const override { return static_cast<ULONG>(data_.size()); }
  void SetLength(ULONG length) override;
  void Flush() override {}
  void Close() override {}
  void Abort() override {}

  const std::vector<BYTE>& GetData() const { return data_; }

 private:
  std::vector<BYTE> data_;
  ULONG position_ = 0;
};

#endif  // TAVOBJ_PLATFORM_FILE_H_
