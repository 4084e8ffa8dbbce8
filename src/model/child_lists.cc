#include "model/child_lists.h"

#include "tavobj/platform/archive.h"

namespace model {

CBrowsableObj* TakeById(CObList* list, DWORD id) {
  for (POSITION position = list->GetHeadPosition(); position;) {
    const POSITION here = position;
    auto* object = static_cast<CBrowsableObj*>(list->GetNext(position));
    if (object->GetId() == id) {
      list->RemoveAt(here);
      return object;
    }
  }
  return nullptr;
}

void SerializeChildList(CArchive& archive, CBrowsableObj* owner, CObList* list, const CRuntimeClass* element_class,
                        const CRuntimeClass* refused_class) {
  if (archive.IsStoring()) {
    list->Serialize(archive);
    return;
  }
  DWORD count = 0;
  archive >> count;
  // What AddListItem does, in time linear in the size of the archive, which is outside input: an
  // element archived without an ordinal takes the largest ordinal of the list so far plus one (kept
  // as the list grows, not found by a walk of the list each time), and only the element itself is
  // linked to its holder, because its own subtree points to it already. The holder's configuration
  // goes to the element's whole subtree, which was read before it had one: loaded under a
  // configuration, every object of the tree thus ends up knowing it, each set once.
  bool empty = list->IsEmpty();
  WORD largest = empty ? 0 : static_cast<WORD>(CBrowsableObj::GetNextOrdinal(list) - 1);
  for (DWORD i = 0; i < count; ++i) {
    CObject* element = archive.ReadObject(element_class);
    if (element == nullptr) throw CArchiveException(CArchiveException::badClass);
    if (refused_class && element->IsKindOf(refused_class)) {
      delete element;
      throw CArchiveException(CArchiveException::badClass);
    }
    auto* object = static_cast<CBrowsableObj*>(element);
    if (object->GetOrdinal() == kUnassignedOrdinal) object->SetOrdinal(empty ? 0 : static_cast<WORD>(largest + 1));
    if (empty || object->GetOrdinal() > largest) largest = object->GetOrdinal();
    empty = false;
    object->SetParent(owner);
    if (object->GetConfig() != owner->GetConfig()) object->SetConfig(owner->GetConfig());
    list->AddTail(object);
  }
}

}  // namespace model
