/*
 * CNetworkObj is a recipient held in a node's m_Rights list: a type, server, site, network type,
 * flags and a fixed-size address byte array on top of CBrowsableObj. It is written to archives and
 * as text, and kept as one Rights row keyed by Id whose OwnerId is taken from the parent when
 * stored. Save updates the row the cursor stands on or finds by Id, and appends otherwise. Restore
 * with kUnassignedId reads the row under the shared cursor, which is how CNodeObj::RestoreNodeRow
 * reads each row it walks.
 */
#include "tavobj/network_obj.h"

#include <cstring>

#include "model/export_lines.h"
#include "model/rows.h"
#include "tavobj/platform/archive.h"
#include "tavobj/zel_database.h"
#include "tavobj/zel_field_exchange.h"
#include "tavobj/zel_recordset.h"

IMPLEMENT_SERIAL(CNetworkObj, CBrowsableObj, 1)

const char CNetworkObj::s_szRights[] = "Rights";
const char CNetworkObj::s_szAddress[] = "Address";
const char CNetworkObj::s_szServer[] = "Server";
const char CNetworkObj::s_szSite[] = "Site";
const char CNetworkObj::s_szNetType[] = "NetType";
const char CNetworkObj::s_szFlags[] = "Flags";

namespace {

// Index of the Rights table used to find a row by Id.
constexpr int kRightsByIdIndex = 7;

}  // namespace

CNetworkObj::CNetworkObj() { Init(); }

CNetworkObj::CNetworkObj(const char* name, CBrowsableObj* parent) : CBrowsableObj(name, parent) { Init(); }

// m_Address is an array, so it is copied with memcpy over its full size.
CNetworkObj::CNetworkObj(const CNetworkObj& other)
    : CBrowsableObj(other),
      m_Type(other.m_Type),
      m_Server(other.m_Server),
      m_Site(other.m_Site),
      m_NetType(other.m_NetType),
      m_Flags(other.m_Flags) {
  std::memcpy(m_Address, other.m_Address, sizeof m_Address);
}

// A new recipient is of type kUser with network type 1, no flags and a zeroed address.
void CNetworkObj::Init() {
  m_Type = kUser;
  m_NetType = 1;
  m_Flags = 0;
  std::memset(m_Address, 0, sizeof m_Address);
}

void CNetworkObj::Serialize(CArchive& archive) {
  CBrowsableObj::Serialize(archive);
  if (archive.IsStoring()) {
    archive << m_Type << static_cast<const CString&>(m_Server) << static_cast<const CString&>(m_Site) << m_NetType
            << m_Flags;
    // The address is written as raw bytes over the array's full size and read back with
    // ReadExactly, so both sides depend on the same array size.
    archive.Write(m_Address, sizeof m_Address);
  } else {
    archive >> m_Type >> m_Server >> m_Site >> m_NetType >> m_Flags;
    archive.ReadExactly(m_Address, sizeof m_Address);
  }
}

void CNetworkObj::Export(CFile& file, int indent) {
  const int inner = indent + 2;
  model::WriteLine(file, indent, CStringExt(model::kBeginRecipients, nullptr));
  model::WriteLine(file, inner, CStringExt(model::kNameLabel, nullptr));
  CBrowsableObj::Export(file, inner);
  // Types from kUser to kServer map to consecutive words offset from kFirstRecipientTypeWord by
  // m_Type - 1; any other value gives kUnknownRecipientTypeWord.
  UINT type_word = (m_Type >= kUser && m_Type <= kServer) ? model::kFirstRecipientTypeWord + m_Type - 1
                                                          : model::kUnknownRecipientTypeWord;
  model::WriteLine(file, inner, model::FormatLabel(model::kObjectTypeLine, CStringExt(type_word, nullptr).c_str()));
  model::WriteLine(file, inner, CStringExt(model::kNetworkAddressLabel, nullptr));
  CString digits;
  // Each byte becomes two uppercase hex digits with no separators, so bytes 0x0A then 0xFF give
  // 0AFF; the three-char buffer holds the two digits and the terminator.
  for (BYTE byte : m_Address) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", byte);
    digits += pair;
  }
  // Written without indent, as its own line after the address label.
  model::WriteText(file, digits + "\r\n");
  model::WriteLine(file, inner, model::FormatLabel(model::kServerLine, m_Server.c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kSiteLine, m_Site.c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kNetworkTypeLine, static_cast<int>(m_NetType)));
  // Flags go through the signed LONG, so a value of 0xFFFFFFFF is printed as -1.
  model::WriteLine(file, inner, model::FormatLabel(model::kFlagsLine, static_cast<long>(static_cast<LONG>(m_Flags))));
  model::WriteLine(file, indent, CStringExt(model::kEndRecipients, nullptr));
}

void CNetworkObj::DoExchange(CZelFieldExchange* exchange) {
  ExchangeDWord(exchange, s_szID, m_Id);
  // The owner comes from the parent link when stored; a loaded OwnerId is discarded, because the
  // links come from the lists the object is added to.
  DWORD owner = m_pParent ? m_pParent->GetId() : 0;
  ExchangeDWord(exchange, s_szOwnerID, owner);
  ExchangeText(exchange, s_szName, m_Name);
  ExchangeWord(exchange, s_szOrdinal, m_Ordinal);
  ExchangeWord(exchange, s_szType, m_Type);
  ExchangeBytes(exchange, s_szAddress, m_Address);
  ExchangeText(exchange, s_szServer, m_Server);
  ExchangeText(exchange, s_szSite, m_Site);
  ExchangeWord(exchange, s_szNetType, m_NetType);
  ExchangeDWord(exchange, s_szFlags, m_Flags);
}

// Appends when the recipient has no Id or no row with its Id is found. StandsOnRow first checks
// the row the cursor already stands on, as in CNodeObj::SaveNodeRow's walk, so no seek moves the
// cursor away from it.
void CNetworkObj::Save(CZelDatabase* database) {
  model::SharedRecordset rights(database, s_szRights);
  if (!rights) return;
  if (m_Id == kUnassignedId ||
      (!model::StandsOnRow(rights.get(), s_szID, m_Id) && !model::SeekById(rights.get(), kRightsByIdIndex, s_szID, m_Id))) {
    // The recordset is given up before Append, which opens the Rights table itself.
    rights.Release();
    Append(database);
    return;
  }
  StoreFields(rights.get());
  model::UpdateRow(rights.get());
}

// A given Id replaces m_Id. With kUnassignedId and no Id of its own, no seek is made and the
// current row is read.
void CNetworkObj::Restore(CZelDatabase* database, DWORD id) {
  if (id != kUnassignedId) m_Id = id;
  model::SharedRecordset rights(database, s_szRights);
  if (!rights) {
    // No table, so no row: the object must not claim an Id it could not read.
    m_Id = kUnassignedId;
    return;
  }
  if (m_Id != kUnassignedId && !model::SeekById(rights.get(), kRightsByIdIndex, s_szID, m_Id)) {
    m_Id = kUnassignedId;
    return;
  }
  // A failed Edit also leaves the object without an Id.
  if (!rights->Edit()) {
    m_Id = kUnassignedId;
    return;
  }
  LoadFields(rights.get());
}

void CNetworkObj::Append(CZelDatabase* database) {
  model::SharedRecordset rights(database, s_szRights);
  if (!rights) return;
  rights->AddNew();
  StoreFields(rights.get());
  model::UpdateRow(rights.get());
}

// Does nothing for a recipient without an Id or when its row is not found.
void CNetworkObj::Remove(CZelDatabase* database) {
  if (m_Id == kUnassignedId) return;
  model::SharedRecordset rights(database, s_szRights);
  if (!rights) return;
  if (model::StandsOnRow(rights.get(), s_szID, m_Id) || model::SeekById(rights.get(), kRightsByIdIndex, s_szID, m_Id)) {
    model::DeleteCurrentRow(rights.get());
  }
}
