// CRegistryKey: construction, opening, values, enumeration and counts.
#include "tavobj/registry_key.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/registry_service_block.h"
#include "platform/shared_memory.h"
#include "tavobj/string_ext.h"

using platform::RegServiceBlock;

namespace {

RegServiceBlock* BlockOf(void* view) { return static_cast<RegServiceBlock*>(view); }

// Buffers for names handed to the platform hold this many characters.
constexpr DWORD kNameBuffer = kMaxPath;

DWORD ClampSize(unsigned long size) { return size > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<DWORD>(size); }

// The number of non-empty pieces of `path` between "\" separators.
int CountLevels(const char* path) {
  int levels = 0;
  bool in_name = false;
  for (const char* p = path ? path : ""; *p; ++p) {
    if (*p == '\\') {
      in_name = false;
    } else if (!in_name) {
      in_name = true;
      ++levels;
    }
  }
  return levels;
}

}  // namespace

CRegistryKey::CRegistryKey()
    : m_hKey(nullptr),
      m_lLastError(0),
      m_bKeyInfoValid(0),
      m_dwValueCount(0),
      m_dwSubKeyCount(0),
      m_ftLastWrite{0, 0},
      m_hRootKey(nullptr),
      m_hMapping(nullptr),
      m_pView(nullptr),
      m_hSendEvent(nullptr),
      m_hAckEvent(nullptr) {}

CRegistryKey::CRegistryKey(HKEY root, const char* path, char* key_class) : CRegistryKey() {
  Open(root, path, key_class);
}

CRegistryKey::CRegistryKey(HKEY root, UINT path_id, char* key_class) : CRegistryKey() {
  CStringExt path;
  path.LoadString(path_id);
  Open(root, path, key_class);
}

CRegistryKey::CRegistryKey(const CRegistryKey& other) : CRegistryKey() { CopyFrom(other); }

CRegistryKey& CRegistryKey::operator=(const CRegistryKey& other) {
  if (this != &other) {
    Close();
    CloseNtService();
    CloseServiceObjects();
    CopyFrom(other);
  }
  return *this;
}

CRegistryKey::~CRegistryKey() {
  Close();
  CloseNtService();
  CloseServiceObjects();
}

// Copies every field. The key handle becomes a handle of our own to the same key, so that each
// object closes only its own; the service's objects are opened again when this copy needs them.
void CRegistryKey::CopyFrom(const CRegistryKey& other) {
  m_lLastError = other.m_lLastError;
  m_bKeyInfoValid = other.m_bKeyInfoValid;
  m_dwValueCount = other.m_dwValueCount;
  m_dwSubKeyCount = other.m_dwSubKeyCount;
  m_ftLastWrite = other.m_ftLastWrite;
  m_hRootKey = other.m_hRootKey;
  m_strKeyPath = other.m_strKeyPath;
  m_strKeyClass = other.m_strKeyClass;
  m_hKey = nullptr;
  if (other.m_hKey && RegOpenKeyEx(other.m_hKey, nullptr, 0, KEY_ALL_ACCESS, &m_hKey) != ERROR_SUCCESS &&
      RegOpenKeyEx(other.m_hKey, nullptr, 0, KEY_READ, &m_hKey) != ERROR_SUCCESS) {
    m_hKey = nullptr;
  }
}

int CRegistryKey::Open(HKEY root, const char* path, char* key_class) {
  m_hRootKey = root;
  m_strKeyPath = path;
  m_strKeyClass = key_class;
  m_bKeyInfoValid = 0;  // counts of a key opened before do not describe this one
  int levels = CountLevels(path);
  CStringTokens tokens;
  if (levels == 0 || levels > CStringTokens::kCapacity || tokens.Parse(path, '\\') != levels) {
    if (!Close()) return 0;
    SetLastError(ERROR_BAD_PATHNAME);
    return 0;
  }
  CString prefix;
  for (int level = 0; level < levels; ++level) {
    if (!Close()) return 0;
    if (level > 0) prefix += '\\';
    prefix += tokens[level];
    HKEY opened = nullptr;
    DWORD disposition = 0;
    LONG result = RegCreateKeyEx(root, prefix, 0, key_class, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                 &opened, &disposition);
    SetLastError(result);
    if (result == ERROR_SUCCESS) {
      m_hKey = opened;
      continue;
    }
    if (GetNtService(1)) {
      RegServiceBlock* block = BlockOf(m_pView);
      if (platform::PutBlockText(block->key_path, prefix)) {
        block->operation = platform::kRegServiceCreateKey;
        RunNtService(1);
      } else {
        CloseNtService();
      }
    }
    if (m_lLastError != ERROR_SUCCESS) break;
  }
  if (m_lLastError != ERROR_SUCCESS) {
    CStringExt full_path = tokens.Merge('\\');
    HKEY opened = nullptr;
    LONG result = RegOpenKeyEx(root, full_path, 0, KEY_READ, &opened);
    SetLastError(result);
    if (result == ERROR_SUCCESS) m_hKey = opened;
  }
  return m_lLastError == ERROR_SUCCESS;
}

int CRegistryKey::Close() {
  if (!m_hKey) return 1;
  LONG result = RegCloseKey(m_hKey);
  SetLastError(result);
  m_hKey = nullptr;
  return result == ERROR_SUCCESS;
}

int CRegistryKey::SetValue(const char* name, unsigned long value) {
  DWORD number = static_cast<DWORD>(value);
  return SetValue(name, &number, sizeof(number), REG_DWORD);
}

int CRegistryKey::SetValue(const char* name, const char* text) {
  if (!text) text = "";
  return SetValue(name, const_cast<char*>(text), std::strlen(text) + 1, REG_SZ);
}

int CRegistryKey::SetValue(const char* name, void* data, unsigned long size, unsigned long type) {
  DWORD bytes = ClampSize(size);
  SetLastError(m_hKey ? RegSetValueEx(m_hKey, name, 0, static_cast<DWORD>(type), static_cast<const BYTE*>(data), bytes)
                      : ERROR_INVALID_HANDLE);
  if (GetNtService(1)) {
    RegServiceBlock* block = BlockOf(m_pView);
    if ((data || bytes == 0) && bytes <= sizeof(block->data) && platform::PutBlockText(block->value_name, name)) {
      block->operation = platform::kRegServiceSetValue;
      block->type = static_cast<std::uint32_t>(type);
      block->size = bytes;
      if (bytes) std::memcpy(block->data, data, bytes);
      RunNtService(1);
    } else {
      CloseNtService();
    }
  }
  return m_lLastError == ERROR_SUCCESS;
}

long CRegistryKey::Query(const char* name, void* buffer, unsigned long size) {
  if (!buffer) return -1;
  DWORD type = 0;
  DWORD bytes = ClampSize(size);
  SetLastError(m_hKey ? RegQueryValueEx(m_hKey, name, nullptr, &type, static_cast<BYTE*>(buffer), &bytes)
                      : ERROR_INVALID_HANDLE);
  QueryThroughService(name, REG_SZ, buffer, size);
  return m_lLastError;
}

CString CRegistryKey::QueryString(const char* name) {
  char buffer[kMaxPath] = {};
  if (Query(name, buffer, sizeof(buffer)) != ERROR_SUCCESS) return CString();
  // A value that fills the buffer has no terminating zero in it.
  return CString(buffer, static_cast<int>(strnlen(buffer, sizeof(buffer))));
}

unsigned long CRegistryKey::QueryDWord(const char* name) {
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  SetLastError(m_hKey ? RegQueryValueEx(m_hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size)
                      : ERROR_INVALID_HANDLE);
  QueryThroughService(name, REG_DWORD, &value, sizeof(value));
  return m_lLastError == ERROR_SUCCESS ? value : 0;
}

int CRegistryKey::QueryThroughService(const char* name, DWORD type, void* buffer, unsigned long size) {
  if (!GetNtService(1)) return 0;
  RegServiceBlock* block = BlockOf(m_pView);
  if (!platform::PutBlockText(block->value_name, name)) {
    CloseNtService();
    return 0;
  }
  block->operation = platform::kRegServiceQueryValue;
  block->type = type;
  block->size = sizeof(block->data);
  int answered = RunNtService(0);
  if (answered) {
    block = BlockOf(m_pView);
    std::uint32_t reply_size = block->size;  // read once: the block is shared
    size_t count = std::min<size_t>({reply_size, sizeof(block->data), size});
    std::memcpy(buffer, block->data, count);
  }
  CloseNtService();
  return answered;
}

int CRegistryKey::DeleteValue(const char* name) {
  SetLastError(m_hKey ? RegDeleteValue(m_hKey, name) : ERROR_INVALID_HANDLE);
  if (GetNtService(1)) {
    RegServiceBlock* block = BlockOf(m_pView);
    if (platform::PutBlockText(block->value_name, name)) {
      block->operation = platform::kRegServiceDeleteValue;
      RunNtService(1);
    } else {
      CloseNtService();
    }
  }
  return m_lLastError == ERROR_SUCCESS;
}

int CRegistryKey::RenameValue(const char* from, const char* to) {
  if (!m_hKey) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(m_hKey, to, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return ERROR_ALREADY_EXISTS;
  }
  size = 0;
  SetLastError(RegQueryValueEx(m_hKey, from, nullptr, &type, nullptr, &size));
  if (m_lLastError != ERROR_SUCCESS) return 0;
  std::vector<BYTE> data(size);
  SetLastError(RegQueryValueEx(m_hKey, from, nullptr, &type, data.data(), &size));
  if (m_lLastError != ERROR_SUCCESS) return 0;
  SetLastError(RegSetValueEx(m_hKey, to, 0, type, data.data(), size));
  if (m_lLastError == ERROR_SUCCESS) DeleteValue(from);
  return m_lLastError == ERROR_SUCCESS;
}

int CRegistryKey::EnumKey(unsigned long index, CString& name) { return EnumName(index, name, false); }

int CRegistryKey::EnumValue(unsigned long index, CString& name) { return EnumName(index, name, true); }

int CRegistryKey::EnumName(unsigned long index, CString& name, bool values) {
  name.Empty();
  char buffer[kNameBuffer];
  DWORD length = sizeof(buffer);
  DWORD position = static_cast<DWORD>(index);
  LONG result = ERROR_INVALID_HANDLE;
  if (m_hKey) {
    result = values ? RegEnumValue(m_hKey, position, buffer, &length, nullptr, nullptr, nullptr, nullptr)
                    : RegEnumKeyEx(m_hKey, position, buffer, &length, nullptr, nullptr, nullptr, nullptr);
  }
  SetLastError(result);
  if (m_lLastError == ERROR_SUCCESS) {
    name = CString(buffer, static_cast<int>(length));
  } else if (GetNtService(1)) {
    RegServiceBlock* block = BlockOf(m_pView);
    block->operation = values ? platform::kRegServiceEnumValue : platform::kRegServiceEnumKey;
    block->type = position;
    if (values) block->size = kNameBuffer;  // the capacity for the name
    if (RunNtService(0)) TakeReplyName(name);
    CloseNtService();
  }
  return m_lLastError == ERROR_SUCCESS;
}

void CRegistryKey::TakeReplyName(CString& name) {
  const RegServiceBlock* block = BlockOf(m_pView);
  std::uint32_t reply_size = block->size;  // read once: the block is shared
  size_t length = std::min<size_t>(reply_size, sizeof(block->data));
  if (const void* end = std::memchr(block->data, 0, length)) {
    length = static_cast<size_t>(static_cast<const unsigned char*>(end) - block->data);
  }
  length = std::min<size_t>(length, kNameBuffer - 1);
  name = CString(reinterpret_cast<const char*>(block->data), static_cast<int>(length));
}

int CRegistryKey::QueryKey() {
  if (m_bKeyInfoValid) return 1;
  DWORD subkeys = 0, values = 0;
  FILETIME last_write{0, 0};
  SetLastError(m_hKey ? RegQueryInfoKey(m_hKey, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                        nullptr, nullptr, nullptr, &last_write)
                      : ERROR_INVALID_HANDLE);
  if (m_lLastError == ERROR_SUCCESS) {
    m_dwSubKeyCount = subkeys;
    m_dwValueCount = values;
    m_ftLastWrite = last_write;
  } else if (GetNtService(1)) {
    RegServiceBlock* block = BlockOf(m_pView);
    block->operation = platform::kRegServiceQueryInfo;
    if (RunNtService(0)) {
      block = BlockOf(m_pView);
      m_dwSubKeyCount = block->size;
      m_dwValueCount = block->type;
      std::memcpy(&m_ftLastWrite, block->data, sizeof(m_ftLastWrite));
    }
    CloseNtService();
  }
  m_bKeyInfoValid = m_lLastError == ERROR_SUCCESS;
  return m_bKeyInfoValid;
}

unsigned long CRegistryKey::GetNumKeys() { return QueryKey() ? m_dwSubKeyCount : 0; }

unsigned long CRegistryKey::GetNumValues() { return QueryKey() ? m_dwValueCount : 0; }
