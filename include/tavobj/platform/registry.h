// The platform registry: Win32-style calls over a store of hives, one SQLite file per hive.
//
// Keys form a tree per hive; each key has a class text, a last write time, subkeys and values.
// Key and value names are compared without regard to ASCII case and keep the case they were
// created with. A subkey path joins key names with "\"; one trailing "\" is allowed, a leading "\"
// or an empty name in the middle gives ERROR_BAD_PATHNAME. A null or empty value name addresses the
// key's default value.
//
// Roots: the predefined handles below are reserved values, never closed. HKEY_LOCAL_MACHINE is the
// machine hive, HKEY_CURRENT_USER the hive of the calling user (by user id), HKEY_USERS the users
// hive, and HKEY_CLASSES_ROOT the key SOFTWARE\Classes of the machine hive. Other roots give
// ERROR_INVALID_HANDLE. The hive files live in the platform's "registry" service folder
// (platform/settings.h): machine.hive, users.hive and user-<uid>.hive.
//
// Access: a hive file that the caller may not write (file permissions) is read-only for that
// caller: opening a key with write access, or writing through a predefined root, gives
// ERROR_ACCESS_DENIED. A handle opened without an access right refuses the calls that need it
// (KEY_SET_VALUE: set and delete values; KEY_CREATE_SUB_KEY: create subkeys; KEY_QUERY_VALUE: query
// values and key information; KEY_ENUMERATE_SUB_KEYS: enumerate subkeys).
//
// Several threads and processes may use the same hives at once: every call is one SQLite
// transaction, and a call that cannot get the hive within a few seconds gives ERROR_BUSY. A hive
// file that is damaged gives ERROR_BADDB, a file that is not a hive ERROR_NOT_REGISTRY_FILE; such a
// file is never written. A handle whose key was deleted gives ERROR_KEY_DELETED.
//
// Sizes: key names up to 255 characters, value names up to 16,383, value data up to 1 MiB.
// Strings are stored as the bytes given: a REG_SZ value written without its terminating zero is read
// back without it.
#ifndef TAVOBJ_PLATFORM_REGISTRY_H_
#define TAVOBJ_PLATFORM_REGISTRY_H_

#include <cstdint>

#include "tavobj/platform/error_codes.h"
#include "tavobj/platform/types.h"

typedef DWORD REGSAM;

// A time as the desktop platform counts it: 100-nanosecond intervals since 1 January 1601 UTC.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

// Predefined roots. A policy stores a root as its 32-bit value; RegKeyFromValue turns it back.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u)))
#define HKEY_PERFORMANCE_DATA (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000004u)))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000005u)))
#define HKEY_DYN_DATA (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000006u)))

inline HKEY RegKeyFromValue(DWORD value) { return reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(value)); }
// The 32-bit value of a predefined root; 0 for any other handle.
inline DWORD RegKeyToValue(HKEY key) {
  std::uintptr_t value = reinterpret_cast<std::uintptr_t>(key);
  return (value >= 0x80000000u && value <= 0x80000006u) ? static_cast<DWORD>(value) : 0;
}

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_RESOURCE_LIST = 8;
constexpr DWORD REG_FULL_RESOURCE_DESCRIPTOR = 9;
constexpr DWORD REG_RESOURCE_REQUIREMENTS_LIST = 10;

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Options and dispositions of RegCreateKeyEx. Volatile keys are kept like the others.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Limits of the store.
constexpr DWORD kRegMaxKeyNameLength = 255;
constexpr DWORD kRegMaxValueNameLength = 16383;
constexpr DWORD kRegMaxValueSize = 1u << 20;

// The calls. They follow the desktop platform's contracts; reserved arguments must be 0 or null,
// and the security attributes are accepted and ignored. Lengths of names ("cch") are in characters
// and exclude the terminating zero on output; data sizes ("cb") are in bytes.

// Opens `sub_key` (null or empty: the key itself, as a new handle) below `key`.
LONG RegOpenKeyEx(HKEY key, LPCSTR sub_key, DWORD options, REGSAM access, HKEY* result);
// Opens `sub_key` below `key`, creating it and every missing level on the way with `key_class`.
// *disposition tells whether the last level was created or already there.
LONG RegCreateKeyEx(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options, REGSAM access,
                    const void* security_attributes, HKEY* result, DWORD* disposition);
// Closes a handle that RegOpenKeyEx or RegCreateKeyEx gave. Predefined roots close successfully.
LONG RegCloseKey(HKEY key);
LONG RegSetValueEx(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type, const BYTE* data, DWORD cb_data);
// With `data` null and `cb_data` given: the size. A buffer too small: ERROR_MORE_DATA with the
// needed size in *cb_data and the buffer left unchanged.
LONG RegQueryValueEx(HKEY key, LPCSTR value_name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cb_data);
// Subkeys in name order without regard to case; ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, DWORD* cch_name, DWORD* reserved, LPSTR key_class,
                  DWORD* cch_class, FILETIME* last_write_time);
// Values in the order they were first set; ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumValue(HKEY key, DWORD index, LPSTR value_name, DWORD* cch_value_name, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* cb_data);
// Any output may be null. Maximum name and class lengths are in characters, without the zero.
LONG RegQueryInfoKey(HKEY key, LPSTR key_class, DWORD* cch_class, DWORD* reserved, DWORD* subkeys,
                     DWORD* max_subkey_length, DWORD* max_class_length, DWORD* values, DWORD* max_value_name_length,
                     DWORD* max_value_size, DWORD* security_descriptor_size, FILETIME* last_write_time);
LONG RegDeleteValue(HKEY key, LPCSTR value_name);
// Deletes `sub_key` (empty: the key itself) with its values. A key that has subkeys is not deleted:
// ERROR_ACCESS_DENIED.
LONG RegDeleteKey(HKEY key, LPCSTR sub_key);

#endif  // TAVOBJ_PLATFORM_REGISTRY_H_
