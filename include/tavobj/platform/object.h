// CObject, CRuntimeClass and CCmdTarget: the framework's object root with run-time class descriptors.
//
// Every class declared with DECLARE_DYNAMIC (or DYNCREATE / SERIAL) has one constant CRuntimeClass
// descriptor: its name, object size, schema number, factory (null when it cannot be created by
// name) and base class. IMPLEMENT_SERIAL / IMPLEMENT_DYNCREATE also enter the descriptor into a
// process-wide table, so that an archive can recreate an object from its class name.
#ifndef TAVOBJ_PLATFORM_OBJECT_H_
#define TAVOBJ_PLATFORM_OBJECT_H_

#include "tavobj/platform/types.h"

class CObject;
class CArchive;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                       // 0xFFFF for classes that are not serialisable
  CObject* (*m_pfnCreateObject)();      // null for classes that cannot be created by name
  const CRuntimeClass* m_pBaseClass;    // null for CObject

  // A new object of this class, owned by the caller; null when the class has no factory.
  CObject* CreateObject() const;
  // True when this class is `base` or derives from it.
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;

  // The registered class with this exact name, or null.
  static const CRuntimeClass* FromName(const char* class_name);
  // A new object of the registered class with this name, or null.
  static CObject* CreateObject(const char* class_name);
};

// Enters a descriptor into the by-name table; used by the IMPLEMENT_ macros at static start-up.
struct ClassRegistration {
  explicit ClassRegistration(const CRuntimeClass* runtime_class);
};

class CObject {
 public:
  virtual ~CObject() = default;

  virtual const CRuntimeClass* GetRuntimeClass() const;
  // Writes or reads the object's state; the base does nothing.
  virtual void Serialize(CArchive& archive);

  BOOL IsKindOf(const CRuntimeClass* runtime_class) const;
  BOOL IsSerializable() const;

  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                  \
 public:                                             \
  static const CRuntimeClass class##class_name;      \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define TAVOBJ_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, factory)                  \
  const CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
                                                       schema, factory, RUNTIME_CLASS(base_class_name)}; \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  TAVOBJ_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                          \
  CObject* class_name::CreateObject() { return new class_name; }                  \
  TAVOBJ_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject) \
  static const ClassRegistration register_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_SERIAL(class_name, base_class_name, schema)                      \
  CObject* class_name::CreateObject() { return new class_name; }                  \
  TAVOBJ_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, class_name::CreateObject) \
  static const ClassRegistration register_##class_name(RUNTIME_CLASS(class_name));

// The framework's base for objects that take part in command routing; here only a class level.
class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;

 protected:
  CCmdTarget(const CCmdTarget&) = default;
  CCmdTarget& operator=(const CCmdTarget&) = default;
};

#endif  // TAVOBJ_PLATFORM_OBJECT_H_
