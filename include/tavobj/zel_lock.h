// CZelLock and CZelReadLock: scoped guards that hold the store's write lock or read lock for the
// lifetime of a block. Callers check IsLocked() after construction and skip their work when the
// lock was refused. A guard with no database, or with a closed one, takes nothing, reports
// IsLocked() true and releases nothing.
#ifndef TAVOBJ_ZEL_LOCK_H_
#define TAVOBJ_ZEL_LOCK_H_

#include "tavobj/platform/types.h"

class CZelDatabase;

class CZelLock {
 public:
  explicit CZelLock(CZelDatabase* database = nullptr);
  ~CZelLock();
  CZelLock(const CZelLock&) = delete;
  CZelLock& operator=(const CZelLock&) = delete;

  int IsLocked() const { return m_wStatus == 0; }

 private:
  WORD m_wStatus = 0;  // the engine's lock status; 0 means held
  CZelDatabase* m_pDatabase;
};

class CZelReadLock {
 public:
  explicit CZelReadLock(CZelDatabase* database = nullptr);
  ~CZelReadLock();
  CZelReadLock(const CZelReadLock&) = delete;
  CZelReadLock& operator=(const CZelReadLock&) = delete;

  int IsLocked() const { return m_wStatus == 0; }

 private:
  WORD m_wStatus = 0;
  CZelDatabase* m_pDatabase;
};

#endif  // TAVOBJ_ZEL_LOCK_H_
