// The Links table: rows that join an owner (an application or an item) to one of its targets.
//
// A row holds OwnerId, TargetId and Type. Application ids (AppPool) and item ids (Nodes) come from
// separate counters and so can be equal; the Type tells whose row it is, and every walk over an
// owner's rows takes only the rows of its own kind.
#ifndef TAVOBJ_MODEL_LINK_ROWS_H_
#define TAVOBJ_MODEL_LINK_ROWS_H_

#include <functional>

#include "model/rows.h"
#include "tavobj/platform/types.h"

class CBrowsableObj;
class CZelDatabase;
class CZelRecordset;

namespace model {

// Link types (the Type column).
constexpr WORD kItemLink = 0;
constexpr WORD kApplicationLink = 1;

constexpr int kLinksByOwnerIndex = 19;
constexpr int kLinksByTargetIndex = 20;

// Adds a Links row; true when it was written.
bool AddLinkRow(CZelRecordset* links, DWORD owner, DWORD target, WORD type);

// Walks the Links rows of `owner` whose Type is `type`, in the order of the OwnerId index,
// passing each row's TargetId. Rows of the other kind are stepped over. See WalkRowsWithKey for
// what the visitor may do and what the result means.
bool WalkLinksOf(CZelRecordset* links, DWORD owner, WORD type,
                 const std::function<Walk(CZelRecordset* row, DWORD target)>& visit);

// Restores the targets that the Links rows of `owner` (its Id, rows of `type`) name, and adds them
// to it with AddTarget in the order of the rows. A row that names no target (kUnassignedId, which
// would read whatever Targets row the shared cursor stands on) or a target without its Targets row
// is passed over.
void RestoreLinkedTargets(CZelDatabase* database, CBrowsableObj* owner, WORD type);

// Deletes the Links rows of `owner` whose Type is `type`. True when they are all gone.
bool DeleteLinksOf(CZelRecordset* links, DWORD owner, WORD type);

}  // namespace model

#endif  // TAVOBJ_MODEL_LINK_ROWS_H_
