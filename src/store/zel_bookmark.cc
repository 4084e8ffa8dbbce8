#include "tavobj/zel_bookmark.h"

#include <cstring>

#include "tavobj/zel_recordset.h"

CZelBookmark::~CZelBookmark() { FreeSavedKey(); }

void CZelBookmark::FreeSavedKey() {
  delete[] m_pSavedKey;
  m_pSavedKey = nullptr;
}

void CZelBookmark::Set(CZelRecordset* recordset, const char* keyFieldName) {
  FreeSavedKey();
  m_pRecordset = recordset;
  m_strKeyName = keyFieldName;
  m_KeyInfo = CZelFieldInfo();
  if (!recordset) return;
  recordset->GetFieldInfo(keyFieldName, m_KeyInfo);
  m_dwPosition = recordset->GetAbsolutePosition();
  if (!m_KeyInfo.HasBuffer()) return;
  m_pSavedKey = new BYTE[m_KeyInfo.GetBufSize()];
  std::memcpy(m_pSavedKey, m_KeyInfo.GetBuffer(), m_KeyInfo.GetBufSize());
}

int CZelBookmark::Goto() {
  // Without a saved key (no Set, a field that does not exist, or a Goto already made) there is
  // nothing to find.
  if (!m_pSavedKey || !m_pRecordset) return 0;
  int result = 1;
  BYTE* key = m_KeyInfo.GetBuffer();
  const DWORD size = m_KeyInfo.GetBufSize();
  std::memcpy(key, m_pSavedKey, size);
  m_pRecordset->SelectIndex(static_cast<int>(m_KeyInfo.lpField->dwIndex));
  if (m_pRecordset->Seek(m_strKeyName, kZdbFindEqual)) {
    ZDBRecordRead(m_pRecordset->GetHandle());
    for (;;) {
      if (m_pRecordset->GetAbsolutePosition() == m_dwPosition) break;
      if (std::memcmp(key, m_pSavedKey, size) != 0) {
        result = 0;
        break;
      }
      if (ZDBRecordSkip(m_pRecordset->GetHandle(), m_pRecordset->GetIndex(), kZdbSkipNext) != 0) break;
    }
  }
  FreeSavedKey();
  return result;
}
