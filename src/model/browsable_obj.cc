/*
 * Base of the browsable model tree. Each object has an Id, an ordinal and a name, caches a large
 * and a small icon it owns, and points to its parent and its configuration. Children sit in up to
 * five lists reached through GetListByIndex, and every recursive walk goes through it, so a getter
 * that returns null simply skips that list. A child joins a list through AddListItem, which sets
 * its configuration, parent and ordinal. StoreFields and LoadFields run the derived DoExchange
 * against a recordset.
 */
#include "tavobj/browsable_obj.h"

#include "model/export_lines.h"
#include "model/model_classes.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/network_obj.h"
#include "tavobj/node_obj.h"
#include "tavobj/policy_obj.h"
#include "tavobj/target_obj.h"
#include "tavobj/platform/archive.h"
#include "tavobj/platform/icon.h"
#include "tavobj/zel_database.h"
#include "tavobj/zel_field_exchange.h"
#include "tavobj/zel_recordset.h"

IMPLEMENT_SERIAL(CBrowsableObj, CCmdTarget, 1)

const char CBrowsableObj::s_szID[] = "Id";
const char CBrowsableObj::s_szName[] = "Name";
const char CBrowsableObj::s_szOrdinal[] = "Ordinal";
const char CBrowsableObj::s_szOwnerID[] = "OwnerId";
const char CBrowsableObj::s_szType[] = "Type";

namespace {

// Calls `visit` on every child of every list of `owner`, lists in index order, each front to back.
template <typename Visit>
void ForEachChild(CBrowsableObj* owner, Visit visit) {
  for (int index = 0; index < CBrowsableObj::kListCount; ++index) {
    CObList* list = owner->GetListByIndex(index);
    if (!list) continue;
    for (POSITION position = list->GetHeadPosition(); position;) {
      visit(static_cast<CBrowsableObj*>(list->GetNext(position)));
    }
  }
}

// The first non-null result of `search` over the children of `owner`, in the order of ForEachChild.
template <typename Search>
CBrowsableObj* FirstInChildren(CBrowsableObj* owner, Search search) {
  for (int index = 0; index < CBrowsableObj::kListCount; ++index) {
    CObList* list = owner->GetListByIndex(index);
    if (!list) continue;
    for (POSITION position = list->GetHeadPosition(); position;) {
      if (CBrowsableObj* found = search(static_cast<CBrowsableObj*>(list->GetNext(position)))) return found;
    }
  }
  return nullptr;
}

}  // namespace

// The unassigned values mark an object that is neither stored nor placed in a list.
CBrowsableObj::CBrowsableObj()
    : m_Id(kUnassignedId),
      m_Ordinal(kUnassignedOrdinal),
      m_hLargeIcon(nullptr),
      m_hSmallIcon(nullptr),
      m_pParent(nullptr),
      m_pConfig(nullptr) {}

CBrowsableObj::CBrowsableObj(const char* name, CBrowsableObj* parent) : CBrowsableObj() {
  m_Name = name;
  m_pParent = parent;
}

// Icons are not copied: each object destroys its own handles, so sharing them would destroy a
// handle twice. Parent and configuration are copied as plain pointers.
CBrowsableObj::CBrowsableObj(const CBrowsableObj& other)
    : CCmdTarget(other),
      m_Id(other.m_Id),
      m_Ordinal(other.m_Ordinal),
      m_Name(other.m_Name),
      m_hLargeIcon(nullptr),
      m_hSmallIcon(nullptr),
      m_pParent(other.m_pParent),
      m_pConfig(other.m_pConfig) {}

CBrowsableObj::~CBrowsableObj() {
  m_Id = kUnassignedId;
  DestroyIcon(m_hLargeIcon);
  DestroyIcon(m_hSmallIcon);
}

// Derived Serialize methods call this first, so Id, ordinal and name lead every archived object.
void CBrowsableObj::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    archive << m_Id << m_Ordinal << static_cast<const CString&>(m_Name);
  } else {
    archive >> m_Id >> m_Ordinal >> m_Name;
  }
}

// Searches depth first, this object before its children. An unassigned id matches every object, so
// with a class given it returns the first object of that class. A configuration is never returned,
// but its children are searched.
CBrowsableObj* CBrowsableObj::Find(DWORD id, const CRuntimeClass* runtime_class) {
  if (IsSearchResult(id == kUnassignedId || id == m_Id, runtime_class)) return this;
  return FirstInChildren(this, [id, runtime_class](CBrowsableObj* child) { return child->Find(id, runtime_class); });
}

// A null name matches every object, as the unassigned id does above; names are compared without
// case.
CBrowsableObj* CBrowsableObj::Find(const char* name, const CRuntimeClass* runtime_class) {
  if (IsSearchResult(!name || m_Name.CompareNoCase(name) == 0, runtime_class)) return this;
  return FirstInChildren(this,
                         [name, runtime_class](CBrowsableObj* child) { return child->Find(name, runtime_class); });
}

bool CBrowsableObj::IsSearchResult(bool key_matches, const CRuntimeClass* runtime_class) const {
  return key_matches && (!runtime_class || IsKindOf(runtime_class)) && !IsKindOf(model::ConfigurationClass());
}

HICON CBrowsableObj::GetIcon(int small) { return small ? m_hSmallIcon : m_hLargeIcon; }

// Takes ownership of `icon`. The old handle is destroyed unless it is the same one, so setting a
// cached icon again keeps it alive. Returns whether a handle is now cached; passing null clears
// the cache.
BOOL CBrowsableObj::SetIcon(HICON icon, int small) {
  HICON& cached = small ? m_hSmallIcon : m_hLargeIcon;
  if (cached != icon) DestroyIcon(cached);
  cached = icon;
  return icon != nullptr;
}

// The name goes out as raw text without the indent, before the indented ordinal line.
void CBrowsableObj::Export(CFile& file, int indent) {
  model::WriteText(file, m_Name + "\r\n");
  model::WriteLine(file, indent, model::FormatLabel(model::kOrdinalLine, static_cast<int>(m_Ordinal)));
}

void CBrowsableObj::SetConfig(CConfigurationObj* config) {
  m_pConfig = config;
  ForEachChild(this, [config](CBrowsableObj* child) { child->SetConfig(config); });
}

void CBrowsableObj::ResetParent(CBrowsableObj* parent) {
  m_pParent = parent;
  ForEachChild(this, [this](CBrowsableObj* child) { child->ResetParent(this); });
}

// Clears the Id of this object and its descendants, so the next store gives them new Ids. With
// keep_targets, the first target in a list ends the walk of that list: for [A, T, B], A is cleared
// while T and B keep their Ids.
void CBrowsableObj::InvalidateAll(int keep_targets) {
  m_Id = kUnassignedId;
  const CRuntimeClass* target_class = keep_targets ? model::TargetClass() : nullptr;
  for (int index = 0; index < kListCount; ++index) {
    CObList* list = GetListByIndex(index);
    if (!list) continue;
    for (POSITION position = list->GetHeadPosition(); position;) {
      auto* child = static_cast<CBrowsableObj*>(list->GetNext(position));
      if (target_class && child->IsKindOf(target_class)) break;
      child->InvalidateAll(keep_targets);
    }
  }
}

// Deletes the objects of every rights list in the tree.
void CBrowsableObj::StripRights() {
  EmptyList(GetRights());
  ForEachChild(this, [](CBrowsableObj* child) { child->StripRights(); });
}

// An existing Id is kept, so a stored object keeps matching its row; only an object without an Id
// takes the recordset's next unique Id.
void CBrowsableObj::StoreFields(CZelRecordset* recordset) {
  if (m_Id == kUnassignedId) m_Id = recordset->GetUniqueId();
  CZelFieldExchange exchange(CZelFieldExchange::opStore, recordset);
  DoExchange(&exchange);
}

void CBrowsableObj::LoadFields(CZelRecordset* recordset) {
  CZelFieldExchange exchange(CZelFieldExchange::opLoad, recordset);
  DoExchange(&exchange);
}

// 0 stands for no configuration.
DWORD CBrowsableObj::GetConfigId() const { return m_pConfig ? m_pConfig->GetId() : 0; }

// The order of the cases fixes the order of every tree walk; indexes past 4 give null.
CObList* CBrowsableObj::GetListByIndex(int index) {
  switch (index) {
    case 0: return GetNodes();
    case 1: return GetTargets();
    case 2: return GetRights();
    case 3: return GetPolicies();
    case 4: return GetHiddenNodes();
    default: return nullptr;
  }
}

// A null list or object adds nothing. Otherwise the object's whole subtree gets this configuration
// and the object points to this holder. An unassigned ordinal becomes one above the list's
// largest, and the list then owns the object.
void CBrowsableObj::AddListItem(CObList* list, CBrowsableObj* object) {
  if (!object || !list) return;
  object->SetConfig(m_pConfig);
  object->ResetParent(this);
  if (object->m_Ordinal == kUnassignedOrdinal) object->m_Ordinal = GetNextOrdinal(list);
  list->AddTail(object);
}

void CBrowsableObj::AddNode(CNodeObj* node) { AddListItem(GetNodes(), node); }

void CBrowsableObj::AddTarget(CTargetObj* target) { AddListItem(GetTargets(), target); }

void CBrowsableObj::AddRecipient(CNetworkObj* recipient) { AddListItem(GetRights(), recipient); }

void CBrowsableObj::AddPolicy(CPolicyObj* policy) { AddListItem(GetPolicies(), policy); }

void CBrowsableObj::AddHiddenNode(CNodeObj* node) { AddListItem(GetHiddenNodes(), node); }

// The list owns its objects: each is deleted as it is removed.
void CBrowsableObj::EmptyList(CObList* list) {
  if (!list) return;
  while (!list->IsEmpty()) delete list->RemoveHead();
}

// Returns the largest ordinal plus one, or 0 for an empty list; ordinals 0, 4 and 2 give 5. The
// WORD wraps, so a largest ordinal of 65535 gives 0.
WORD CBrowsableObj::GetNextOrdinal(CObList* list) {
  if (!list || list->IsEmpty()) return 0;
  WORD largest = 0;
  for (POSITION position = list->GetHeadPosition(); position;) {
    WORD ordinal = static_cast<CBrowsableObj*>(list->GetNext(position))->GetOrdinal();
    if (ordinal > largest) largest = ordinal;
  }
  return static_cast<WORD>(largest + 1);
}
