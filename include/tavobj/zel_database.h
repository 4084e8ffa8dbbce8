// CZelDatabase: one open store file of the record-store engine, with the cache of shared table
// cursors (recordsets) that the persistent objects use.
//
// The database owns the engine handle and every recordset in its cache. GetRecordset hands out
// the cached recordset of a table, counted; each GetRecordset must be paired with one
// ReleaseRecordset. A recordset must not outlive its database. Operations that return int give
// 1 for success and 0 for failure; the engine status that explains a failure is GetLastError().
// Not shared between threads.
#ifndef TAVOBJ_ZEL_DATABASE_H_
#define TAVOBJ_ZEL_DATABASE_H_

#include "tavobj/engine/zeldb.h"
#include "tavobj/platform/cstring.h"
#include "tavobj/platform/object.h"
#include "tavobj/platform/object_list.h"
#include "tavobj/platform/types.h"

class CZelRecordset;

class CZelDatabase : public CObject {
  DECLARE_DYNAMIC(CZelDatabase)

 public:
  CZelDatabase() = default;
  ~CZelDatabase() override;
  CZelDatabase(const CZelDatabase&) = delete;
  CZelDatabase& operator=(const CZelDatabase&) = delete;

  // Builds the schema of a new store; this class has none and returns 0.
  virtual int Create();
  // Closes what is open, then opens the store at `path` (see the engine's ZDBInit; `option2`
  // non-zero opens it exclusively, `readOnly` non-zero for reading only). A store without tables
  // is handed to Create(), whose result is returned. A null handle from the engine gives 0 with
  // the engine's reason (ZDBInitError) as the last error; any other status counts as open and
  // gives 1.
  virtual int Open(const char* path, int option2, int readOnly);
  // Opens again with the remembered path and arguments; 1 at once when already open, 0 when the
  // database was never opened.
  int ReOpen();
  // Destroys every cached recordset, rolls back an open transaction and closes the engine handle.
  // When the work of a lock still held cannot be committed, the last error is kZdbCommitFailed.
  void Close();

  int IsOpen() const { return m_bOpen; }
  int CanUpdate() const { return m_bCanUpdate; }
  int CanTransact() const { return 1; }
  ZELDB* GetHandle() const { return m_pHandle; }
  operator ZELDB*() const { return m_pHandle; }  // NOLINT: the handle, as engine calls take it
  CString GetDatabaseName() const { return m_strDatabaseName; }
  WORD GetLastError() const { return m_wLastError; }
  void SetLastError(WORD status) { m_wLastError = status; }
  // Makes `status` the last error of the database and of every cached recordset: a failure found
  // outside their own calls, such as a write lock whose work could not be committed (CZelLock).
  void ReportFailure(WORD status);

  // The engine's validation of the store.
  int IsValid();
  int BeginTrans();
  int CommitTrans();
  int Rollback();
  // Writes the change-marker file: the store's path with the extension ".SEM", holding the time of
  // the call (32-bit seconds since 1970, UTC) through an archive. The new marker replaces the old
  // one whole. 0 with kZdbMarkerFailed as the last error when it cannot be written (a full disk, a
  // read-only medium); the old marker, if any, then stays. A store on a server has no folder that
  // every machine sees: the time goes into the store itself as its change mark (ZDBSetChangeMark),
  // and a failure leaves the engine's status as the last error.
  int Commit();

  // The cached recordset of `tableName` (exact name), with one more reference; a new one is made,
  // opened and cached when there is none, also when the open fails (its own last error then tells
  // why and its reference count is 0). Null only when no object can be made.
  CZelRecordset* GetRecordset(const char* tableName);
  // Drops one reference; at 0 the recordset is closed, removed from the cache and destroyed,
  // otherwise the table's default index is selected again for the remaining holders.
  void ReleaseRecordset(CZelRecordset* recordset);
  // Destroys every cached recordset, whatever its count.
  void ReleaseAllRecordsets();

 protected:
  // Steps 2 to 5 of Open: opens the store at `path` and, on success, remembers the arguments
  // (and the path when `rememberPath` is set).
  int OpenHandle(const char* path, int option2, int readOnly, bool rememberPath);

  ZELDB* m_pHandle = nullptr;
  int m_bOpen = 0;
  int m_bCanUpdate = 0;
  int m_bReadOnly = 0;
  int m_nOption2 = 0;
  int m_bInTransaction = 0;
  int m_bPrimaryCursorInUse = 0;  // a recordset uses m_pHandle itself as its cursor
  WORD m_wLastError = 0;
  CString m_strDatabaseName;
  CObList m_Recordsets;  // CZelRecordset*, owned

  friend class CZelRecordset;  // takes and frees the primary cursor
};

#endif  // TAVOBJ_ZEL_DATABASE_H_
