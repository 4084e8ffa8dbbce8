#include "tavobj/group_obj.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "model/child_lists.h"
#include "model/export_lines.h"
#include "model/local_paths.h"
#include "model/model_classes.h"
#include "model/rows.h"
#include "tavobj/engine/status.h"
#include "tavobj/item_obj.h"
#include "tavobj/platform/archive.h"
#include "tavobj/zel_database.h"
#include "tavobj/zel_field_exchange.h"
#include "tavobj/zel_field_info.h"
#include "tavobj/zel_recordset.h"

IMPLEMENT_SERIAL(CGroupObj, CNodeObj, 1)

const char CGroupObj::s_szGroups[] = "Groups";
const char CGroupObj::s_szLeft[] = "Left";
const char CGroupObj::s_szTop[] = "Top";
const char CGroupObj::s_szRight[] = "Right";
const char CGroupObj::s_szBottom[] = "Bottom";
const char CGroupObj::s_szZOrder[] = "ZOrder";
const char CGroupObj::s_szPlatformMask[] = "PlatformMask";

namespace {

constexpr int kNodesByParentIndex = 12;
constexpr int kGroupsByIdIndex = 13;

// A child row of a group: the Id and Type of a Nodes row whose ParentId is the group's Id.
struct StoredChild {
  DWORD id;
  WORD type;
};

// The Nodes rows whose `key_field` is `key`, in the order of `index`. They are read before anything
// is done with them, so that the nodes' own operations, which move the shared Nodes cursor, never
// run under the walk. False on an engine error (reported to the database).
bool ReadStoredNodes(CZelRecordset* nodes, int index, const char* key_field, DWORD key,
                     std::vector<StoredChild>* children) {
  return model::WalkRowsWithKey(nodes, index, key_field, key, [&](CZelRecordset* row) {
    const WORD type = row->GetFieldInfo(CBrowsableObj::s_szType).AsWord();
    children->push_back({model::FieldDWord(row, CBrowsableObj::s_szID), type});
    return model::Walk::kContinue;
  });
}

// The child rows of `parent`, in the order of the ParentId index.
bool ReadStoredChildren(CZelRecordset* nodes, DWORD parent, std::vector<StoredChild>* children) {
  return ReadStoredNodes(nodes, kNodesByParentIndex, CNodeObj::s_szParentID, parent, children);
}

// A copy of `child` made with the copy constructor of its own class.
CNodeObj* CopyOfChild(const CNodeObj& child) {
  if (child.IsKindOf(RUNTIME_CLASS(CGroupObj))) return new CGroupObj(static_cast<const CGroupObj&>(child));
  if (child.IsKindOf(RUNTIME_CLASS(CItemObj))) return new CItemObj(static_cast<const CItemObj&>(child));
  return new CNodeObj(child);
}

// A signed 32-bit member exchanged as the 32-bit column it is stored in.
void ExchangeLong(CZelFieldExchange* exchange, const char* field, LONG& member) {
  DWORD value = static_cast<DWORD>(member);
  ExchangeDWord(exchange, field, value);
  member = static_cast<LONG>(value);
}

}  // namespace

CGroupObj::CGroupObj() { Init(); }

CGroupObj::CGroupObj(const char* name, CBrowsableObj* parent) : CNodeObj(name, parent) { Init(); }

CGroupObj::CGroupObj(const CGroupObj& other)
    : CNodeObj(other),
      m_Left(other.m_Left),
      m_Top(other.m_Top),
      m_Right(other.m_Right),
      m_Bottom(other.m_Bottom),
      m_ZOrder(other.m_ZOrder),
      m_PlatformMask(other.m_PlatformMask) {
  for (POSITION position = other.m_Nodes.GetHeadPosition(); position;) {
    AddNode(CopyOfChild(*static_cast<const CNodeObj*>(other.m_Nodes.GetNext(position))));
  }
}

CGroupObj::~CGroupObj() { EmptyList(&m_Nodes); }

void CGroupObj::Init() {
  m_Type = kGroupNode;
  m_Left = m_Top = m_Right = m_Bottom = m_ZOrder = 0;
  m_PlatformMask = 0xFFFFFFFF;
}

void CGroupObj::Serialize(CArchive& archive) {
  // A loaded subtree's items adjust their paths to this machine: each path is looked up once for
  // the whole load (storing adjusts nothing).
  model::LocalPathScope paths;
  CNodeObj::Serialize(archive);
  if (archive.IsStoring()) {
    archive << static_cast<DWORD>(m_Left) << static_cast<DWORD>(m_Top) << static_cast<DWORD>(m_Right)
            << static_cast<DWORD>(m_Bottom) << static_cast<DWORD>(m_ZOrder) << m_PlatformMask;
  } else {
    DWORD left, top, right, bottom, z_order;
    archive >> left >> top >> right >> bottom >> z_order >> m_PlatformMask;
    m_Left = static_cast<LONG>(left);
    m_Top = static_cast<LONG>(top);
    m_Right = static_cast<LONG>(right);
    m_Bottom = static_cast<LONG>(bottom);
    m_ZOrder = static_cast<LONG>(z_order);
  }
  // A configuration is the root of a tree, never a child in one.
  model::SerializeChildList(archive, this, &m_Nodes, RUNTIME_CLASS(CNodeObj), model::ConfigurationClass());
}

void CGroupObj::Export(CFile& file, int indent) {
  const int inner = indent + 2;
  model::WriteLine(file, indent, CStringExt(model::kBeginGroup, nullptr));
  CNodeObj::Export(file, inner);
  model::WriteLine(file, inner, model::FormatLabel(model::kPlatformMaskLine, static_cast<long>(static_cast<LONG>(m_PlatformMask))));
  model::WriteLine(file, inner, model::FormatLabel(model::kLeftLine, static_cast<long>(m_Left)));
  model::WriteLine(file, inner, model::FormatLabel(model::kRightLine, static_cast<long>(m_Right)));
  model::WriteLine(file, inner, model::FormatLabel(model::kTopLine, static_cast<long>(m_Top)));
  model::WriteLine(file, inner, model::FormatLabel(model::kBottomLine, static_cast<long>(m_Bottom)));
  model::WriteLine(file, inner, model::FormatLabel(model::kZOrderLine, static_cast<long>(m_ZOrder)));
  model::ExportAll(&m_Nodes, file, inner);
  model::ExportAll(&m_Rights, file, inner);
  model::WriteLine(file, indent, CStringExt(model::kEndGroup, nullptr));
}

void CGroupObj::DoExchange(CZelFieldExchange* exchange) {
  CZelRecordset* recordset = exchange ? exchange->GetRecordset() : nullptr;
  if (!recordset || !recordset->IsOnTable(s_szGroups)) {
    CNodeObj::DoExchange(exchange);
    return;
  }
  ExchangeDWord(exchange, s_szID, m_Id);
  ExchangeLong(exchange, s_szLeft, m_Left);
  ExchangeLong(exchange, s_szTop, m_Top);
  ExchangeLong(exchange, s_szRight, m_Right);
  ExchangeLong(exchange, s_szBottom, m_Bottom);
  ExchangeLong(exchange, s_szZOrder, m_ZOrder);
  ExchangeDWord(exchange, s_szPlatformMask, m_PlatformMask);
}

void CGroupObj::Save(CZelDatabase* database) {
  model::ReportFailure(database, kZdbOk);
  SaveGroup(database);
}

void CGroupObj::Restore(CZelDatabase* database, DWORD id) {
  model::ReportFailure(database, kZdbOk);
  model::LocalPathScope paths;  // each program the subtree names is looked up once
  RestoreWalk walk;
  if (RestoreGroup(database, id, &walk) && walk.damaged) model::ReportFailure(database, kZdbDamaged);
}

void CGroupObj::Append(CZelDatabase* database) {
  model::ReportFailure(database, kZdbOk);
  AppendGroup(database);
}

void CGroupObj::Remove(CZelDatabase* database) {
  model::ReportFailure(database, kZdbOk);
  RemoveGroup(database, 0);
}

bool CGroupObj::SaveGroup(CZelDatabase* database) {
  const bool groups_row = SaveGroupsRow(database);
  if (model::HasFailed(database)) return false;
  if (!SaveNodeRow(database)) {
    // No Nodes row: a group without any row is appended whole; one that still has its Groups row
    // gets the Nodes row alone.
    if (!groups_row) return AppendGroup(database);
    AppendNodeRow(database);
  } else if (!groups_row) {
    AppendGroupsRow(database);  // the Nodes row stands: only the Groups row is missing
  }
  return !model::HasFailed(database) && SaveChildren(database);
}

bool CGroupObj::SaveGroupsRow(CZelDatabase* database) {
  model::SharedRecordset groups(database, s_szGroups);
  if (!groups || !IsValid() || !model::SeekById(groups.get(), kGroupsByIdIndex, s_szID, m_Id)) return false;
  StoreFields(groups.get());
  return model::UpdateRow(groups.get());
}

bool CGroupObj::AppendGroupsRow(CZelDatabase* database) {
  model::SharedRecordset groups(database, s_szGroups);
  if (!groups) return false;
  groups->AddNew();
  StoreFields(groups.get());
  return model::UpdateRow(groups.get());
}

bool CGroupObj::SaveChildren(CZelDatabase* database) {
  model::SharedRecordset nodes(database, s_szNodes);  // held for the whole walk
  if (!nodes) return true;
  std::vector<StoredChild> stored;
  // After an engine error the stored children are unknown: writing now could give a child a second
  // row.
  if (!ReadStoredChildren(nodes.get(), m_Id, &stored)) return false;
  CObList unmatched(m_Nodes);
  for (const StoredChild& row : stored) {
    if (CBrowsableObj* child = model::TakeById(&unmatched, row.id)) {
      child->Save(database);
    } else if (!HoldsNode(row.id)) {
      // The child was deleted in memory: its rows go, with everything stored below them. A child
      // that was moved to another group of the tree is left to that group's save, which rewrites
      // its rows in place.
      RemoveChildRows(database, row.id, row.type, 1);
    }
    if (model::HasFailed(database)) return false;
  }
  // Children without a row here: new ones are appended; one moved in from elsewhere is saved in
  // place (Save finds its rows by Id), never given a second row.
  for (POSITION position = unmatched.GetHeadPosition(); position;) {
    static_cast<CBrowsableObj*>(unmatched.GetNext(position))->Save(database);
    if (model::HasFailed(database)) return false;
  }
  return true;
}

bool CGroupObj::HoldsNode(DWORD id) {
  CBrowsableObj* root = this;
  while (root->GetParent()) root = root->GetParent();
  return root->GetId() == id || root->Find(id, RUNTIME_CLASS(CNodeObj)) != nullptr;
}

bool CGroupObj::RemoveChildRows(CZelDatabase* database, DWORD id, WORD type, int depth) {
  if (type != kGroupNode) {
    CItemObj removed;
    removed.SetId(id);
    removed.Remove(database);
    return !model::HasFailed(database);
  }
  if (depth > kMaxTreeDepth) {
    model::ReportFailure(database, kZdbDamaged);
    return false;
  }
  CGroupObj removed;
  removed.SetId(id);
  return removed.RemoveGroup(database, depth);
}

bool CGroupObj::AppendGroup(CZelDatabase* database) {
  // Without its Nodes row the group would not be found again: nothing more is written.
  if (!AppendNodeRow(database)) return false;
  if (!AppendGroupsRow(database) && model::HasFailed(database)) return false;
  model::SharedRecordset nodes(database, s_szNodes);  // held for all the children
  for (POSITION position = m_Nodes.GetHeadPosition(); position;) {
    static_cast<CBrowsableObj*>(m_Nodes.GetNext(position))->Append(database);
    if (model::HasFailed(database)) return false;
  }
  return true;
}

bool CGroupObj::RestoreGroup(CZelDatabase* database, DWORD id, RestoreWalk* walk) {
  if (!RestoreNodeRow(database, id)) return !model::HasFailed(database);
  {
    model::SharedRecordset groups(database, s_szGroups);
    if (!groups || !model::SeekById(groups.get(), kGroupsByIdIndex, s_szID, m_Id) || !groups->Edit()) {
      m_Id = kUnassignedId;  // a node row alone is not a group
      return !model::HasFailed(database);
    }
    LoadFields(groups.get());
  }
  model::SharedRecordset nodes(database, s_szNodes);  // held for the whole walk
  if (!nodes) return true;
  walk->ancestors.push_back(m_Id);
  // The children in the order of their rows. An item is restored from its Nodes row as the walk
  // meets it: its other rows lie in other tables, so the walk keeps its place. A child group walks
  // the Nodes table itself, so it is restored by its Id once the walk is over (a null item here).
  std::vector<std::pair<DWORD, std::unique_ptr<CItemObj>>> children;
  bool sound = true;
  const bool walked = model::WalkRowsWithKey(nodes.get(), kNodesByParentIndex, s_szParentID, m_Id, [&](CZelRecordset* row) {
    const DWORD child_id = model::FieldDWord(row, s_szID);
    if (row->GetFieldInfo(s_szType).AsWord() != kGroupNode) {
      auto item = std::make_unique<CItemObj>();
      item->Restore(database, kUnassignedId);  // from the row the walk stands on
      children.emplace_back(child_id, std::move(item));
      sound = !model::HasFailed(database);
      return sound ? model::Walk::kContinue : model::Walk::kStop;
    }
    // A group met again below itself (a ParentId cycle; everything it holds is read already) or
    // deeper than any real tree: the row is passed over.
    const std::vector<DWORD>& ancestors = walk->ancestors;
    if (std::find(ancestors.begin(), ancestors.end(), child_id) != ancestors.end() ||
        ancestors.size() > static_cast<size_t>(kMaxTreeDepth)) {
      walk->damaged = true;
    } else {
      children.emplace_back(child_id, nullptr);
    }
    return model::Walk::kContinue;
  });
  sound = sound && walked;
  for (auto& [child_id, item] : children) {
    std::unique_ptr<CNodeObj> child = std::move(item);
    if (!child) {
      if (!sound) break;  // after an engine error nothing more is read
      auto group = std::make_unique<CGroupObj>();
      sound = group->RestoreGroup(database, child_id, walk);
      child = std::move(group);
    }
    if (child->IsValid()) AddNode(child.release());
  }
  walk->ancestors.pop_back();
  return sound;
}

bool CGroupObj::RemoveGroup(CZelDatabase* database, int depth) {
  if (!IsValid()) return true;
  const bool node_row = RemoveNodeRow(database);
  if (model::HasFailed(database)) return false;
  bool groups_row = false;
  {
    model::SharedRecordset groups(database, s_szGroups);
    if (groups && model::SeekById(groups.get(), kGroupsByIdIndex, s_szID, m_Id)) {
      if (!model::DeleteCurrentRow(groups.get())) return false;
      groups_row = true;
    }
  }
  // A group that had neither row has nothing stored below it that is its own. One that had either
  // row loses its children too, so that half a group leaves nothing behind.
  if (!node_row && !groups_row) return true;
  return RemoveNodesWithKey(database, kNodesByParentIndex, s_szParentID, m_Id, depth + 1);
}

bool CGroupObj::RemoveNodesWithKey(CZelDatabase* database, int index, const char* key_field, DWORD key, int depth) {
  model::SharedRecordset nodes(database, s_szNodes);  // held for the whole walk
  if (!nodes) return true;
  std::vector<StoredChild> stored;
  if (!ReadStoredNodes(nodes.get(), index, key_field, key, &stored)) return false;
  for (const StoredChild& row : stored) {
    if (!RemoveChildRows(database, row.id, row.type, depth)) return false;
  }
  return true;
}
