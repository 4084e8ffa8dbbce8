#include "tavobj/policy_obj.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "model/export_lines.h"
#include "model/rows.h"
#include "platform/inproc_server.h"
#include "tavobj/engine/status.h"
#include "tavobj/platform/archive.h"
#include "tavobj/platform/policy_enforcer.h"
#include "tavobj/platform/registry.h"
#include "tavobj/registry_key.h"
#include "tavobj/zel_database.h"
#include "tavobj/zel_field_exchange.h"
#include "tavobj/zel_field_info.h"
#include "tavobj/zel_recordset.h"

IMPLEMENT_SERIAL(CPolicyObj, CBrowsableObj, 1)

const char CPolicyObj::s_szPolicies[] = "Policies";
const char CPolicyObj::s_szConfigID[] = "ConfigId";
const char CPolicyObj::s_szPolicyID[] = "PolicyId";
const char CPolicyObj::s_szProvider[] = "Provider";
const char CPolicyObj::s_szKey[] = "Key";
const char CPolicyObj::s_szSubKey[] = "SubKey";
const char CPolicyObj::s_szValueName[] = "ValueName";
const char CPolicyObj::s_szValueType[] = "ValueType";
const char CPolicyObj::s_szValue[] = "Value";
const char CPolicyObj::s_szState[] = "State";
const char CPolicyObj::s_szEnforcer[] = "Enforcer";

const char CPolicyObj::s_szClassesRoot[] = "HKEY_CLASSES_ROOT";
const char CPolicyObj::s_szCurrentUser[] = "HKEY_CURRENT_USER";
const char CPolicyObj::s_szLocalMachine[] = "HKEY_LOCAL_MACHINE";
const char CPolicyObj::s_szUsers[] = "HKEY_USERS";
const char CPolicyObj::s_szPerfData[] = "HKEY_PERFROMANCE_DATA";
const char CPolicyObj::s_szCurrentConfig[] = "HKEY_CURRENT_CONFIG";
const char CPolicyObj::s_szDynData[] = "HKEY_DYN_DATA";
const char CPolicyObj::s_szUnknown[] = "UNKNOWN";

const char CPolicyObj::s_szNone[] = "REG_NONE";
const char CPolicyObj::s_szString[] = "REG_SZ";
const char CPolicyObj::s_szExpandString[] = "REG_EXPAND_SZ";
const char CPolicyObj::s_szBinary[] = "REG_BINARY";
const char CPolicyObj::s_szDWord[] = "REG_DWORD";
const char CPolicyObj::s_szMultiString[] = "REG_MULTI_SZ";
const char CPolicyObj::s_szResourceList[] = "REG_RESOURCE_LIST";
const char CPolicyObj::s_szResourceDesc[] = "REG_FULL_RESOURCE_DESCRIPTOR";
const char CPolicyObj::s_szResourceReqs[] = "REG_RESOURCE_REQUIREMENTS_LIST";

namespace {

constexpr int kPoliciesByIdIndex = 5;
constexpr UINT kConfigurableMarkerId = 11025;  // "|Defaults|"
constexpr DWORD kHexBytesPerLine = 40;
// The longest "Enforcer" text that is read; a class id's text has 38 characters.
constexpr DWORD kMaxEnforcerText = 80;

// The class id that the registry names as the enforcer of `provider`, or the provider itself. The
// provider's key is only opened, never created.
CLSID EnforcerClass(REFCLSID provider) {
  HKEY key = nullptr;
  const std::string path = "CLSID\\" + platform::ClassIdText(provider);
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return provider;
  char text[kMaxEnforcerText + 1] = {};
  DWORD type = REG_NONE, size = kMaxEnforcerText;
  const LONG status = RegQueryValueEx(key, CPolicyObj::s_szEnforcer, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  CLSID enforcer = provider;
  if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    platform::ParseClassIdText(std::string(text, strnlen(text, size)), &enforcer);
  }
  return enforcer;
}

}  // namespace

const char* CPolicyObj::RootKeyName(DWORD root) {
  static const char* const kNames[] = {s_szClassesRoot, s_szCurrentUser,   s_szLocalMachine, s_szUsers,
                                       s_szPerfData,    s_szCurrentConfig, s_szDynData};
  const DWORD first = 0x80000000;
  return root >= first && root - first < std::size(kNames) ? kNames[root - first] : s_szUnknown;
}

const char* CPolicyObj::ValueTypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return s_szNone;
    case REG_SZ: return s_szString;
    case REG_EXPAND_SZ: return s_szExpandString;
    case REG_BINARY: return s_szBinary;
    case REG_DWORD: return s_szDWord;
    case REG_MULTI_SZ: return s_szMultiString;
    case REG_RESOURCE_LIST: return s_szResourceList;
    case REG_FULL_RESOURCE_DESCRIPTOR: return s_szResourceDesc;
    case REG_RESOURCE_REQUIREMENTS_LIST: return s_szResourceReqs;
    default: return s_szUnknown;
  }
}

CPolicyObj::CPolicyObj() { Init(); }

CPolicyObj::CPolicyObj(const char* name, CBrowsableObj* parent) : CBrowsableObj(name, parent) { Init(); }

CPolicyObj::CPolicyObj(const CPolicyObj& other)
    : CBrowsableObj(other),
      m_Provider(other.m_Provider),
      m_Key(other.m_Key),
      m_SubKey(other.m_SubKey),
      m_ValueName(other.m_ValueName),
      m_ValueType(other.m_ValueType),
      m_State(other.m_State),
      m_pValue(nullptr),
      m_ValueSize(0) {
  PrepareBuffer(other.m_ValueSize);
  if (m_ValueSize) std::memcpy(m_pValue, other.m_pValue, m_ValueSize);
}

CPolicyObj::~CPolicyObj() { delete[] m_pValue; }

void CPolicyObj::Init() {
  m_Provider = GUID_NULL;
  m_Key = 0;
  m_ValueType = REG_SZ;
  m_State = 0;
  m_pValue = nullptr;
  m_ValueSize = 0;
}

void CPolicyObj::PrepareBuffer(DWORD size) {
  delete[] m_pValue;
  m_pValue = size > 0 ? new BYTE[size]() : nullptr;
  m_ValueSize = size;
}

void CPolicyObj::SetValue(const void* data, DWORD size) {
  if (data == nullptr || size > kMaxValueSize) size = 0;
  PrepareBuffer(size);
  if (size) std::memcpy(m_pValue, data, size);
}

void CPolicyObj::SetValue(const char* text) {
  SetValue(text, text ? static_cast<DWORD>(std::strlen(text) + 1) : 0);
}

void CPolicyObj::SetValue(DWORD number) {
  m_ValueType = REG_DWORD;
  const BYTE bytes[4] = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
                         static_cast<BYTE>(number >> 24)};
  SetValue(bytes, sizeof bytes);
}

void CPolicyObj::SetValue(CStringList& list) {
  m_ValueType = REG_MULTI_SZ;
  DWORD size = 1;
  for (POSITION position = list.GetHeadPosition(); position;) size += list.GetNext(position).GetLength() + 1;
  PrepareBuffer(size);  // zeroed: every terminator and the final zero are already there
  BYTE* at = m_pValue;
  for (POSITION position = list.GetHeadPosition(); position;) {
    const CString& text = list.GetNext(position);
    std::memcpy(at, text.c_str(), text.GetLength());
    at += text.GetLength() + 1;
  }
}

int CPolicyObj::IsConfigurable() const { return m_Name.Find(CStringExt(kConfigurableMarkerId, nullptr)) >= 0; }

bool CPolicyObj::ValueFitsType() const {
  const DWORD size = m_ValueSize;
  const BYTE* value = m_pValue;
  switch (m_ValueType) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      return size >= 1 && value[size - 1] == 0;
    case REG_MULTI_SZ:  // each string ends with a zero, and the list with one more
      return size >= 1 && value[size - 1] == 0 && (size == 1 || value[size - 2] == 0);
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
      return size == 4;
    default:
      return true;
  }
}

bool CPolicyObj::EnforceThroughComponent() {
  IPolicyEnforcer* enforcer = nullptr;
  if (FAILED(CoCreateInstance(EnforcerClass(m_Provider), nullptr, CLSCTX_INPROC_SERVER, IID_IPolicyEnforcer,
                              reinterpret_cast<void**>(&enforcer))) ||
      enforcer == nullptr) {
    return false;
  }
  const HRESULT result = enforcer->Enforce(m_Ordinal, m_State, RegKeyFromValue(m_Key), m_SubKey.c_str(), m_pValue, m_ValueType);
  enforcer->Release();
  return SUCCEEDED(result);
}

int CPolicyObj::Apply() {
  if (!ValueFitsType()) return 0;
  if (EnforceThroughComponent()) return 1;
  if (m_Key == 0) return 0;
  CRegistryKey key;
  if (!key.Open(RegKeyFromValue(m_Key), m_SubKey.c_str(), nullptr)) return 0;
  return key.SetValue(m_ValueName.IsEmpty() ? nullptr : m_ValueName.c_str(), m_pValue, m_ValueSize, m_ValueType);
}

void CPolicyObj::Serialize(CArchive& archive) {
  CBrowsableObj::Serialize(archive);
  if (archive.IsStoring()) {
    archive.Write(&m_Provider, sizeof m_Provider);
    archive.Write(&m_Key, sizeof m_Key);
    archive << static_cast<const CString&>(m_SubKey) << static_cast<const CString&>(m_ValueName) << m_ValueType
            << m_ValueSize << m_State;
    if (m_ValueSize) archive.Write(m_pValue, m_ValueSize);
    return;
  }
  DWORD size = 0;
  archive.ReadExactly(&m_Provider, sizeof m_Provider);
  archive.ReadExactly(&m_Key, sizeof m_Key);
  archive >> m_SubKey >> m_ValueName >> m_ValueType >> size >> m_State;
  // A length larger than what is left of the file cannot be real: refuse it before allocating.
  if (size > archive.GetBytesLeft()) throw CArchiveException(CArchiveException::endOfFile);
  PrepareBuffer(size);
  if (size) archive.ReadExactly(m_pValue, size);
}

void CPolicyObj::Export(CFile& file, int indent) {
  const int inner = indent + 2;
  model::WriteLine(file, indent, CStringExt(model::kBeginPolicies, nullptr));
  model::WriteLine(file, inner, CStringExt(model::kPoliciesLabel, nullptr));
  CBrowsableObj::Export(file, inner);
  model::WriteLine(file, inner, model::FormatLabel(model::kStateLine, static_cast<int>(m_State)));
  model::WriteLine(file, inner, model::FormatLabel(model::kClassIdLine, platform::ClassIdText(m_Provider).c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kRootKeyLine, RootKeyName(m_Key)));
  model::WriteLine(file, inner, model::FormatLabel(model::kSubKeyLine, m_SubKey.c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kValueNameLine, m_ValueName.c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kValueTypeLine, ValueTypeName(m_ValueType)));
  model::WriteLine(file, inner, model::FormatLabel(model::kBinarySizeLine, static_cast<long>(m_ValueSize)));
  model::WriteLine(file, inner, CStringExt(model::kBinaryDataLabel, nullptr));
  // The bytes in hexadecimal with no indent; each full line of 40 bytes ends with the inner
  // indent and a line end, and a last line end (at the inner indent too) follows any value.
  CString digits;
  for (DWORD i = 0; i < m_ValueSize; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", m_pValue[i]);
    digits += pair;
    if ((i + 1) % kHexBytesPerLine == 0) {
      model::WriteText(file, digits);
      model::WriteLine(file, inner, "\r\n");
      digits.Empty();
    }
  }
  model::WriteText(file, digits);
  if (m_ValueSize) model::WriteLine(file, inner, "\r\n");
  model::WriteLine(file, indent, CStringExt(model::kEndPolicies, nullptr));
}

void CPolicyObj::DoExchange(CZelFieldExchange* exchange) {
  CZelRecordset* recordset = exchange ? exchange->GetRecordset() : nullptr;
  if (recordset) {
    CZelFieldInfo value = recordset->GetFieldInfo(s_szValue);
    switch (exchange->GetOperation()) {
      case CZelFieldExchange::opInitialize:
        value.Clear();
        if (m_ValueSize) std::memset(m_pValue, 0, m_ValueSize);
        break;
      case CZelFieldExchange::opStore:
        value.SetValue(m_pValue, m_ValueSize);
        break;
      case CZelFieldExchange::opLoad:
        if (value.HasBuffer()) SetValue(value.GetBuffer(), value.GetDataLen());
        break;
      default:
        break;
    }
  }
  // The configuration comes from the link when stored; a loaded ConfigId is discarded, because the
  // link comes from the list the policy is added to.
  DWORD config = GetConfigId();
  ExchangeDWord(exchange, s_szConfigID, config);
  ExchangeDWord(exchange, s_szPolicyID, m_Id);
  ExchangeBytes(exchange, s_szProvider, m_Provider);
  ExchangeBytes(exchange, s_szKey, m_Key);
  ExchangeWord(exchange, s_szOrdinal, m_Ordinal);
  ExchangeText(exchange, s_szSubKey, m_SubKey);
  ExchangeText(exchange, s_szValueName, m_ValueName);
  ExchangeDWord(exchange, s_szValueType, m_ValueType);
  ExchangeWord(exchange, s_szState, m_State);
}

bool CPolicyObj::RefuseUnstorableValue(CZelDatabase* database) const {
  if (m_ValueSize <= kMaxValueSize) return false;
  model::ReportFailure(database, kZdbBadArgument);
  return true;
}

void CPolicyObj::Save(CZelDatabase* database) {
  if (RefuseUnstorableValue(database)) return;
  model::SharedRecordset policies(database, s_szPolicies);
  if (!policies) return;
  if (!IsValid() || (!model::StandsOnRow(policies.get(), s_szPolicyID, m_Id) &&
                     !model::SeekById(policies.get(), kPoliciesByIdIndex, s_szPolicyID, m_Id))) {
    policies.Release();
    Append(database);
    return;
  }
  StoreFields(policies.get());
  model::UpdateRow(policies.get());
}

void CPolicyObj::Restore(CZelDatabase* database, DWORD id) {
  if (id != kUnassignedId) m_Id = id;
  model::SharedRecordset policies(database, s_szPolicies);
  if (!policies || (IsValid() && !model::SeekById(policies.get(), kPoliciesByIdIndex, s_szPolicyID, m_Id)) ||
      !policies->Edit()) {
    m_Id = kUnassignedId;
    return;
  }
  LoadFields(policies.get());
}

void CPolicyObj::Append(CZelDatabase* database) {
  if (RefuseUnstorableValue(database)) return;
  model::SharedRecordset policies(database, s_szPolicies);
  if (!policies) return;
  policies->AddNew();
  StoreFields(policies.get());
  model::UpdateRow(policies.get());
}

void CPolicyObj::Remove(CZelDatabase* database) {
  if (!IsValid()) return;
  model::SharedRecordset policies(database, s_szPolicies);
  if (!policies) return;
  if (model::StandsOnRow(policies.get(), s_szPolicyID, m_Id) ||
      model::SeekById(policies.get(), kPoliciesByIdIndex, s_szPolicyID, m_Id)) {
    model::DeleteCurrentRow(policies.get());
  }
}
