// CZelRecordset: a cursor on one table of an open store, handed out by CZelDatabase's cache.
//
// It positions on records by index (SelectIndex, Seek, Move), reads the current record into the
// engine's field value buffers (Edit) and writes the buffers back (AddNew + Update, Update after
// Edit, Delete). Derived recordsets move bound members through DoFieldExchange.
//
// The first recordset open on a database uses the database's own engine handle as its cursor; the
// others get cursors of their own. Every engine status lands in GetLastError(); operations that
// return int give 1 only for status 0. Update and Delete do nothing on a store that cannot be
// updated. Holders of one cached recordset share its cursor, current record and index.
#ifndef TAVOBJ_ZEL_RECORDSET_H_
#define TAVOBJ_ZEL_RECORDSET_H_

#include <utility>
#include <vector>

#include "tavobj/engine/zeldb.h"
#include "tavobj/platform/cstring.h"
#include "tavobj/platform/object.h"
#include "tavobj/platform/types.h"
#include "tavobj/zel_field_info.h"

class CZelDatabase;
class CZelFieldExchange;

class CZelRecordset : public CObject {
  DECLARE_DYNAMIC(CZelRecordset)

 public:
  // Move counts that mean "first" and "last".
  static constexpr long kMoveFirst = 2147483647;
  static constexpr long kMoveLast = 2147483646;

  CZelRecordset() = default;
  // Bound to `database` (not owned); `tableNumber` is what Open(WORD) opens when given 0.
  explicit CZelRecordset(CZelDatabase* database, WORD tableNumber = 0)
      : m_pDatabase(database), m_dwIndex(tableNumber) {}
  ~CZelRecordset() override;
  CZelRecordset(const CZelRecordset&) = delete;
  CZelRecordset& operator=(const CZelRecordset&) = delete;

  // Opens the table with this number (a number above 0 replaces the one given at construction).
  virtual int Open(WORD tableNumber);
  // Opens the named table (a value below 65536 in place of the pointer names a table by number),
  // selects its default index and leaves the begin-of-file flag set.
  virtual int Open(const char* tableName);
  // Moves by `count` records in the order of the current index; see the .cc for the table of
  // counts and flags. 1 when the last engine status is 0.
  virtual int Move(long count);
  // Clears the record (InitRecord) and marks it for adding at the next Update.
  virtual int AddNew();
  // Reads the current record into the buffers and loads the bound members.
  virtual int Edit();
  // Stores the bound members and adds (after AddNew) or rewrites the record.
  virtual int Update();
  // Deletes the current record and clears the bound members.
  virtual int Delete();
  virtual void CancelUpdate();
  // Moves bound members for `exchange`; this class binds none.
  virtual void DoFieldExchange(CZelFieldExchange* exchange);

  void Close();
  int IsOpen() const { return m_pCursor != nullptr; }

  // A non-zero index becomes current (low 16 bits); 0 selects the table's default index.
  void SelectIndex(int index);
  DWORD GetIndex() const { return m_dwIndex; }
  DWORD GetNumFlds() const;
  DWORD GetNumIdxs() const;

  // Stands on the first record whose key in the current index equals the key field's buffer.
  int Seek(CZelFieldInfo& key, int mode);
  int Seek(UINT fieldNumber, int mode);
  int Seek(const char* fieldName, int mode);

  int MoveNext() { return Move(1); }
  int MovePrev() { return Move(-1); }
  int MoveFirst() { return Move(kMoveFirst); }
  int MoveLast() { return Move(kMoveLast); }
  int IsBOF() const { return m_bBOF; }
  int IsEOF() const { return m_bEOF; }

  void InitRecord();

  // The information of one field; a failed lookup by name leaves an empty record. Lookups by name
  // go through the names of the cursor's current table, read once per table.
  int GetFieldInfo(UINT fieldNumber, CZelFieldInfo& info);
  int GetFieldInfo(const char* fieldName, CZelFieldInfo& info);
  CZelFieldInfo GetFieldInfo(const char* fieldName);

  int SetAbsolutePosition(DWORD position);
  DWORD GetAbsolutePosition();
  DWORD GetUniqueId();
  // The table's record count, or -1 when closed.
  LONG GetRecordCount();
  // The open table's name, or "<Invalid>" when closed.
  CString GetTableName() const;
  // Nonzero when the recordset is open on the table named `tableName`; builds no name.
  int IsOnTable(const char* tableName) const;

  // One more reference; opens the table first when unreferenced or closed. The new count.
  DWORD AddRef(const char* tableName);
  // One reference less; closes the table at 0. The new count.
  DWORD Release();
  DWORD GetReferences() const { return m_dwReferences; }

  CZelDatabase* GetZelDB() const { return m_pDatabase; }
  ZELDB* GetDB() const;
  ZELDB* GetHandle() const { return m_pCursor; }
  WORD GetLastError() const { return m_wLastError; }
  void SetLastError(WORD status) { m_wLastError = status; }

 protected:
  void SetBOF(int bof) { m_bBOF = bof; }
  void SetEOF(int eof) { m_bEOF = eof; }
  void MarkForAddNew() { m_bAddNew = 1; }
  void MarkForUpdate() { m_bAddNew = 0; }

  CZelDatabase* m_pDatabase = nullptr;
  ZELDB* m_pCursor = nullptr;
  WORD m_wLastError = 0;
  DWORD m_dwIndex = 0;  // before opening: the table number; after: the index of Move and Seek
  int m_bAddNew = 0;
  int m_bBOF = 0;
  int m_bEOF = 0;
  DWORD m_dwReferences = 0;

 private:
  // One engine skip in the current index; the status, kept as the last error.
  int Skip(int mode);
  // The number of the field named `fieldName` in the cursor's current table, or -1.
  long FieldNumber(const char* fieldName);

  bool m_bHoldsPrimaryCursor = false;  // this recordset took the database's own handle
  // The field names of the table that m_pNamesOf names (the cursor's lpszTableName when they were
  // read; a cursor that moves to another table shows another name), and the field numbers of the
  // name pointers asked for so far (callers pass the same constants again and again).
  std::vector<CString> m_FieldNames;
  std::vector<std::pair<const char*, long>> m_FieldsByPointer;
  const char* m_pNamesOf = nullptr;
};

#endif  // TAVOBJ_ZEL_RECORDSET_H_
