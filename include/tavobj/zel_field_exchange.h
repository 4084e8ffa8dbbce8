// CZelFieldExchange and the exchange functions: how persistent objects move their members to and
// from the fields of a recordset's current record.
//
// An exchange carries an operation and a recordset. Each exchange function fetches the named
// field's information from that recordset and then, by operation:
//   0 initialise  clear the field, then reset the member from the cleared field
//   1 store       member into the field buffer
//   2 load        field buffer into the member
//   3 none        nothing
#ifndef TAVOBJ_ZEL_FIELD_EXCHANGE_H_
#define TAVOBJ_ZEL_FIELD_EXCHANGE_H_

#include "tavobj/platform/cstring.h"
#include "tavobj/platform/types.h"

class CZelRecordset;

class CZelFieldExchange {
 public:
  enum Operation : DWORD { opInitialize = 0, opStore = 1, opLoad = 2, opNone = 3 };

  CZelFieldExchange() = default;
  CZelFieldExchange(DWORD operation, CZelRecordset* recordset) : m_dwOperation(operation), m_pRecordset(recordset) {}

  DWORD GetOperation() const { return m_dwOperation; }
  CZelRecordset* GetRecordset() const { return m_pRecordset; }
  // Replaces the recordset by the owner database's cached recordset of `tableName`: a counted
  // reference that the caller releases with the database's ReleaseRecordset. Nothing happens
  // without a recordset bound to a database.
  void SetRecordset(const char* tableName);

 private:
  DWORD m_dwOperation = opNone;
  CZelRecordset* m_pRecordset = nullptr;
};

void ExchangeText(CZelFieldExchange* exchange, const char* fieldName, CString& member);
void ExchangeDWord(CZelFieldExchange* exchange, const char* fieldName, DWORD& member);
void ExchangeWord(CZelFieldExchange* exchange, const char* fieldName, WORD& member);
// A byte block member of `memberSize` bytes: no more than that is ever read from or written to it.
void ExchangeBytes(CZelFieldExchange* exchange, const char* fieldName, void* member, DWORD memberSize);
// The same for a member object or array, whose size bounds the copy.
template <typename T>
void ExchangeBytes(CZelFieldExchange* exchange, const char* fieldName, T& member) {
  ExchangeBytes(exchange, fieldName, static_cast<void*>(&member), static_cast<DWORD>(sizeof(T)));
}

#endif  // TAVOBJ_ZEL_FIELD_EXCHANGE_H_
