#include "tavobj/zel_lock.h"

#include "tavobj/zel_database.h"

namespace {

bool IsUsable(const CZelDatabase* database) { return database && database->IsOpen(); }

}  // namespace

CZelLock::CZelLock(CZelDatabase* database) : m_pDatabase(database) {
  if (IsUsable(m_pDatabase)) m_wStatus = ZDBFileLock(m_pDatabase->GetHandle());
}

CZelLock::~CZelLock() { Unlock(); }

int CZelLock::Unlock() {
  if (m_bEnded || !IsLocked() || !IsUsable(m_pDatabase)) return 1;
  m_bEnded = true;
  const WORD status = ZDBFileUnlock(m_pDatabase->GetHandle());
  if (status == 0) return 1;
  m_pDatabase->ReportFailure(status);
  return 0;
}

CZelReadLock::CZelReadLock(CZelDatabase* database) : m_pDatabase(database) {
  if (IsUsable(m_pDatabase)) m_wStatus = ZDBReadLock(m_pDatabase->GetHandle());
}

CZelReadLock::~CZelReadLock() {
  if (IsLocked() && IsUsable(m_pDatabase)) ZDBReadUnlock(m_pDatabase->GetHandle());
}
