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
  for (DWORD i = 0; i < count; ++i) {
    CObject* element = archive.ReadObject(element_class);
    if (element == nullptr) throw CArchiveException(CArchiveException::badClass);
    if (refused_class && element->IsKindOf(refused_class)) {
      delete element;
      throw CArchiveException(CArchiveException::badClass);
    }
    owner->AddListItem(list, static_cast<CBrowsableObj*>(element));
  }
}

}  // namespace model
