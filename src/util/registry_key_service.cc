// CRegistryKey: the fallback to the configuration service through its shared block.
//
// This platform counts as the NT family: the service may run, and it runs exactly when its three
// objects exist (platform/registry_service_block.h describes them and the handshake).
#include <cstring>

#include "platform/registry_service_block.h"
#include "platform/shared_memory.h"
#include "tavobj/registry_key.h"

using platform::NamedEvent;
using platform::RegServiceBlock;
using platform::SharedMemory;

int CRegistryKey::InitNtService() {
  if (m_hMapping) return 1;
  // Only objects the service made: anyone else who made them first would get every request.
  const platform::ObjectMaker service = platform::RegServiceMaker();
  std::unique_ptr<SharedMemory> mapping = SharedMemory::Open(
      platform::SharedObjectName(platform::kRegServiceBlockName), sizeof(RegServiceBlock), service);
  if (!mapping) return 0;
  std::unique_ptr<NamedEvent> send =
      NamedEvent::Open(platform::SharedObjectName(platform::kRegServiceSendName), service);
  if (!send) return 0;
  std::unique_ptr<NamedEvent> ack = NamedEvent::Open(platform::SharedObjectName(platform::kRegServiceAckName), service);
  if (!ack) return 0;
  m_hMapping = mapping.release();
  m_hSendEvent = send.release();
  m_hAckEvent = ack.release();
  return 1;
}

int CRegistryKey::GetNtService(int clear) {
  if (m_hKey && m_lLastError == ERROR_SUCCESS) return 0;  // the local attempt succeeded
  if (!InitNtService()) return 0;
  if (!m_hMapping->Lock(platform::RegServiceWaits().lock_ms)) return 0;
  m_pView = m_hMapping->Map();
  if (!m_pView) {
    m_hMapping->Unlock();
    return 0;
  }
  if (clear) {
    RegServiceBlock* block = static_cast<RegServiceBlock*>(m_pView);
    std::memset(block, 0, sizeof(*block));
    block->root_key = RegKeyToValue(m_hRootKey);
    if (!platform::PutBlockText(block->key_path, m_strKeyPath)) {
      CloseNtService();
      return 0;
    }
  }
  return 1;
}

int CRegistryKey::RunNtService(int unmap) {
  if (!m_pView) return 0;
  m_hMapping->Unmap(m_pView);
  m_pView = nullptr;
  m_hAckEvent->Clear();  // an acknowledgement left over from a caller that gave up waiting
  if (!m_hSendEvent->Set()) {
    m_hMapping->Unlock();
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!m_hAckEvent->Wait(platform::RegServiceWaits().reply_ms)) {
    // The server may still write its reply into the block: nobody else may use it meanwhile.
    m_hMapping->KeepLocked();
    SetLastError(ERROR_TIMEOUT);
    DumpNtError();
    return 0;
  }
  m_pView = m_hMapping->Map();
  if (!m_pView) {
    m_hMapping->Unlock();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  SetLastError(static_cast<RegServiceBlock*>(m_pView)->result);
  if (unmap) CloseNtService();
  if (m_lLastError != ERROR_SUCCESS) DumpNtError();
  return m_lLastError == ERROR_SUCCESS;
}

void CRegistryKey::CloseNtService() {
  if (m_pView) {
    m_hMapping->Unmap(m_pView);
    m_pView = nullptr;
  }
  if (m_hMapping) m_hMapping->Unlock();
}

void CRegistryKey::DumpNtError() {}

void CRegistryKey::CloseServiceObjects() {
  delete m_hMapping;
  delete m_hSendEvent;
  delete m_hAckEvent;
  m_hMapping = nullptr;
  m_hSendEvent = nullptr;
  m_hAckEvent = nullptr;
}
