// CZelLock and CZelReadLock: scoped guards that hold the store's write lock or read lock for the
// lifetime of a block. Callers check IsLocked() after construction and skip their work when the
// lock was refused. A guard with no database, or with a closed one, takes nothing, reports
// IsLocked() true and releases nothing.
//
// Ending a write lock commits its work. When that fails (a full disk, an I/O error, a read-only
// medium; the engine then keeps none of the lock's work), the database and its cached recordsets
// get the status (kZdbCommitFailed) as their last error. Unlock() ends the lock early and says
// whether the work was committed.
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
  // The engine's answer to the lock request: 0 when the lock is held, else why it was refused.
  WORD GetStatus() const { return m_wStatus; }
  // Ends the lock now (the destructor then does nothing): 1 when its work was committed, or when
  // there was no lock to end; 0 when the commit failed, with the status reported as above.
  int Unlock();

 private:
  WORD m_wStatus = 0;  // the engine's lock status; 0 means held
  CZelDatabase* m_pDatabase;
  bool m_bEnded = false;
};

class CZelReadLock {
 public:
  explicit CZelReadLock(CZelDatabase* database = nullptr);
  ~CZelReadLock();
  CZelReadLock(const CZelReadLock&) = delete;
  CZelReadLock& operator=(const CZelReadLock&) = delete;

  int IsLocked() const { return m_wStatus == 0; }
  WORD GetStatus() const { return m_wStatus; }

 private:
  WORD m_wStatus = 0;
  CZelDatabase* m_pDatabase;
};

#endif  // TAVOBJ_ZEL_LOCK_H_
