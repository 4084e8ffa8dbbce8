#include "platform/system_parameters.h"

#include <string>

#include "tavobj/platform/broadcast.h"
#include "tavobj/platform/registry.h"

namespace platform {

BOOL SystemParametersInfo(UINT action, UINT param, void* data, UINT update) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kSystemParametersKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                     nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return FALSE;
  }
  std::string name = std::to_string(action);
  DWORD value = param;
  LONG result = RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return FALSE;
  if (update & kSpifSendChange) BroadcastMessage(WM_SETTINGCHANGE, action, 0);
  return TRUE;
}

}  // namespace platform
