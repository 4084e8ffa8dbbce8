// CZelFieldInfo: a view of one field of a cursor's current record — the engine's field
// information record itself. It reaches the field's live value buffer inside the engine and
// converts between the field's stored type and text, 32-bit, 16-bit, float and boolean values.
// A store into the buffer takes effect at the next add or update of the record.
//
// An empty record (a failed lookup) has no buffer: HasBuffer() is 0, conversions give empty
// values and stores do nothing. Copying copies the record; copies share the engine's buffer,
// which stays valid while the cursor that filled the record is open.
#ifndef TAVOBJ_ZEL_FIELD_INFO_H_
#define TAVOBJ_ZEL_FIELD_INFO_H_

#include <cstring>

#include "tavobj/engine/schema_types.h"
#include "tavobj/platform/cstring.h"
#include "tavobj/platform/types.h"

class CZelFieldInfo : public tagSCHMFLDREC {
 public:
  CZelFieldInfo() { std::memset(static_cast<tagSCHMFLDREC*>(this), 0, sizeof(tagSCHMFLDREC)); }

  int GetType() const { return lpField ? lpField->bType : 0; }
  CString GetName() const { return CString(lpszName); }
  BYTE* GetBuffer() const { return lpField ? lpField->lpBuffer : nullptr; }
  DWORD GetBufSize() const { return lpField ? lpField->dwBufSize : 0; }
  DWORD GetDataLen() const { return lpField ? lpField->dwDataLen : 0; }
  int IsReadOnly() const { return lpField && (lpField->bFlags & kZdbFieldReadOnly) ? 1 : 0; }
  int IsHidden() const { return lpField && (lpField->bFlags & kZdbFieldHidden) ? 1 : 0; }
  int HasBuffer() const { return GetBuffer() != nullptr; }

  // Zeroes the whole buffer.
  void Clear();
  // Stores a value, converted to the field's type (see the .cc for the conversion table).
  void SetValue(const char* text);
  void SetValue(WORD value);
  void SetValue(DWORD value);
  void SetValue(float value);
  // Copies `length` bytes (at most the buffer size) when length is non-zero, and always makes
  // that the field's data length.
  void SetValue(const void* bytes, DWORD length);

  CString AsString() const;
  DWORD AsDWord() const;
  WORD AsWord() const;
  float AsFloat() const;
  // AsDWord() unchanged: non-zero means true.
  int AsBoolean() const { return static_cast<int>(AsDWord()); }
};

#endif  // TAVOBJ_ZEL_FIELD_INFO_H_
