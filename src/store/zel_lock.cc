#include "tavobj/zel_lock.h"

#include "tavobj/zel_database.h"

namespace {

bool IsUsable(const CZelDatabase* database) { return database && database->IsOpen(); }

}  // namespace

CZelLock::CZelLock(CZelDatabase* database) : m_pDatabase(database) {
  if (IsUsable(m_pDatabase)) m_wStatus = ZDBFileLock(m_pDatabase->GetHandle());
}

CZelLock::~CZelLock() {
  if (IsLocked() && IsUsable(m_pDatabase)) ZDBFileUnlock(m_pDatabase->GetHandle());
}

CZelReadLock::CZelReadLock(CZelDatabase* database) : m_pDatabase(database) {
  if (IsUsable(m_pDatabase)) m_wStatus = ZDBReadLock(m_pDatabase->GetHandle());
}

CZelReadLock::~CZelReadLock() {
  if (IsLocked() && IsUsable(m_pDatabase)) ZDBReadUnlock(m_pDatabase->GetHandle());
}
