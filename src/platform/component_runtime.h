// Helpers for writing component objects and their class factories (see tavobj/platform/component.h).
//
// A component object derives from its interfaces and holds a RefCount; its QueryInterface hands out
// the interfaces it answers with AddRef. A StaticClassFactory<T> makes objects of T; it lives as
// long as the program (StaticFactoryOf<T>), so its reference count is not kept.
#ifndef TAVOBJ_PLATFORM_COMPONENT_RUNTIME_H_
#define TAVOBJ_PLATFORM_COMPONENT_RUNTIME_H_

#include <atomic>
#include <new>

#include "tavobj/platform/component.h"

namespace platform {

// The reference count of an object: 1 for its creator from the start.
class RefCount {
 public:
  ULONG AddRef() { return ++count_; }
  // The references left; the owner deletes itself when this gives 0.
  ULONG Release() { return --count_; }

 private:
  std::atomic<ULONG> count_{1};
};

// Makes objects of T, which must be default-constructible with one reference held by its creator,
// and answer IUnknown.
template <class T>
class StaticClassFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    T* instance = new (std::nothrow) T;
    if (instance == nullptr) return E_OUTOFMEMORY;
    HRESULT result = instance->QueryInterface(iid, object);
    instance->Release();  // the creator's reference; the caller holds the one QueryInterface added
    return result;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// The one factory of T, alive for the whole program.
template <class T>
StaticClassFactory<T>& StaticFactoryOf() {
  static StaticClassFactory<T> factory;
  return factory;
}

// Registers T's factory in this process under `class_id` on the first call; every later call
// gives the first call's result without registering again. Safe from any thread.
template <class T>
HRESULT RegisterStaticClassOnce(REFCLSID class_id) {
  static const HRESULT result = [&class_id] {
    DWORD cookie = 0;
    return CoRegisterClassObject(class_id, &StaticFactoryOf<T>(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                 &cookie);
  }();
  return result;
}

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_COMPONENT_RUNTIME_H_
