#include "components/server.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "components/sample_enforcer.h"
#include "components/shell_link.h"
#include "components/smart_link.h"
#include "platform/inproc_server.h"
#include "tavobj/platform/registry.h"
#include "tavobj/platform/shell_link.h"
#include "tavobj/platform/smart_link.h"

namespace {

// The classes this object serves, with their factories.
struct ServedClass {
  const CLSID* class_id;
  IClassFactory* (*factory)();
};
constexpr ServedClass kServedClasses[] = {
    {&CLSID_ShellLink, components::ShellLinkClassFactory},
    {&CLSID_SmartLink, components::SmartLinkClassFactory},
    {&CLSID_SampleEnforcer, components::SampleEnforcerClassFactory},
};

}  // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID class_id, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  for (const ServedClass& served : kServedClasses) {
    if (class_id == *served.class_id) return served.factory()->QueryInterface(iid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT DllRegisterServer() {
  Dl_info self;
  if (::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &self) == 0 || self.dli_fname == nullptr) return E_FAIL;
  char resolved[PATH_MAX];
  if (::realpath(self.dli_fname, resolved) == nullptr) return E_FAIL;
  for (const ServedClass& served : kServedClasses) {
    if (platform::RegisterInprocServer(*served.class_id, resolved) != ERROR_SUCCESS) return E_ACCESSDENIED;
  }
  return S_OK;
}
