#include "tavobj/zel_database.h"

#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_map.h"
#include "tavobj/engine/store_path.h"
#include "tavobj/path.h"
#include "tavobj/platform/archive.h"
#include "tavobj/platform/file.h"
#include "tavobj/zel_recordset.h"

IMPLEMENT_DYNAMIC(CZelDatabase, CObject)

CZelDatabase::~CZelDatabase() { Close(); }

int CZelDatabase::Create() { return 0; }

int CZelDatabase::Open(const char* path, int option2, int readOnly) {
  Close();
  return OpenHandle(path, option2, readOnly, true);
}

// The path and arguments are remembered only once the engine has opened the store, so that a
// failed Open leaves ReOpen with the store that was opened last.
int CZelDatabase::OpenHandle(const char* path, int option2, int readOnly, bool rememberPath) {
  DWORD flags = 0;
  if (option2) flags |= kZdbOpenExclusive;
  if (readOnly) flags |= kZdbOpenReadOnly;
  ZELDB* handle = ZDBInit(0, path, flags, kZdbInterfaceVersion);
  if (!handle) {
    m_wLastError = ZDBInitError();  // why, so that no failure shows a status of 0
    return 0;
  }
  m_pHandle = handle;
  m_wLastError = handle->wInitStatus;
  m_bOpen = 1;
  m_bReadOnly = readOnly;
  m_nOption2 = option2;
  if (rememberPath) m_strDatabaseName = path;
  m_bCanUpdate = m_bReadOnly ? 0 : 1;
  if (m_wLastError == kZdbNoTables) return Create();
  return 1;
}

int CZelDatabase::ReOpen() {
  if (m_strDatabaseName.IsEmpty()) return 0;
  if (m_pHandle && m_bOpen) return 1;
  m_pHandle = nullptr;
  m_bOpen = 0;
  return OpenHandle(m_strDatabaseName, m_nOption2, m_bReadOnly, false);
}

void CZelDatabase::Close() {
  ReleaseAllRecordsets();
  m_bOpen = 0;
  m_bCanUpdate = 0;
  m_bPrimaryCursorInUse = 0;
  if (m_pHandle) {
    if (m_bInTransaction) Rollback();
    // The work of a lock still held is committed now; a failure there is the caller's to know.
    if (WORD status = ZDBDone(m_pHandle)) m_wLastError = status;
    m_pHandle = nullptr;
  }
}

void CZelDatabase::ReportFailure(WORD status) {
  m_wLastError = status;
  for (POSITION position = m_Recordsets.GetHeadPosition(); position;) {
    static_cast<CZelRecordset*>(m_Recordsets.GetNext(position))->SetLastError(status);
  }
}

int CZelDatabase::IsValid() {
  m_wLastError = ZDBValidateZelDB(m_pHandle);
  return m_wLastError == 0;
}

int CZelDatabase::BeginTrans() {
  m_wLastError = ZDBTransactionBegin(m_pHandle);
  m_bInTransaction = m_wLastError == 0 ? 1 : 0;
  return m_bInTransaction;
}

int CZelDatabase::CommitTrans() {
  m_bInTransaction = 0;
  m_wLastError = ZDBTransactionEnd(m_pHandle, 1);
  return m_wLastError == 0;
}

int CZelDatabase::Rollback() {
  m_bInTransaction = 0;
  m_wLastError = ZDBTransactionEnd(m_pHandle, 0);
  return m_wLastError == 0;
}

int CZelDatabase::Commit() {
  const DWORD now = static_cast<DWORD>(std::time(nullptr));
  if (ZdbIsServerStorePath(m_strDatabaseName)) {
    m_wLastError = ZDBSetChangeMark(m_pHandle, now);
    return m_wLastError == kZdbOk;
  }
  CPathSpec marker(m_strDatabaseName);
  marker.SetExtension(".SEM");
  CMemFile content;
  CArchive archive(&content, CArchive::store);
  archive << now;
  archive.Close();
  // The new marker replaces the old one whole, so that a full disk leaves the old one in place
  // rather than an empty file.
  std::string host_path;
  const std::vector<BYTE>& bytes = content.GetData();
  if (!platform::ToHostPath(marker, &host_path) ||
      !platform::FileSystem::Default()->WriteFileAtomically(host_path, std::string(bytes.begin(), bytes.end()))) {
    m_wLastError = kZdbMarkerFailed;  // other processes miss this change notice; the store has it
    return 0;
  }
  return 1;
}

CZelRecordset* CZelDatabase::GetRecordset(const char* tableName) {
  for (POSITION position = m_Recordsets.GetHeadPosition(); position;) {
    auto* recordset = static_cast<CZelRecordset*>(m_Recordsets.GetNext(position));
    // A recordset without references is one whose open failed, waiting for its holder's release.
    // It may still stand on the database's handle and so report that handle's table; handing it
    // out again would let that release destroy it under the new holder.
    if (recordset->GetReferences() == 0) continue;
    if (recordset->IsOnTable(tableName)) {
      recordset->AddRef(tableName);
      return recordset;
    }
  }
  auto* recordset = new (std::nothrow) CZelRecordset(this, 0);
  if (!recordset) return nullptr;
  recordset->AddRef(tableName);
  m_Recordsets.AddTail(recordset);
  return recordset;
}

void CZelDatabase::ReleaseRecordset(CZelRecordset* recordset) {
  if (!recordset) return;
  if (recordset->Release() == 0) {
    if (POSITION position = m_Recordsets.Find(recordset)) m_Recordsets.RemoveAt(position);
    delete recordset;
  } else {
    recordset->SelectIndex(0);
  }
}

void CZelDatabase::ReleaseAllRecordsets() {
  for (POSITION position = m_Recordsets.GetHeadPosition(); position;) {
    delete static_cast<CZelRecordset*>(m_Recordsets.GetNext(position));
  }
  m_Recordsets.RemoveAll();
}
