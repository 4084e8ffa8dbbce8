#include "tavobj/platform/object.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct ClassTable {
  std::mutex mutex;
  std::map<std::string, const CRuntimeClass*> by_name;
};

ClassTable& Classes() {
  static ClassTable table;
  return table;
}

}  // namespace

ClassRegistration::ClassRegistration(const CRuntimeClass* runtime_class) {
  ClassTable& table = Classes();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.by_name[runtime_class->m_lpszClassName] = runtime_class;
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* current = this; current; current = current->m_pBaseClass) {
    if (current == base) return TRUE;
  }
  return FALSE;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* class_name) {
  if (!class_name) return nullptr;
  ClassTable& table = Classes();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.by_name.find(class_name);
  return found == table.by_name.end() ? nullptr : found->second;
}

CObject* CRuntimeClass::CreateObject(const char* class_name) {
  const CRuntimeClass* runtime_class = FromName(class_name);
  return runtime_class ? runtime_class->CreateObject() : nullptr;
}

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr,
                                             nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* runtime_class) const {
  return runtime_class && GetRuntimeClass()->IsDerivedFrom(runtime_class);
}

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
