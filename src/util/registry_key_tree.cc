// CRegistryKey: the static operations on whole key trees, files, system parameters and messages.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ascii.h"
#include "platform/file_copy.h"
#include "platform/registry_service_block.h"
#include "platform/system_parameters.h"
#include "tavobj/platform/broadcast.h"
#include "tavobj/registry_key.h"

using platform::RegServiceBlock;

namespace {

// The deepest tree CopyKey descends into, as deep as the desktop platform's registry allows. A
// copy into its own source would otherwise grow for ever.
constexpr int kMaxTreeDepth = 512;

struct CopyOutcome {
  LONG result = ERROR_SUCCESS;  // what CopyKey reports
  LONG first_loss = ERROR_SUCCESS;  // the first value or subkey that could not be copied
};

void NoteLoss(CopyOutcome* outcome, LONG error) {
  if (outcome->first_loss == ERROR_SUCCESS) outcome->first_loss = error;
}

void CopyValues(HKEY source, HKEY target, DWORD count, DWORD max_name_length, CopyOutcome* outcome) {
  // Names can be longer than the usual 260-character buffer; sized to the longest, none is skipped.
  std::vector<char> name(std::max<size_t>(static_cast<size_t>(max_name_length) + 1, kMaxPath));
  for (DWORD index = 0; index < count; ++index) {
    DWORD name_length = static_cast<DWORD>(name.size());
    DWORD type = 0, size = 0;
    LONG result = RegEnumValue(source, index, name.data(), &name_length, nullptr, &type, nullptr, &size);
    if (result != ERROR_SUCCESS) {
      NoteLoss(outcome, result);
      continue;
    }
    std::vector<BYTE> data(size);
    if (size > 0) {
      result = RegQueryValueEx(source, name.data(), nullptr, &type, data.data(), &size);
      if (result != ERROR_SUCCESS) {
        NoteLoss(outcome, result);
        continue;
      }
    }
    result = RegSetValueEx(target, name.data(), 0, type, data.data(), size);
    if (result != ERROR_SUCCESS) NoteLoss(outcome, result);
  }
}

CopyOutcome CopyTree(HKEY source_root, const char* source_path, HKEY target_root, const char* target_path,
                     int depth) {
  CopyOutcome outcome;
  if (depth > kMaxTreeDepth) {
    outcome.result = ERROR_BAD_PATHNAME;
    return outcome;
  }
  HKEY source = nullptr;
  outcome.result = RegOpenKeyEx(source_root, source_path, 0, KEY_READ, &source);
  if (outcome.result != ERROR_SUCCESS) return outcome;
  char key_class[kMaxPath];
  DWORD class_length = sizeof(key_class);
  outcome.result = RegQueryInfoKey(source, key_class, &class_length, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
  if (outcome.result != ERROR_SUCCESS) {
    RegCloseKey(source);
    return outcome;
  }
  HKEY target = nullptr;
  DWORD disposition = 0;
  outcome.result = RegCreateKeyEx(target_root, target_path, 0, key_class, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &target, &disposition);
  if (outcome.result != ERROR_SUCCESS) {
    RegCloseKey(source);
    return outcome;
  }
  if (disposition == REG_OPENED_EXISTING_KEY) {
    RegCloseKey(source);
    RegCloseKey(target);
    outcome.result = ERROR_ALREADY_EXISTS;
    return outcome;
  }
  DWORD subkeys = 0, values = 0, max_value_name = 0;
  LONG result = RegQueryInfoKey(source, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                &max_value_name, nullptr, nullptr, nullptr);
  if (result != ERROR_SUCCESS) {
    NoteLoss(&outcome, result);
  } else {
    CopyValues(source, target, values, max_value_name, &outcome);
    for (DWORD index = 0; index < subkeys; ++index) {
      char name[kMaxPath];
      DWORD name_length = sizeof(name);
      result = RegEnumKeyEx(source, index, name, &name_length, nullptr, nullptr, nullptr, nullptr);
      if (result != ERROR_SUCCESS) {
        NoteLoss(&outcome, result);
        continue;
      }
      CopyOutcome child = CopyTree(source, name, target, name, depth + 1);
      NoteLoss(&outcome, child.result != ERROR_SUCCESS ? child.result : child.first_loss);
    }
  }
  LONG closed_source = RegCloseKey(source);
  LONG closed_target = RegCloseKey(target);
  outcome.result = closed_source != ERROR_SUCCESS ? closed_source : closed_target;
  return outcome;
}

// True when `inner` is `outer` itself or a key below it (names compared without regard to case).
// An empty or null `outer` names the root, which holds every key.
bool IsWithin(const char* inner, const char* outer) {
  if (!inner) inner = "";
  if (!outer) outer = "";
  size_t length = std::strlen(outer);
  while (length > 0 && outer[length - 1] == '\\') --length;
  if (length == 0) return true;
  if (std::strlen(inner) < length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (platform::ToLower(inner[i]) != platform::ToLower(outer[i])) return false;
  }
  return inner[length] == '\0' || inner[length] == '\\';
}

// Deletes the key with its subtree on the local registry; the result of the final deletion.
LONG DeleteTreeLocally(HKEY root, const char* path) {
  if (RegDeleteKey(root, path) == ERROR_SUCCESS) return ERROR_SUCCESS;
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path, 0, KEY_READ | KEY_WRITE, &key) == ERROR_SUCCESS) {
    DWORD subkeys = 0;
    if (RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr) == ERROR_SUCCESS) {
      for (DWORD index = subkeys; index-- > 0;) {
        char name[kMaxPath];
        DWORD name_length = sizeof(name);
        if (RegEnumKeyEx(key, index, name, &name_length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
          DeleteTreeLocally(key, name);
        }
      }
    }
    RegCloseKey(key);
  }
  return RegDeleteKey(root, path);
}

}  // namespace

long CRegistryKey::CopyKey(HKEY src_root, const char* src_path, HKEY dst_root, const char* dst_path) {
  if (src_root == dst_root && IsWithin(dst_path, src_path)) return ERROR_BAD_PATHNAME;
  return CopyTree(src_root, src_path, dst_root, dst_path, 0).result;
}

long CRegistryKey::MoveKey(HKEY src_root, const char* src_path, HKEY dst_root, const char* dst_path) {
  if (src_root == dst_root && IsWithin(dst_path, src_path)) return ERROR_BAD_PATHNAME;
  CopyOutcome outcome = CopyTree(src_root, src_path, dst_root, dst_path, 0);
  if (outcome.result != ERROR_SUCCESS) return outcome.result;
  // The source goes only when everything in it arrived.
  if (outcome.first_loss != ERROR_SUCCESS) return outcome.first_loss;
  return DeleteKey(src_root, src_path);
}

long CRegistryKey::DeleteKey(HKEY root, const char* path) {
  CRegistryKey key;
  return key._DeleteKey(root, path);
}

int CRegistryKey::CopyFile(const char* from, const char* to) {
  CRegistryKey key;
  return key._CopyFile(from, to);
}

int CRegistryKey::SystemParametersInfo(UINT action, UINT param, void* data, unsigned long data_size, UINT update) {
  CRegistryKey key;
  return key._SystemParametersInfo(action, param, data, data_size, update);
}

long CRegistryKey::SendGlobalMessage(UINT message, UINT wparam, long lparam) {
  CRegistryKey key;
  return key._SendGlobalMessage(message, wparam, lparam);
}

long CRegistryKey::_DeleteKey(HKEY root, const char* path) {
  // An empty path would name the root itself and empty the whole hive.
  if (!path || !*path) {
    SetLastError(ERROR_BAD_PATHNAME);
    return ERROR_BAD_PATHNAME;
  }
  if (GetNtService(1)) {
    RegServiceBlock* block = static_cast<RegServiceBlock*>(m_pView);
    if (platform::PutBlockText(block->key_path, path)) {
      block->operation = platform::kRegServiceDeleteKey;
      block->root_key = RegKeyToValue(root);
      RunNtService(1);
      return m_lLastError;
    }
    CloseNtService();
  }
  SetLastError(DeleteTreeLocally(root, path));
  return m_lLastError;
}

int CRegistryKey::_CopyFile(const char* from, const char* to) {
  if (GetNtService(1)) {
    RegServiceBlock* block = static_cast<RegServiceBlock*>(m_pView);
    if (platform::PutBlockText(block->key_path, from) && platform::PutBlockText(block->value_name, to)) {
      block->operation = platform::kRegServiceCopyFile;
      return RunNtService(1);
    }
    CloseNtService();
  }
  SetLastError(platform::CopyFile(from, to));
  return m_lLastError == ERROR_SUCCESS;
}

int CRegistryKey::_SystemParametersInfo(UINT action, UINT param, void* data, unsigned long data_size, UINT update) {
  if (GetNtService(1)) {
    RegServiceBlock* block = static_cast<RegServiceBlock*>(m_pView);
    if (data_size <= sizeof(block->data) && (data || data_size == 0)) {
      block->operation = platform::kRegServiceSystemParameters;
      block->action = action;
      block->parameter1 = param;
      block->parameter2 = update;
      block->size = static_cast<std::uint32_t>(data_size);
      if (data_size) std::memcpy(block->data, data, data_size);
      return RunNtService(1);
    }
    CloseNtService();
  }
  return platform::SystemParametersInfo(action, param, data, update);
}

long CRegistryKey::_SendGlobalMessage(UINT message, UINT wparam, long lparam) {
  if (GetNtService(1)) {
    RegServiceBlock* block = static_cast<RegServiceBlock*>(m_pView);
    block->operation = platform::kRegServiceBroadcast;
    block->action = message;
    block->parameter1 = wparam;
    block->parameter2 = static_cast<std::uint32_t>(lparam);
    RunNtService(1);
    return m_lLastError;
  }
  SetLastError(BroadcastMessage(message, wparam, lparam));
  return m_lLastError;
}
