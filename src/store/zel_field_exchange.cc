#include "tavobj/zel_field_exchange.h"

#include <algorithm>
#include <cstring>

#include "tavobj/zel_database.h"
#include "tavobj/zel_field_info.h"
#include "tavobj/zel_recordset.h"

void CZelFieldExchange::SetRecordset(const char* tableName) {
  if (!m_pRecordset || !m_pRecordset->GetZelDB()) return;
  m_pRecordset = m_pRecordset->GetZelDB()->GetRecordset(tableName);
}

namespace {

// The named field of the exchange's recordset; an empty record when there is none.
CZelFieldInfo FieldOf(CZelFieldExchange* exchange, const char* fieldName) {
  CZelFieldInfo info;
  if (exchange && exchange->GetRecordset()) exchange->GetRecordset()->GetFieldInfo(fieldName, info);
  return info;
}

}  // namespace

void ExchangeText(CZelFieldExchange* exchange, const char* fieldName, CString& member) {
  CZelFieldInfo field = FieldOf(exchange, fieldName);
  switch (exchange ? exchange->GetOperation() : CZelFieldExchange::opNone) {
    case CZelFieldExchange::opInitialize:
      field.Clear();
      member = field.AsString();
      break;
    case CZelFieldExchange::opStore:
      field.SetValue(member.c_str());
      break;
    case CZelFieldExchange::opLoad:
      member = field.AsString();
      break;
    default:
      break;
  }
}

namespace {

// The 32-bit and 16-bit exchanges differ only in the member's type and the field view that reads it.
template <typename Number>
void ExchangeNumber(CZelFieldExchange* exchange, const char* fieldName, Number& member,
                    Number (CZelFieldInfo::*read)() const) {
  CZelFieldInfo field = FieldOf(exchange, fieldName);
  switch (exchange ? exchange->GetOperation() : CZelFieldExchange::opNone) {
    case CZelFieldExchange::opInitialize:
      field.Clear();
      member = (field.*read)();
      break;
    case CZelFieldExchange::opStore:
      field.SetValue(member);
      break;
    case CZelFieldExchange::opLoad:
      member = (field.*read)();
      break;
    default:
      break;
  }
}

}  // namespace

void ExchangeDWord(CZelFieldExchange* exchange, const char* fieldName, DWORD& member) {
  ExchangeNumber(exchange, fieldName, member, &CZelFieldInfo::AsDWord);
}

void ExchangeWord(CZelFieldExchange* exchange, const char* fieldName, WORD& member) {
  ExchangeNumber(exchange, fieldName, member, &CZelFieldInfo::AsWord);
}

void ExchangeBytes(CZelFieldExchange* exchange, const char* fieldName, void* member, DWORD memberSize) {
  CZelFieldInfo field = FieldOf(exchange, fieldName);
  BYTE* bytes = static_cast<BYTE*>(member);
  switch (exchange ? exchange->GetOperation() : CZelFieldExchange::opNone) {
    case CZelFieldExchange::opInitialize:
      field.Clear();
      std::memset(bytes, 0, std::min(field.GetBufSize(), memberSize));
      break;
    case CZelFieldExchange::opStore:
      field.SetValue(bytes, std::min(field.GetDataLen(), memberSize));
      break;
    case CZelFieldExchange::opLoad:
      if (field.HasBuffer()) std::memcpy(bytes, field.GetBuffer(), std::min(field.GetDataLen(), memberSize));
      break;
    default:
      break;
  }
}
