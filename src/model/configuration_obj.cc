#include "tavobj/configuration_obj.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "model/child_lists.h"
#include "model/export_lines.h"
#include "model/local_paths.h"
#include "model/rows.h"
#include "platform/local_time.h"
#include "tavobj/engine/status.h"
#include "tavobj/platform/archive.h"
#include "tavobj/policy_obj.h"
#include "tavobj/zel_database.h"
#include "tavobj/zel_field_exchange.h"
#include "tavobj/zel_field_info.h"
#include "tavobj/zel_lock.h"
#include "tavobj/zel_recordset.h"

IMPLEMENT_SERIAL(CConfigurationObj, CGroupObj, 1)

const char CConfigurationObj::s_szDesktops[] = "Desktops";
const char CConfigurationObj::s_szZELOID[] = "ZELOID";
const char CConfigurationObj::s_szIsActive[] = "IsActive";
const char CConfigurationObj::s_szRoaming[] = "Roaming";
const char CConfigurationObj::s_szLocal[] = "Local";
const char CConfigurationObj::s_szRevision[] = "Revision";
const char CConfigurationObj::s_szHash[] = "Hash";
const char CConfigurationObj::s_szRevDate[] = "RevisionDate";

namespace {

constexpr int kDesktopsByGuidIndex = 1;
constexpr int kDesktopsByIdIndex = 2;
constexpr int kDesktopsByHashIndex = 3;
constexpr int kPoliciesByConfigIndex = 4;
constexpr int kNodesByConfigIndex = 10;

// String ids of the default groups' names, and of the nine tables in the order they are held.
constexpr UINT kStartupName = 11028, kWrapupName = 11029, kDesktopName = 11030, kPersonalName = 11050;
constexpr UINT kFirstTableName = 9100, kLastTableName = 9108;

// Selects the GUID index and seeks `guid`; true when a configuration with it is stored (its row is
// then read into the field buffers).
bool SeekByGuid(CZelRecordset* desktops, const GUID& guid) {
  CZelFieldInfo key = desktops->GetFieldInfo(CConfigurationObj::s_szZELOID);
  if (!key.HasBuffer()) return false;
  key.SetValue(&guid, sizeof guid);
  desktops->SelectIndex(kDesktopsByGuidIndex);
  return desktops->Seek(CConfigurationObj::s_szZELOID, kZdbFindEqual) != 0 && desktops->Edit() != 0;
}

// Finds the Desktops row of a configuration by its Id, or by its GUID when it has no Id.
bool SeekDesktopsRow(CZelRecordset* desktops, DWORD id, const GUID& guid) {
  if (id == kUnassignedId) return SeekByGuid(desktops, guid);
  return model::SeekById(desktops, kDesktopsByIdIndex, CBrowsableObj::s_szID, id) && desktops->Edit() != 0;
}

}  // namespace

CConfigurationObj::CConfigurationObj() { Init(); }

CConfigurationObj::CConfigurationObj(const CConfigurationObj& other) : CGroupObj(other) {
  Init();
  m_StoredName = other.m_StoredName;
  m_ZelOid = other.m_ZelOid;
  m_IsActive = other.m_IsActive;
  m_Roaming = other.m_Roaming;
  m_Local = other.m_Local;
  m_Revision = other.m_Revision;
  m_Hash = other.m_Hash;
  std::memcpy(m_RevisionDate, other.m_RevisionDate, sizeof m_RevisionDate);
  model::AddCopies<CPolicyObj>(this, &m_Policies, other.m_Policies);
  SetConfig(this);  // the copied subtree still refers to the source
}

CConfigurationObj::~CConfigurationObj() {
  EmptyList(&m_Policies);
  EmptyList(&m_HiddenNodes);
}

void CConfigurationObj::Init() {
  m_pConfig = this;
  m_Ordinal = 0;
  m_ZelOid = GUID_NULL;
  m_IsActive = 0;
  m_Roaming = 1;
  m_Local = 1;
  m_Revision = 0;
  m_Hash = 0;
  std::memset(m_RevisionDate, 0, sizeof m_RevisionDate);
  m_pDatabase = nullptr;
}

CGroupObj* CConfigurationObj::GetStartup() { return GetTopGroup(kStartupName); }
CGroupObj* CConfigurationObj::GetWrapup() { return GetTopGroup(kWrapupName); }
CGroupObj* CConfigurationObj::GetDesktop() { return GetTopGroup(kDesktopName); }
CGroupObj* CConfigurationObj::GetPersonal() { return GetTopGroup(kPersonalName); }

CGroupObj* CConfigurationObj::GetTopGroup(UINT name_id) {
  const CStringExt name(name_id, nullptr);
  if (name.IsEmpty()) return nullptr;
  for (CObList* list : {&m_Nodes, &m_HiddenNodes}) {
    for (POSITION position = list->GetHeadPosition(); position;) {
      auto* node = static_cast<CBrowsableObj*>(list->GetNext(position));
      if (node->IsKindOf(RUNTIME_CLASS(CGroupObj)) && node->GetName().CompareNoCase(name) == 0) {
        return static_cast<CGroupObj*>(node);
      }
    }
  }
  return nullptr;
}

void CConfigurationObj::MakeDefaultGroups(int fixed_ids) {
  if (fixed_ids) m_Id = 1;
  const UINT names[] = {kStartupName, kWrapupName, kDesktopName};
  for (DWORD i = 0; i < std::size(names); ++i) {
    const CStringExt name(names[i], nullptr);
    if (Find(name.c_str(), RUNTIME_CLASS(CGroupObj))) continue;  // wherever it is
    auto* group = new CGroupObj(name.c_str(), nullptr);
    AddNode(group);
    if (fixed_ids) group->SetId(2 + i);
  }
}

void CConfigurationObj::FillRevisionDate() {
  std::memset(m_RevisionDate, 0, sizeof m_RevisionDate);
  platform::LocalTime now;
  if (!platform::CurrentLocalTime(&now)) now = {1997, 5, 18, 1, 1, 1};
  const int fields[] = {now.year - 1900, now.month, now.day, now.hour, now.minute, now.second};
  for (DWORD i = 0; i < std::size(fields); ++i) m_RevisionDate[i] = static_cast<BYTE>(fields[i]);
}

int CConfigurationObj::IsUnique(CZelDatabase* database, const char* name, GUID* owner) {
  if (name == nullptr || *name == '\0') return FALSE;
  if (m_Name.CompareNoCase(name) == 0 || m_StoredName.CompareNoCase(name) == 0) return TRUE;
  // Names are told apart by their hashes only: the stored configuration with the same hash decides.
  GUID found = GUID_NULL;
  bool conflict = false;
  model::SharedRecordset desktops(database, s_szDesktops);
  if (desktops && model::SeekById(desktops.get(), kDesktopsByHashIndex, s_szHash, CStringExt(name).Hash()) &&
      desktops->Edit()) {
    CZelFieldInfo guid = desktops->GetFieldInfo(s_szZELOID);
    if (guid.HasBuffer()) std::memcpy(&found, guid.GetBuffer(), std::min<DWORD>(guid.GetDataLen(), sizeof found));
    conflict = found != m_ZelOid;
  }
  if (owner) *owner = found;
  return conflict ? FALSE : TRUE;
}

CStringExt CConfigurationObj::GetDesktopName(CZelDatabase* database, const GUID& guid) {
  model::SharedRecordset desktops(database, s_szDesktops);
  if (!desktops || !SeekByGuid(desktops.get(), guid)) return CStringExt();
  return CStringExt(desktops->GetFieldInfo(s_szName).AsString());
}

void CConfigurationObj::Serialize(CArchive& archive) {
  CGroupObj::Serialize(archive);
  if (archive.IsStoring()) {
    archive.Write(&m_ZelOid, sizeof m_ZelOid);
    archive << m_IsActive << m_Roaming << m_Local << m_Revision << m_Hash << static_cast<const CString&>(m_StoredName);
  } else {
    archive.ReadExactly(&m_ZelOid, sizeof m_ZelOid);
    archive >> m_IsActive >> m_Roaming >> m_Local >> m_Revision >> m_Hash >> m_StoredName;
  }
  model::SerializeChildList(archive, this, &m_Policies, RUNTIME_CLASS(CPolicyObj));
  if (archive.IsLoading()) {
    // The links a loaded tree needs are made as it is read: the list loader points every element
    // to its holder and gives it its holder's configuration, which for this tree's lists is this
    // one (see model::SerializeChildList). A walk over the whole tree would set them again to the
    // same values; only this object's own links are left.
    m_pConfig = this;
    SetParent(nullptr);
  }
}

void CConfigurationObj::Export(CFile& file, int indent) {
  if (!IsValid()) return;
  const int inner = indent + 2;
  model::WriteLine(file, indent, model::FormatLabel(model::kBeginConfigurationLine, m_Name.c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kOrdinalLine, static_cast<int>(m_Ordinal)));
  model::WriteLine(file, inner, model::FormatLabel(model::kActiveLine, model::BooleanWord(m_IsActive).c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kRoamingLine, model::BooleanWord(m_Roaming).c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kLocalLine, model::BooleanWord(m_Local).c_str()));
  model::ExportAll(&m_Policies, file, inner);
  CGroupObj::Export(file, inner);
  // The group block has listed the recipients already; the report lists them once more here.
  model::ExportAll(&m_Rights, file, inner);
  model::WriteLine(file, indent, model::FormatLabel(model::kEndConfigurationLine, m_Name.c_str()));
}

void CConfigurationObj::DoExchange(CZelFieldExchange* exchange) {
  CZelRecordset* recordset = exchange ? exchange->GetRecordset() : nullptr;
  if (!recordset || !recordset->IsOnTable(s_szDesktops)) {
    CGroupObj::DoExchange(exchange);
    return;
  }
  ExchangeBytes(exchange, s_szZELOID, m_ZelOid);
  ExchangeDWord(exchange, s_szID, m_Id);
  ExchangeText(exchange, s_szName, m_Name);
  ExchangeWord(exchange, s_szIsActive, m_IsActive);
  ExchangeWord(exchange, s_szRoaming, m_Roaming);
  ExchangeWord(exchange, s_szLocal, m_Local);
  ExchangeDWord(exchange, s_szRevision, m_Revision);
  ExchangeDWord(exchange, s_szHash, m_Hash);
  ExchangeBytes(exchange, s_szRevDate, m_RevisionDate);
}

void CConfigurationObj::StoreFields(CZelRecordset* recordset) {
  if (recordset->IsOnTable(s_szDesktops)) m_Hash = m_Name.Hash();
  CGroupObj::StoreFields(recordset);
}

void CConfigurationObj::GetAllRecordsets(CZelDatabase* database) {
  for (UINT name_id = kFirstTableName; name_id <= kLastTableName; ++name_id) {
    const CStringExt name(name_id, nullptr);
    CZelRecordset* recordset = database->GetRecordset(name);
    if (!recordset) continue;
    // A table that did not open is not held: it would only be opened again by every user.
    if (recordset->IsOnTable(name)) {
      m_HeldRecordsets.AddTail(recordset);
    } else {
      database->ReleaseRecordset(recordset);
    }
  }
}

void CConfigurationObj::ReleaseAllRecordsets(CZelDatabase* database) {
  while (!m_HeldRecordsets.IsEmpty()) database->ReleaseRecordset(static_cast<CZelRecordset*>(m_HeldRecordsets.RemoveHead()));
}

void CConfigurationObj::Save(CZelDatabase* database) {
  if (!database) return;
  CZelLock lock(database);
  model::ReportFailure(database, lock.GetStatus());
  if (!lock.IsLocked()) return;  // nothing is written
  const DWORD revision = m_Revision;
  BYTE revision_date[kRevisionDateSize];
  std::memcpy(revision_date, m_RevisionDate, sizeof revision_date);
  SaveLocked(database);
  if (!lock.Unlock()) {
    // Nothing of the save is stored: the revision stays what the store holds.
    m_Revision = revision;
    std::memcpy(m_RevisionDate, revision_date, sizeof m_RevisionDate);
  }
}

void CConfigurationObj::SaveLocked(CZelDatabase* database) {
  MakeDefaultGroups(0);
  {
    model::SharedRecordset desktops(database, s_szDesktops);
    if (!desktops) return;
    if (!IsValid() || !model::SeekById(desktops.get(), kDesktopsByIdIndex, s_szID, m_Id)) {
      desktops.Release();
      Append(database);  // takes the write lock again, within this one
      return;
    }
    const DWORD revision = m_Revision;
    ++m_Revision;
    FillRevisionDate();
    StoreFields(desktops.get());
    if (!model::UpdateRow(desktops.get())) {
      m_Revision = revision;  // a name whose hash another configuration has, a failed write
      return;
    }
    GetAllRecordsets(database);
  }
  if (SaveGroup(database)) SavePolicies(database);
  ReleaseAllRecordsets(database);
}

void CConfigurationObj::SavePolicies(CZelDatabase* database) {
  model::SharedRecordset policies(database, CPolicyObj::s_szPolicies);
  if (!policies) return;
  CObList unmatched(m_Policies);
  const bool walked = model::WalkRowsWithKey(
      policies.get(), kPoliciesByConfigIndex, CPolicyObj::s_szConfigID, m_Id, [&](CZelRecordset* row) {
        if (CBrowsableObj* policy = model::TakeById(&unmatched, model::FieldDWord(row, CPolicyObj::s_szPolicyID))) {
          policy->Save(database);  // into this very row
        } else {
          model::DeleteCurrentRow(row);  // the policy was deleted in memory
        }
        return model::HasFailed(database) ? model::Walk::kStop : model::Walk::kContinue;
      });
  // After an engine error the rows not yet walked are unknown: appending now could give a policy a
  // second row.
  if (!walked || model::HasFailed(database)) return;
  for (POSITION position = unmatched.GetHeadPosition(); position;) {
    static_cast<CPolicyObj*>(unmatched.GetNext(position))->Append(database);
    if (model::HasFailed(database)) return;
  }
}

void CConfigurationObj::Append(CZelDatabase* database) {
  if (!database) return;
  CZelLock lock(database);
  model::ReportFailure(database, lock.GetStatus());
  if (!lock.IsLocked()) return;
  AppendLocked(database);
}

bool CConfigurationObj::IsAlreadyStored(CZelDatabase* database) {
  model::SharedRecordset desktops(database, s_szDesktops);
  if (!desktops) return false;
  const bool stored = model::SeekById(desktops.get(), kDesktopsByHashIndex, s_szHash, m_Name.Hash()) ||
                      (IsValid() && model::SeekById(desktops.get(), kDesktopsByIdIndex, s_szID, m_Id));
  if (stored) model::ReportFailure(database, kZdbDuplicateKey);
  return stored;
}

void CConfigurationObj::AppendLocked(CZelDatabase* database) {
  MakeDefaultGroups(0);
  // The Desktops row is written last; a configuration it could not be written for must not leave
  // its tree behind.
  if (IsAlreadyStored(database)) return;
  GetAllRecordsets(database);
  if (AppendGroup(database)) {
    model::SharedRecordset desktops(database, s_szDesktops);
    if (desktops) {
      m_Revision = 1;
      FillRevisionDate();
      desktops->AddNew();
      StoreFields(desktops.get());
      model::UpdateRow(desktops.get());
    }
  }
  for (POSITION position = m_Policies.GetHeadPosition(); position && !model::HasFailed(database);) {
    static_cast<CPolicyObj*>(m_Policies.GetNext(position))->Append(database);
  }
  ReleaseAllRecordsets(database);
}

void CConfigurationObj::Restore(CZelDatabase* database, DWORD id) {
  m_pDatabase = database;
  if (!database) return;
  CZelReadLock lock(database);
  model::ReportFailure(database, lock.GetStatus());
  if (!lock.IsLocked()) return;  // nothing is changed
  RestoreLocked(database, id);
}

void CConfigurationObj::RestoreLocked(CZelDatabase* database, DWORD id) {
  {
    model::SharedRecordset desktops(database, s_szDesktops);
    if (id != kUnassignedId) m_Id = id;
    if (!desktops || !SeekDesktopsRow(desktops.get(), m_Id, m_ZelOid)) {
      m_Id = kUnassignedId;
      desktops.Release();
      MakeDefaultGroups(0);
      return;
    }
    LoadFields(desktops.get());
    GetAllRecordsets(database);
  }
  model::LocalPathScope paths;  // each program the tree names is looked up once
  RestoreWalk walk;
  if (RestoreGroup(database, kUnassignedId, &walk) && IsValid()) {
    model::SharedRecordset policies(database, CPolicyObj::s_szPolicies);
    if (policies) {
      model::WalkRowsWithKey(policies.get(), kPoliciesByConfigIndex, CPolicyObj::s_szConfigID, m_Id, [&](CZelRecordset*) {
        auto* policy = new CPolicyObj;
        policy->Restore(database, kUnassignedId);  // from the row the walk stands on
        if (policy->IsValid()) {
          AddPolicy(policy);
        } else {
          delete policy;
        }
        return model::Walk::kContinue;
      });
    }
  }
  ReleaseAllRecordsets(database);
  if (walk.damaged && !model::HasFailed(database)) model::ReportFailure(database, kZdbDamaged);
  MakeDefaultGroups(0);
  m_StoredName = m_Name;
}

void CConfigurationObj::Remove(CZelDatabase* database) {
  if (!database) return;
  CZelLock lock(database);
  model::ReportFailure(database, lock.GetStatus());
  if (!lock.IsLocked()) return;
  RemoveLocked(database);
}

void CConfigurationObj::RemoveLocked(CZelDatabase* database) {
  {
    model::SharedRecordset desktops(database, s_szDesktops);
    if (!desktops || !SeekDesktopsRow(desktops.get(), m_Id, m_ZelOid)) return;
    m_Id = model::FieldDWord(desktops.get(), s_szID);
    if (!model::DeleteCurrentRow(desktops.get())) return;
    GetAllRecordsets(database);
  }
  {
    model::SharedRecordset policies(database, CPolicyObj::s_szPolicies);
    if (policies) model::DeleteRowsWithKey(policies.get(), kPoliciesByConfigIndex, CPolicyObj::s_szConfigID, m_Id);
  }
  // The tree by its ParentId links, then whatever still names the configuration (rows that a
  // damaged store left outside the tree).
  if (!model::HasFailed(database) && RemoveGroup(database, 0)) {
    RemoveNodesWithKey(database, kNodesByConfigIndex, s_szConfigID, m_Id, 1);
  }
  ReleaseAllRecordsets(database);
}
