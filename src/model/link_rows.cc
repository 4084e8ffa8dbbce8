/*
 * Helpers over the Links table. Each walk or delete goes through the OwnerId index and keeps only
 * rows whose Type matches, so an application and an item with the same Id do not touch each
 * other's links.
 */
#include "model/link_rows.h"

#include "tavobj/browsable_obj.h"
#include "tavobj/target_obj.h"
#include "tavobj/zel_field_info.h"
#include "tavobj/zel_recordset.h"

namespace model {

namespace {

// Reads the Type column of the row the cursor stands on.
bool IsOfType(CZelRecordset* row, WORD type) { return row->GetFieldInfo(CBrowsableObj::s_szType).AsWord() == type; }

}  // namespace

bool AddLinkRow(CZelRecordset* links, DWORD owner, DWORD target, WORD type) {
  links->AddNew();
  links->GetFieldInfo(CBrowsableObj::s_szOwnerID).SetValue(owner);
  links->GetFieldInfo(CTargetObj::s_szTargetID).SetValue(target);
  links->GetFieldInfo(CBrowsableObj::s_szType).SetValue(type);
  return UpdateRow(links);
}

bool WalkLinksOf(CZelRecordset* links, DWORD owner, WORD type,
                 const std::function<Walk(CZelRecordset* row, DWORD target)>& visit) {
  // Rows of another Type are stepped over without calling the visitor.
  return WalkRowsWithKey(links, kLinksByOwnerIndex, CBrowsableObj::s_szOwnerID, owner, [&](CZelRecordset* row) {
    if (!IsOfType(row, type)) return Walk::kContinue;
    return visit(row, FieldDWord(row, CTargetObj::s_szTargetID));
  });
}

void RestoreLinkedTargets(CZelDatabase* database, CBrowsableObj* owner, WORD type) {
  SharedRecordset links(database, CTargetObj::s_szLinks);
  if (!links) return;
  WalkLinksOf(links.get(), owner->GetId(), type, [&](CZelRecordset*, DWORD target_id) {
    if (target_id == kUnassignedId) return Walk::kContinue;
    // A target that fails to restore is deleted here, so the owner is given only targets holding
    // an Id.
    auto* target = new CTargetObj;
    target->Restore(database, target_id);
    if (target->IsValid()) {
      owner->AddTarget(target);
    } else {
      delete target;
    }
    return Walk::kContinue;
  });
}

bool DeleteLinksOf(CZelRecordset* links, DWORD owner, WORD type) {
  return DeleteRowsWithKey(links, kLinksByOwnerIndex, CBrowsableObj::s_szOwnerID, owner,
                           [type](CZelRecordset* row) { return IsOfType(row, type); });
}

}  // namespace model
