#include "tavobj/platform/object_list.h"

#include "tavobj/platform/archive.h"

IMPLEMENT_SERIAL(CObList, CObject, 1)
IMPLEMENT_SERIAL(CStringList, CObject, 1)

void CObList::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    archive << static_cast<DWORD>(GetCount());
    for (POSITION position = GetHeadPosition(); position;) archive.WriteObject(GetNext(position));
    return;
  }
  DWORD count = 0;
  archive >> count;
  // Objects read so far belong to nobody else yet: on a failure, delete them before passing it on.
  CObList loaded;
  try {
    for (DWORD i = 0; i < count; ++i) loaded.AddTail(archive.ReadObject(nullptr));
  } catch (...) {
    while (!loaded.IsEmpty()) delete loaded.RemoveHead();
    throw;
  }
  AddTail(loaded);
}

void CStringList::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    archive << static_cast<DWORD>(GetCount());
    for (POSITION position = GetHeadPosition(); position;) archive << GetNext(position);
    return;
  }
  DWORD count = 0;
  archive >> count;
  CStringList loaded;
  for (DWORD i = 0; i < count; ++i) {
    CString text;
    archive >> text;
    loaded.AddTail(text);
  }
  AddTail(loaded);
}
