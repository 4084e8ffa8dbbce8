// Helpers for the child lists of the model classes: deep copies and the archive form.
#ifndef TAVOBJ_MODEL_CHILD_LISTS_H_
#define TAVOBJ_MODEL_CHILD_LISTS_H_

#include "tavobj/browsable_obj.h"
#include "tavobj/platform/object_list.h"

class CArchive;

namespace model {

// Adds to `owner`'s list `list` a copy of every object of `source`, made with Child's copy
// constructor, in order (AddListItem: the copies keep their ordinals and point to `owner`).
template <typename Child>
void AddCopies(CBrowsableObj* owner, CObList* list, const CObList& source) {
  for (POSITION position = source.GetHeadPosition(); position;) {
    owner->AddListItem(list, new Child(*static_cast<const Child*>(source.GetNext(position))));
  }
}

// Takes the first object whose Id is `id` out of `list` (which does not own it: a working copy of
// a child list); the object, or null when none has that Id.
CBrowsableObj* TakeById(CObList* list, DWORD id);

// Writes `list` (count, then each object with its class tag) or reads it back into `owner`'s
// list as AddListItem would add them (in time linear in the archive's size). Every element read must be of `element_class` (or derived from it) and,
// when `refused_class` is given, not of that one; anything else (another class, a null) throws
// CArchiveException and the elements read so far stay in the list, owned by `owner`.
void SerializeChildList(CArchive& archive, CBrowsableObj* owner, CObList* list, const CRuntimeClass* element_class,
                        const CRuntimeClass* refused_class = nullptr);

}  // namespace model

#endif  // TAVOBJ_MODEL_CHILD_LISTS_H_
