/*
 * CNodeObj is the base of groups and items: display fields such as description, show mode, icon
 * path and index, hotkey and help text, plus a list of CNetworkObj recipients in m_Rights. The
 * edit rules (delete, drag, rename) depend on runtime classes looked up by name and on the default
 * group names. In the database, a node is a Nodes row keyed by Id plus its recipients' Rights rows
 * keyed by OwnerId. SaveNodeRow, AppendNodeRow, RestoreNodeRow and RemoveNodeRow each handle the
 * Nodes row before the Rights rows, and CItemObj calls them around its own tables.
 */
#include "tavobj/node_obj.h"

#include "model/child_lists.h"
#include "model/export_lines.h"
#include "model/model_classes.h"
#include "model/rows.h"
#include "tavobj/network_obj.h"
#include "tavobj/platform/archive.h"
#include "tavobj/platform/process.h"
#include "tavobj/zel_database.h"
#include "tavobj/zel_field_exchange.h"
#include "tavobj/zel_recordset.h"

IMPLEMENT_SERIAL(CNodeObj, CBrowsableObj, 1)

const char CNodeObj::s_szNodes[] = "Nodes";
const char CNodeObj::s_szConfigID[] = "ConfigId";
const char CNodeObj::s_szParentID[] = "ParentId";
const char CNodeObj::s_szDescription[] = "Description";
const char CNodeObj::s_szShowMode[] = "ShowMode";
const char CNodeObj::s_szIconPath[] = "IconPath";
const char CNodeObj::s_szIconIndex[] = "IconIndex";
const char CNodeObj::s_szHotKey[] = "HotKey";
const char CNodeObj::s_szHelpText[] = "HelpText";

namespace {

// Indexes of the Nodes table by Id and of the Rights table by OwnerId.
constexpr int kNodesByIdIndex = 11;
constexpr int kRightsByOwnerIndex = 8;

// Names of the default groups.
constexpr UINT kDefaultGroupNameIds[] = {11028, 11029, 11030, 11050};  // Startup, Wrapup, Desktop, Personal

}  // namespace

CNodeObj::CNodeObj() { Init(); }

CNodeObj::CNodeObj(const char* name, CBrowsableObj* parent) : CBrowsableObj(name, parent) { Init(); }

// m_Rights is filled through model::AddCopies from the other node's list, and the destructor
// empties this list.
CNodeObj::CNodeObj(const CNodeObj& other)
    : CBrowsableObj(other),
      m_Type(other.m_Type),
      m_Description(other.m_Description),
      m_ShowMode(other.m_ShowMode),
      m_NetworkMask(other.m_NetworkMask),
      m_IconPath(other.m_IconPath),
      m_IconIndex(other.m_IconIndex),
      m_HotKey(other.m_HotKey),
      m_HelpText(other.m_HelpText),
      m_ImageIndex(other.m_ImageIndex) {
  model::AddCopies<CNetworkObj>(this, &m_Rights, other.m_Rights);
}

CNodeObj::~CNodeObj() { EmptyList(&m_Rights); }

// A new node is a group shown normally, with no network mask, no hotkey and icon and image index
// 0.
void CNodeObj::Init() {
  m_Type = kGroupNode;
  m_ShowMode = SW_SHOWNORMAL;
  m_NetworkMask = 0;
  m_IconIndex = 0;
  m_HotKey = 0;
  m_ImageIndex = 0;
}

// True only for groups whose name matches, ignoring case, one of the loaded default group names;
// any other class gives FALSE.
BOOL CNodeObj::IsDefaultGroup() const {
  if (!IsKindOf(model::GroupClass())) return FALSE;
  for (UINT id : kDefaultGroupNameIds) {
    if (m_Name.CompareNoCase(CStringExt(id, nullptr)) == 0) return TRUE;
  }
  return FALSE;
}

// Items may always be deleted and configurations never; any other node may be deleted unless it is
// a default group.
BOOL CNodeObj::IsDeleteable() const {
  if (IsKindOf(model::ItemClass())) return TRUE;
  if (IsKindOf(model::ConfigurationClass())) return FALSE;
  return !IsDefaultGroup();
}

BOOL CNodeObj::IsDraggable() const { return IsDeleteable(); }

// Items and configurations may always be renamed; other nodes may be renamed unless they are
// default groups.
BOOL CNodeObj::IsNameEditable() const {
  if (IsKindOf(model::ItemClass()) || IsKindOf(model::ConfigurationClass())) return TRUE;
  return !IsDefaultGroup();
}

// Loads the icon from a local copy of m_IconPath at m_IconIndex, so the stored path stays as it
// is. Returns null when the path is empty or SetIcon refuses the icon.
HICON CNodeObj::GetIcon(int small) {
  if (HICON cached = CBrowsableObj::GetIcon(small)) return cached;
  if (m_IconPath.IsEmpty()) return nullptr;
  CPathSpec local(m_IconPath);
  local.ConnectTo();
  local.AdjustToLocalMachine();
  if (!SetIcon(local.GetIcon(m_IconIndex, small), small)) return nullptr;
  return CBrowsableObj::GetIcon(small);
}

// Depth first: this node, then each child's whole subtree in list order, and the first match wins.
// A node whose m_HotKey still holds the Init value 0 matches a key of 0.
CNodeObj* CNodeObj::FindHotKey(DWORD key) {
  if (m_HotKey == key) return this;
  CObList* nodes = GetNodes();
  if (!nodes) return nullptr;
  for (POSITION position = nodes->GetHeadPosition(); position;) {
    if (CNodeObj* found = static_cast<CNodeObj*>(nodes->GetNext(position))->FindHotKey(key)) return found;
  }
  return nullptr;
}

// Base fields, then the node fields in this order, then the recipient list; CItemObj::Serialize
// reads and writes its own fields after these.
void CNodeObj::Serialize(CArchive& archive) {
  CBrowsableObj::Serialize(archive);
  if (archive.IsStoring()) {
    archive << m_Type << static_cast<const CString&>(m_Description) << m_ShowMode << m_NetworkMask
            << static_cast<const CString&>(m_IconPath) << m_IconIndex << m_HotKey
            << static_cast<const CString&>(m_HelpText);
  } else {
    archive >> m_Type >> m_Description >> m_ShowMode >> m_NetworkMask >> m_IconPath >> m_IconIndex >> m_HotKey >>
        m_HelpText;
  }
  model::SerializeChildList(archive, this, &m_Rights, RUNTIME_CLASS(CNetworkObj));
}

// Written at the caller's indent, which CItemObj::Export passes as its inner indent. Any m_Type
// other than kGroupNode is exported as an item.
void CNodeObj::Export(CFile& file, int indent) {
  model::WriteLine(file, indent, CStringExt(model::kNameLabel, nullptr));
  CBrowsableObj::Export(file, indent);
  const UINT type_word = m_Type == kGroupNode ? model::kGroupWord : model::kItemWord;
  model::WriteLine(file, indent, model::FormatLabel(model::kObjectTypeLine, CStringExt(type_word, nullptr).c_str()));
  model::WriteLine(file, indent, model::FormatLabel(model::kDescriptionLine, m_Description.c_str()));
  model::WriteLine(file, indent, model::FormatLabel(model::kShowModeLine, static_cast<int>(m_ShowMode)));
  model::WriteLine(file, indent, model::FormatLabel(model::kNetworkMaskLine, static_cast<int>(m_NetworkMask)));
  model::WriteLine(file, indent, model::FormatLabel(model::kIconPathLine, m_IconPath.c_str()));
  model::WriteLine(file, indent, model::FormatLabel(model::kIconIndexLine, static_cast<int>(m_IconIndex)));
  model::WriteLine(file, indent, model::FormatLabel(model::kHotKeyLine, static_cast<long>(static_cast<LONG>(m_HotKey))));
  model::WriteLine(file, indent, model::FormatLabel(model::kHelpTextLine, m_HelpText.c_str()));
  model::WriteLine(file, indent, model::FormatLabel(model::kImageIndexLine, m_ImageIndex));
}

void CNodeObj::DoExchange(CZelFieldExchange* exchange) {
  // The configuration and parent come from the links when stored; loaded values are discarded,
  // because the links come from the lists the node is added to.
  DWORD config = GetConfigId();
  DWORD parent = m_pParent ? m_pParent->GetId() : 0;
  ExchangeDWord(exchange, s_szConfigID, config);
  ExchangeText(exchange, s_szName, m_Name);
  ExchangeDWord(exchange, s_szID, m_Id);
  ExchangeDWord(exchange, s_szParentID, parent);
  ExchangeWord(exchange, s_szOrdinal, m_Ordinal);
  ExchangeWord(exchange, s_szType, m_Type);
  ExchangeText(exchange, s_szDescription, m_Description);
  ExchangeDWord(exchange, s_szShowMode, m_ShowMode);
  ExchangeText(exchange, s_szIconPath, m_IconPath);
  ExchangeWord(exchange, s_szIconIndex, m_IconIndex);
  ExchangeDWord(exchange, s_szHotKey, m_HotKey);
  ExchangeText(exchange, s_szHelpText, m_HelpText);
}

// MakeUNC changes m_IconPath itself before the fields are written.
void CNodeObj::StoreFields(CZelRecordset* recordset) {
  m_IconPath.MakeUNC(1);
  CBrowsableObj::StoreFields(recordset);
}

// Updates the Nodes row and its recipients, or appends both when no row with the node's Id exists.
void CNodeObj::Save(CZelDatabase* database) {
  if (!SaveNodeRow(database)) Append(database);
}

void CNodeObj::Restore(CZelDatabase* database, DWORD id) { RestoreNodeRow(database, id); }

void CNodeObj::Append(CZelDatabase* database) { AppendNodeRow(database); }

void CNodeObj::Remove(CZelDatabase* database) { RemoveNodeRow(database); }

// Returns false only when the table is missing, the node has no Id or no Nodes row has its Id.
// Once the Nodes row is updated, the result is true even if the recipients cannot be brought in
// step.
bool CNodeObj::SaveNodeRow(CZelDatabase* database) {
  {
    model::SharedRecordset nodes(database, s_szNodes);
    if (!nodes || !IsValid() || !model::SeekById(nodes.get(), kNodesByIdIndex, s_szID, m_Id)) return false;
    StoreFields(nodes.get());
    model::UpdateRow(nodes.get());
  }
  model::SharedRecordset rights(database, CNetworkObj::s_szRights);
  if (!rights) return true;
  // Recipients whose rows are met are written into them; the rest are appended afterwards.
  CObList unmatched(m_Rights);
  const bool walked = model::WalkRowsWithKey(
      rights.get(), kRightsByOwnerIndex, s_szOwnerID, m_Id, [&](CZelRecordset* row) {
        if (CBrowsableObj* recipient = model::TakeById(&unmatched, model::FieldDWord(row, s_szID))) {
          // The walk stands on this recipient's row, so CNetworkObj::Save updates it in place.
          recipient->Save(database);
          return model::Walk::kContinue;
        }
        model::DeleteCurrentRow(row);  // the recipient was removed from the list
        return model::Walk::kContinue;
      });
  // After an engine error the rows not yet walked are unknown: appending now could give a
  // recipient a second row.
  if (!walked) return true;
  for (POSITION position = unmatched.GetHeadPosition(); position;) {
    // Recipients whose rows were not met get new rows.
    static_cast<CNetworkObj*>(unmatched.GetNext(position))->Append(database);
  }
  return true;
}

bool CNodeObj::AppendNodeRow(CZelDatabase* database) {
  {
    model::SharedRecordset nodes(database, s_szNodes);
    if (!nodes) return false;
    nodes->AddNew();
    StoreFields(nodes.get());
    // A failed write returns here, before any recipient row is appended.
    if (!model::UpdateRow(nodes.get())) return false;
  }
  model::SharedRecordset rights(database, CNetworkObj::s_szRights);  // held for the whole list
  for (POSITION position = m_Rights.GetHeadPosition(); position;) {
    static_cast<CNetworkObj*>(m_Rights.GetNext(position))->Append(database);
  }
  return true;
}

// With kUnassignedId and no Id of its own, no seek is made and the row under the shared Nodes
// cursor is read. Recipients come from every Rights row whose OwnerId is m_Id, each read by
// CNetworkObj::Restore from the row the walk stands on; one that fails is deleted, and the rest
// are added with AddRecipient.
bool CNodeObj::RestoreNodeRow(CZelDatabase* database, DWORD id) {
  if (id != kUnassignedId) m_Id = id;
  {
    model::SharedRecordset nodes(database, s_szNodes);
    if (!nodes || (IsValid() && !model::SeekById(nodes.get(), kNodesByIdIndex, s_szID, m_Id)) || !nodes->Edit()) {
      m_Id = kUnassignedId;
      return false;
    }
    LoadFields(nodes.get());
  }
  model::SharedRecordset rights(database, CNetworkObj::s_szRights);
  if (!rights) return true;
  model::WalkRowsWithKey(rights.get(), kRightsByOwnerIndex, s_szOwnerID, m_Id, [&](CZelRecordset*) {
    auto* recipient = new CNetworkObj;
    recipient->Restore(database, kUnassignedId);
    if (recipient->IsValid()) {
      AddRecipient(recipient);
    } else {
      delete recipient;
    }
    return model::Walk::kContinue;
  });
  return true;
}

// Returns false when the node has no Id or its row is not found or not deleted. The recipients'
// Rights rows are deleted only after the Nodes row is.
bool CNodeObj::RemoveNodeRow(CZelDatabase* database) {
  if (!IsValid()) return false;
  {
    model::SharedRecordset nodes(database, s_szNodes);
    if (!nodes || !model::SeekById(nodes.get(), kNodesByIdIndex, s_szID, m_Id)) return false;
    if (!model::DeleteCurrentRow(nodes.get())) return false;
  }
  model::SharedRecordset rights(database, CNetworkObj::s_szRights);
  // No filter is given, so every Rights row whose OwnerId is m_Id is deleted.
  if (rights) model::DeleteRowsWithKey(rights.get(), kRightsByOwnerIndex, s_szOwnerID, m_Id);
  return true;
}
