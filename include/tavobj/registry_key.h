// CRegistryKey: one open key of the platform registry, with a fallback to the configuration
// service.
//
// Every instance operation first works on the local registry. When that fails (typically a user
// who may not write the machine hive), the operation is handed to the suite's privileged
// configuration service through its shared block (platform/registry_service_block.h), when that
// service runs, and the service's result counts. A key that only the service could create leaves
// the object without a handle; every later operation on it then goes to the service.
//
// Results: operations returning int give 1 for success and 0 for failure; Query, CopyKey, MoveKey,
// DeleteKey and SendGlobalMessage return the platform result code itself. Every instance operation
// records the result code as the last error (GetLastError).
//
// Replies of the service are copied into the caller's buffers and cut to their size. Requests
// whose texts or data do not fit the block are not sent (the local result stands). The waits for
// the block and for the reply are bounded, so a service that does not answer costs time but never
// hangs the caller.
//
// A key object is used by one thread at a time. Copies open their own handle to the same key and
// their own connection to the service, so each object closes only what it opened.
#ifndef TAVOBJ_REGISTRY_KEY_H_
#define TAVOBJ_REGISTRY_KEY_H_

#include <cstdint>

#include "tavobj/platform/cstring.h"
#include "tavobj/platform/registry.h"
#include "tavobj/platform/types.h"

namespace platform {
class SharedMemory;
class NamedEvent;
}  // namespace platform

class CRegistryKey {
 public:
  // Nothing open, every field zero.
  CRegistryKey();
  // As the default, then Open(root, path, key_class).
  CRegistryKey(HKEY root, const char* path, char* key_class);
  // The path is the module's string resource `path_id`.
  CRegistryKey(HKEY root, UINT path_id, char* key_class);
  CRegistryKey(const CRegistryKey& other);
  CRegistryKey& operator=(const CRegistryKey& other);
  virtual ~CRegistryKey();

  // Opens `path` below `root` level by level, creating missing levels with `key_class` (null: no
  // class), through the service for a level that cannot be created locally; as a last resort the
  // whole path is opened read-only. An empty path, or one of more than 100 levels, opens nothing.
  // 1 when the last error is 0 at the end.
  int Open(HKEY root, const char* path, char* key_class);
  // 1 when no key is open, or when closing the open key succeeded.
  int Close();

  int IsValid() const { return m_hKey != nullptr; }
  operator HKEY() const { return m_hKey; }  // NOLINT: implicit by design
  long GetLastError() const { return m_lLastError; }

  // A null name addresses the key's default value. Each returns 1 when the last error is 0.
  int SetValue(const char* name, unsigned long value);  // REG_DWORD, 4 bytes
  int SetValue(const char* name, const char* text);     // REG_SZ, with its terminating zero
  int SetValue(const char* name, void* data, unsigned long size, unsigned long type);

  // Reads the value into `buffer` of `size` bytes; returns the last error. A null buffer returns
  // -1 and changes nothing.
  long Query(const char* name, void* buffer, unsigned long size);
  // The value read into a zeroed buffer of 260 characters, whatever its type; empty on failure.
  CString QueryString(const char* name);
  // The value as a number, or 0 when it cannot be read (the last error tells).
  unsigned long QueryDWord(const char* name);
  int DeleteValue(const char* name);
  // Gives value `from` the name `to`, with its type and data. A value named `to` already there:
  // returns 183 (ERROR_ALREADY_EXISTS) and changes nothing. Otherwise 1 when the last error is 0.
  int RenameValue(const char* from, const char* to);

  // The name of the subkey or value at `index` (at most 259 characters); on failure the name is
  // emptied and the result is 0.
  int EnumKey(unsigned long index, CString& name);
  int EnumValue(unsigned long index, CString& name);
  // Counts, read once per object; 0 when they cannot be read.
  unsigned long GetNumKeys();
  unsigned long GetNumValues();

  // Copies the tree `src_path` below `src_root` to `dst_path` below `dst_root`, locally. An existing
  // destination key gives 183 and copies nothing. Returns 0 or the first error that stops it.
  static long CopyKey(HKEY src_root, const char* src_path, HKEY dst_root, const char* dst_path);
  // CopyKey, then DeleteKey of the source when the copy succeeded.
  static long MoveKey(HKEY src_root, const char* src_path, HKEY dst_root, const char* dst_path);
  // Deletes the key with all its subkeys and values: through the service when it runs, else locally.
  static long DeleteKey(HKEY root, const char* path);
  // Copies a file (paths of the desktop grammar), replacing the destination; 1 on success.
  static int CopyFile(const char* from, const char* to);
  // Changes a system parameter (platform/system_parameters.h). `data_size` bytes of `data` travel
  // to the service; the local call does not read `data`. 1 on success.
  static int SystemParametersInfo(UINT action, UINT param, void* data, unsigned long data_size, UINT update);
  // Sends a message to all top-level windows (tavobj/platform/broadcast.h); returns the result.
  static long SendGlobalMessage(UINT message, UINT wparam, long lparam);

 protected:
  void SetLastError(long error) { m_lLastError = error; }
  // Reads the counts and the last write time once; 1 when they are known.
  int QueryKey();

  // The service fallback. InitNtService opens the service's objects (1 when it runs);
  // GetNtService(clear) decides whether to fall back and, if so, locks and maps the block, cleared
  // and addressed to this key when `clear`; RunNtService(unmap) hands the request over and takes
  // the result as the last error (1 when it is 0), leaving the block mapped for reading the reply
  // unless `unmap`; CloseNtService unmaps the block and releases it for other callers.
  int InitNtService();
  int GetNtService(int clear);
  int RunNtService(int unmap);
  void CloseNtService();
  // A hook for diagnostics after a failed request; it does nothing.
  void DumpNtError();

  long _DeleteKey(HKEY root, const char* path);
  int _CopyFile(const char* from, const char* to);
  int _SystemParametersInfo(UINT action, UINT param, void* data, unsigned long data_size, UINT update);
  long _SendGlobalMessage(UINT message, UINT wparam, long lparam);

 private:
  // EnumKey (`values` false) and EnumValue.
  int EnumName(unsigned long index, CString& name, bool values);
  // Copies a reply's text (at most the data field, up to its first zero) into `name`.
  void TakeReplyName(CString& name);
  // Asks the service for the value `name`, copying at most `size` bytes of it into `buffer`;
  // `type` as the request's value type. 1 when the service answered with success.
  int QueryThroughService(const char* name, DWORD type, void* buffer, unsigned long size);
  void CopyFrom(const CRegistryKey& other);
  void CloseServiceObjects();

  HKEY m_hKey;
  long m_lLastError;
  int m_bKeyInfoValid;
  DWORD m_dwValueCount;
  DWORD m_dwSubKeyCount;
  FILETIME m_ftLastWrite;
  HKEY m_hRootKey;
  CString m_strKeyPath;
  CString m_strKeyClass;
  platform::SharedMemory* m_hMapping;
  void* m_pView;
  platform::NamedEvent* m_hSendEvent;
  platform::NamedEvent* m_hAckEvent;
};

#endif  // TAVOBJ_REGISTRY_KEY_H_
