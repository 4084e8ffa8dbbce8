// The component runtime: per-thread initialisation and the process's table of class factories.
#include "platform/component_runtime.h"

#include "platform/inproc_server.h"

#include <sys/random.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

thread_local int t_initialised = 0;

struct Registration {
  DWORD cookie;
  CLSID class_id;
  IUnknown* factory;
};

std::mutex g_mutex;
std::vector<Registration>& Registrations() {
  static std::vector<Registration>* registrations = new std::vector<Registration>;
  return *registrations;
}
DWORD g_next_cookie = 1;

// The factory registered last for `class_id`, with a reference for the caller; null when none.
IUnknown* FindFactory(REFCLSID class_id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<Registration>& registrations = Registrations();
  for (auto it = registrations.rbegin(); it != registrations.rend(); ++it) {
    if (it->class_id == class_id) {
      it->factory->AddRef();
      return it->factory;
    }
  }
  return nullptr;
}

}  // namespace

HRESULT CoInitialize(void* reserved) {
  if (reserved != nullptr) return E_INVALIDARG;
  return t_initialised++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (t_initialised > 0) --t_initialised;
}

HRESULT CoRegisterClassObject(REFCLSID class_id, IUnknown* factory, DWORD context, DWORD flags, DWORD* cookie) {
  if (factory == nullptr || cookie == nullptr) return E_INVALIDARG;
  *cookie = 0;
  if ((context & CLSCTX_INPROC_SERVER) == 0) return E_INVALIDARG;
  factory->AddRef();
  std::lock_guard<std::mutex> lock(g_mutex);
  *cookie = g_next_cookie++;
  Registrations().push_back(Registration{*cookie, class_id, factory});
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  IUnknown* factory = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Registration>& registrations = Registrations();
    for (auto it = registrations.begin(); it != registrations.end(); ++it) {
      if (it->cookie == cookie) {
        factory = it->factory;
        registrations.erase(it);
        break;
      }
    }
  }
  if (factory == nullptr) return E_INVALIDARG;
  factory->Release();
  return S_OK;
}

HRESULT CoCreateInstance(REFCLSID class_id, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (t_initialised == 0) return CO_E_NOTINITIALIZED;
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  IUnknown* registered = FindFactory(class_id);
  if (registered == nullptr) {
    HRESULT loaded = REGDB_E_CLASSNOTREG;
    registered = platform::LoadRegisteredClassFactory(class_id, &loaded);
    if (registered == nullptr) return FAILED(loaded) ? loaded : REGDB_E_CLASSNOTREG;
  }
  IClassFactory* factory = nullptr;
  HRESULT result = registered->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
  registered->Release();
  if (FAILED(result)) return REGDB_E_CLASSNOTREG;
  result = factory->CreateInstance(outer, iid, object);
  factory->Release();
  if (FAILED(result)) *object = nullptr;
  return result;
}

HRESULT CoCreateGuid(GUID* guid) {
  if (guid == nullptr) return E_POINTER;
  BYTE bytes[sizeof(GUID)];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return E_FAIL;
  std::memcpy(guid, bytes, sizeof bytes);
  guid->Data3 = static_cast<WORD>((guid->Data3 & 0x0FFF) | 0x4000);  // version 4: random
  guid->Data4[0] = static_cast<BYTE>((guid->Data4[0] & 0x3F) | 0x80);  // the standard variant
  return S_OK;
}

void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void CoTaskMemFree(void* block) { std::free(block); }
