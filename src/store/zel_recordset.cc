#include "tavobj/zel_recordset.h"

#include <cstring>

#include "tavobj/zel_database.h"
#include "tavobj/zel_field_exchange.h"

IMPLEMENT_DYNAMIC(CZelRecordset, CObject)

CZelRecordset::~CZelRecordset() { Close(); }

int CZelRecordset::Open(WORD tableNumber) {
  if (tableNumber > 0) m_dwIndex = tableNumber;
  return Open(ZdbTableNumber(static_cast<WORD>(m_dwIndex)));
}

int CZelRecordset::Open(const char* tableName) {
  Close();  // opening again must not leak the cursor of an earlier open
  if (!m_pDatabase) {
    m_wLastError = kZdbInvalidHandle;
    return 0;
  }
  if (m_pDatabase->m_bPrimaryCursorInUse) {
    m_wLastError = SchmOpenTable(m_pDatabase->GetHandle(), tableName, 0, &m_pCursor);
  } else {
    // The first recordset of a database works on the database's own handle.
    m_pCursor = m_pDatabase->GetHandle();
    m_wLastError = SchmSetCurrentTbl(m_pCursor, tableName, 0);
    m_bHoldsPrimaryCursor = m_wLastError == 0;
    m_pDatabase->m_bPrimaryCursorInUse = m_bHoldsPrimaryCursor ? 1 : 0;
  }
  m_bBOF = m_wLastError == 0 ? 1 : 0;
  if (m_wLastError == 0) {
    CZelFieldInfo scratch;
    GetFieldInfo(0u, scratch);
    SelectIndex(0);
  }
  return m_wLastError == 0;
}

void CZelRecordset::Close() {
  if (!IsOpen()) return;
  if (m_pDatabase && m_pCursor == m_pDatabase->GetHandle()) {
    // Only the recordset that took the database's handle gives it back; one whose open failed on
    // it never held it, and must not free it under the recordset that does.
    if (m_bHoldsPrimaryCursor) m_pDatabase->m_bPrimaryCursorInUse = 0;
  } else {
    SchmCloseTable(m_pCursor);
  }
  m_bHoldsPrimaryCursor = false;
  m_pCursor = nullptr;
}

void CZelRecordset::SelectIndex(int index) {
  if (index != 0) {
    m_dwIndex = static_cast<DWORD>(index) & 0xFFFF;
  } else if (m_pCursor) {
    m_dwIndex = m_pCursor->wDefaultIndex;
  }
}

DWORD CZelRecordset::GetNumFlds() const { return m_pCursor ? m_pCursor->dwNumFields : 0; }

DWORD CZelRecordset::GetNumIdxs() const { return m_pCursor ? m_pCursor->dwNumIndexes : 0; }

int CZelRecordset::Seek(CZelFieldInfo& key, int mode) {
  CZelFieldExchange exchange(CZelFieldExchange::opStore, this);
  DoFieldExchange(&exchange);
  m_wLastError = ZDBRecordFind(m_pCursor, m_dwIndex, key.GetBuffer(), mode, key.GetDataLen());
  return m_wLastError == 0;
}

int CZelRecordset::Seek(UINT fieldNumber, int mode) {
  CZelFieldInfo key;
  GetFieldInfo(fieldNumber, key);
  return Seek(key, mode);
}

int CZelRecordset::Seek(const char* fieldName, int mode) {
  CZelFieldInfo key;
  GetFieldInfo(fieldName, key);
  return Seek(key, mode);
}

int CZelRecordset::Skip(int mode) {
  m_wLastError = ZDBRecordSkip(m_pCursor, m_dwIndex, mode);
  return m_wLastError;
}

// Count            Action
// 0                nothing; the result reflects the last error of earlier calls
// 1 / -1           one skip next / previous; eof / bof from its status, the other flag cleared
// kMoveFirst       bof = 1, eof = 0, then skip first
// kMoveLast        bof = 0, eof = 1, then skip last
// other positive   0 at once when eof is set; else skip next while eof is clear, count times at
//                  most, eof from each status; then bof = 0
// other negative   the mirror image with bof and skip previous
int CZelRecordset::Move(long count) {
  if (count == 1) {
    m_bEOF = Skip(kZdbSkipNext) != 0;
    m_bBOF = 0;
  } else if (count == -1) {
    m_bBOF = Skip(kZdbSkipPrevious) != 0;
    m_bEOF = 0;
  } else if (count == kMoveFirst) {
    m_bBOF = 1;
    m_bEOF = 0;
    Skip(kZdbSkipFirst);
  } else if (count == kMoveLast) {
    m_bBOF = 0;
    m_bEOF = 1;
    Skip(kZdbSkipLast);
  } else if (count > 0) {
    if (m_bEOF) return 0;
    for (long step = 0; step < count && !m_bEOF; ++step) m_bEOF = Skip(kZdbSkipNext) != 0;
    m_bBOF = 0;
  } else if (count < 0) {
    if (m_bBOF) return 0;
    for (long step = 0; step > count && !m_bBOF; --step) m_bBOF = Skip(kZdbSkipPrevious) != 0;
    m_bEOF = 0;
  }
  return m_wLastError == 0;
}

void CZelRecordset::InitRecord() {
  CZelFieldExchange exchange(CZelFieldExchange::opInitialize, this);
  DoFieldExchange(&exchange);
}

int CZelRecordset::AddNew() {
  InitRecord();
  m_bAddNew = 1;
  return 1;
}

int CZelRecordset::Edit() {
  m_wLastError = ZDBRecordRead(m_pCursor);
  if (m_wLastError == 0) {
    CZelFieldExchange exchange(CZelFieldExchange::opLoad, this);
    DoFieldExchange(&exchange);
    m_bAddNew = 0;
  }
  return m_wLastError == 0;
}

int CZelRecordset::Update() {
  if (!m_pDatabase || !m_pDatabase->CanUpdate()) return 0;
  CZelFieldExchange exchange(CZelFieldExchange::opStore, this);
  DoFieldExchange(&exchange);
  if (m_bAddNew) {
    m_wLastError = ZDBRecordAdd(m_pCursor);
    m_bAddNew = 0;
  } else {
    m_wLastError = ZDBRecordUpdate(m_pCursor);
  }
  return m_wLastError == 0;
}

int CZelRecordset::Delete() {
  if (!m_pDatabase || !m_pDatabase->CanUpdate()) return 0;
  m_wLastError = ZDBRecordDelete(m_pCursor);
  if (m_wLastError == 0) InitRecord();
  return m_wLastError == 0;
}

void CZelRecordset::CancelUpdate() {
  InitRecord();
  m_bAddNew = 0;
}

void CZelRecordset::DoFieldExchange(CZelFieldExchange* exchange) {}

int CZelRecordset::GetFieldInfo(UINT fieldNumber, CZelFieldInfo& info) {
  m_wLastError = SchmGetFieldInfo(m_pCursor, fieldNumber, &info, kSchmFieldRecordSize);
  return m_wLastError == 0;
}

long CZelRecordset::FieldNumber(const char* fieldName) {
  constexpr size_t kMostPointers = 64;  // beyond this, callers build names: start the list again
  const DWORD count = GetNumFlds();
  if (m_pNamesOf != m_pCursor->lpszTableName || m_FieldNames.size() != count) {
    m_FieldNames.clear();
    m_FieldsByPointer.clear();
    CZelFieldInfo info;
    for (DWORD field = 0; field < count && GetFieldInfo(field, info); ++field) {
      m_FieldNames.emplace_back(info.lpszName ? info.lpszName : "");
    }
    m_pNamesOf = m_FieldNames.size() == count ? m_pCursor->lpszTableName : nullptr;
  }
  for (const auto& [pointer, field] : m_FieldsByPointer) {
    if (pointer == fieldName) return field;
  }
  for (size_t field = 0; field < m_FieldNames.size(); ++field) {
    if (std::strcmp(m_FieldNames[field].c_str(), fieldName) != 0) continue;
    if (m_FieldsByPointer.size() == kMostPointers) m_FieldsByPointer.clear();
    m_FieldsByPointer.emplace_back(fieldName, static_cast<long>(field));
    return static_cast<long>(field);
  }
  return -1;
}

int CZelRecordset::GetFieldInfo(const char* fieldName, CZelFieldInfo& info) {
  // The engine's own record of the field says whether the names read earlier still hold; when
  // they do not, they are read again once.
  for (int attempt = 0; fieldName && IsOpen() && attempt < 2; ++attempt) {
    const long field = FieldNumber(fieldName);
    if (field < 0 && attempt == 0 && m_pNamesOf) break;  // the names are current: there is none
    if (field >= 0 && GetFieldInfo(static_cast<UINT>(field), info) && info.lpszName &&
        std::strcmp(info.lpszName, fieldName) == 0) {
      return 1;
    }
    m_pNamesOf = nullptr;
  }
  info = CZelFieldInfo();
  return 0;
}

CZelFieldInfo CZelRecordset::GetFieldInfo(const char* fieldName) {
  CZelFieldInfo info;
  GetFieldInfo(fieldName, info);
  return info;
}

int CZelRecordset::SetAbsolutePosition(DWORD position) {
  m_wLastError = ZDBRecordSet(m_pCursor, position);
  return m_wLastError == 0;
}

DWORD CZelRecordset::GetAbsolutePosition() { return ZDBRecordGet(m_pCursor); }

DWORD CZelRecordset::GetUniqueId() { return ZDBUniqueIDGet(m_pCursor); }

LONG CZelRecordset::GetRecordCount() {
  return IsOpen() ? static_cast<LONG>(ZDBTblRecordCount(m_pCursor)) : -1;
}

CString CZelRecordset::GetTableName() const {
  if (!IsOpen()) return CString("<Invalid>");
  return CString(m_pCursor->lpszTableName);
}

int CZelRecordset::IsOnTable(const char* tableName) const {
  return IsOpen() && tableName && m_pCursor->lpszTableName && std::strcmp(m_pCursor->lpszTableName, tableName) == 0;
}

DWORD CZelRecordset::AddRef(const char* tableName) {
  if (m_dwReferences > 0 && IsOpen()) return ++m_dwReferences;
  Open(tableName);
  if (m_wLastError == 0) ++m_dwReferences;
  return m_dwReferences;
}

DWORD CZelRecordset::Release() {
  if (m_dwReferences > 0 && --m_dwReferences == 0) Close();
  return m_dwReferences;
}

ZELDB* CZelRecordset::GetDB() const { return m_pDatabase ? m_pDatabase->GetHandle() : nullptr; }
