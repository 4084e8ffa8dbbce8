// CZelBookmark: remembers a recordset's current record by its key field value and its position,
// and finds it again after the cursor has moved.
#ifndef TAVOBJ_ZEL_BOOKMARK_H_
#define TAVOBJ_ZEL_BOOKMARK_H_

#include "tavobj/platform/types.h"
#include "tavobj/zel_field_info.h"

class CZelRecordset;

class CZelBookmark {
 public:
  CZelBookmark() = default;
  CZelBookmark(CZelRecordset* recordset, const char* keyFieldName) { Set(recordset, keyFieldName); }
  ~CZelBookmark();
  CZelBookmark(const CZelBookmark&) = delete;
  CZelBookmark& operator=(const CZelBookmark&) = delete;

  // Saves the current record's key (the named field's buffer) and position.
  void Set(CZelRecordset* recordset, const char* keyFieldName);
  // Seeks the saved key in the key field's index and walks the records with that key until the
  // saved position. 1 when it was found, when no record has the key (the cursor does not move),
  // or when the records with the key run to the end of the table; 0 on reaching a record with
  // another key, or when nothing was saved. A second Goto needs a new Set.
  int Goto();

 private:
  void FreeSavedKey();

  CZelRecordset* m_pRecordset = nullptr;
  CZelFieldInfo m_KeyInfo;
  BYTE* m_pSavedKey = nullptr;  // owned copy of the key buffer; null when none is saved
  DWORD m_dwPosition = 0;
  CString m_strKeyName;
};

#endif  // TAVOBJ_ZEL_BOOKMARK_H_
