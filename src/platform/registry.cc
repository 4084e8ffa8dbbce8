// The registry calls: the buffer contracts of the desktop platform over RegistryService.
#include "tavobj/platform/registry.h"

#include <cstring>
#include <string>

#include "platform/registry_service.h"

using platform::RegistryService;

namespace {

FILETIME ToFileTime(std::uint64_t time) {
  return FILETIME{static_cast<DWORD>(time & 0xFFFFFFFFu), static_cast<DWORD>(time >> 32)};
}

// Copies `text` with its terminating zero into a buffer of *length characters. Too small:
// ERROR_MORE_DATA and nothing written. Otherwise *length becomes the text's length.
LONG CopyName(const std::string& text, LPSTR buffer, DWORD* length) {
  if (text.size() + 1 > *length) return ERROR_MORE_DATA;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  *length = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

// Copies `bytes` into `buffer` of *size bytes (a null buffer only asks for the size). Too small:
// ERROR_MORE_DATA with the needed size in *size and nothing written.
LONG CopyData(const std::string& bytes, BYTE* buffer, DWORD* size) {
  if (!size) return ERROR_SUCCESS;
  DWORD needed = static_cast<DWORD>(bytes.size());
  if (buffer) {
    if (needed > *size) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(buffer, bytes.data(), needed);
  }
  *size = needed;
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyEx(HKEY key, LPCSTR sub_key, DWORD options, REGSAM access, HKEY* result) {
  return RegistryService::Default()->OpenKey(key, sub_key, access, result);
}

LONG RegCreateKeyEx(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options, REGSAM access,
                    const void* security_attributes, HKEY* result, DWORD* disposition) {
  return RegistryService::Default()->CreateKey(key, sub_key, key_class, access, result, disposition);
}

LONG RegCloseKey(HKEY key) { return RegistryService::Default()->CloseKey(key); }

LONG RegSetValueEx(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type, const BYTE* data, DWORD cb_data) {
  return RegistryService::Default()->SetValue(key, value_name, type, data, cb_data);
}

LONG RegQueryValueEx(HKEY key, LPCSTR value_name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cb_data) {
  if (data && !cb_data) return ERROR_INVALID_PARAMETER;
  DWORD stored_type = REG_NONE;
  std::string bytes;
  if (LONG code = RegistryService::Default()->QueryValue(key, value_name, &stored_type, &bytes)) return code;
  if (type) *type = stored_type;
  return CopyData(bytes, data, cb_data);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, DWORD* cch_name, DWORD* reserved, LPSTR key_class,
                  DWORD* cch_class, FILETIME* last_write_time) {
  if (!name || !cch_name || (key_class && !cch_class)) return ERROR_INVALID_PARAMETER;
  std::string found_name, found_class;
  std::uint64_t time = 0;
  if (LONG code = RegistryService::Default()->EnumKey(key, index, &found_name, &found_class, &time)) return code;
  if (LONG code = CopyName(found_name, name, cch_name)) return code;
  if (key_class) {
    if (LONG code = CopyName(found_class, key_class, cch_class)) return code;
  }
  if (last_write_time) *last_write_time = ToFileTime(time);
  return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR value_name, DWORD* cch_value_name, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* cb_data) {
  if (!value_name || !cch_value_name || (data && !cb_data)) return ERROR_INVALID_PARAMETER;
  std::string found_name, bytes;
  DWORD found_type = REG_NONE;
  if (LONG code = RegistryService::Default()->EnumValue(key, index, &found_name, &found_type, &bytes)) return code;
  if (LONG code = CopyName(found_name, value_name, cch_value_name)) return code;
  if (type) *type = found_type;
  return CopyData(bytes, data, cb_data);
}

LONG RegQueryInfoKey(HKEY key, LPSTR key_class, DWORD* cch_class, DWORD* reserved, DWORD* subkeys,
                     DWORD* max_subkey_length, DWORD* max_class_length, DWORD* values, DWORD* max_value_name_length,
                     DWORD* max_value_size, DWORD* security_descriptor_size, FILETIME* last_write_time) {
  if (key_class && !cch_class) return ERROR_INVALID_PARAMETER;
  std::string found_class;
  platform::RegKeyInfo info;
  if (LONG code = RegistryService::Default()->QueryInfoKey(key, &found_class, &info)) return code;
  if (key_class) {
    if (LONG code = CopyName(found_class, key_class, cch_class)) return code;
  } else if (cch_class) {
    *cch_class = static_cast<DWORD>(found_class.size());
  }
  if (subkeys) *subkeys = info.subkeys;
  if (max_subkey_length) *max_subkey_length = info.max_subkey_length;
  if (max_class_length) *max_class_length = info.max_class_length;
  if (values) *values = info.values;
  if (max_value_name_length) *max_value_name_length = info.max_value_name_length;
  if (max_value_size) *max_value_size = info.max_value_size;
  if (security_descriptor_size) *security_descriptor_size = 0;
  if (last_write_time) *last_write_time = ToFileTime(info.last_write_time);
  return ERROR_SUCCESS;
}

LONG RegDeleteValue(HKEY key, LPCSTR value_name) { return RegistryService::Default()->DeleteValue(key, value_name); }

LONG RegDeleteKey(HKEY key, LPCSTR sub_key) { return RegistryService::Default()->DeleteKey(key, sub_key); }
