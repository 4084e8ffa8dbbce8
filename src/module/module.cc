#include "tavobj/module.h"

#include "module/module_icons.h"
#include "module/string_table.h"
#include "tavobj/platform/component.h"
#include "tavobj/platform/icon.h"
#include "tavobj/platform/resource.h"

namespace {

// Slots are filled from 0 and never emptied.
HMODULE resource_modules[kTavResourceSlots] = {};

// The library's own resource module, built once from its string table and icons.
HMODULE OwnModule() {
  static HMODULE own = [] {
    HMODULE module = CreateResourceModule("TAVOBJ");
    for (int i = 0; i < module::kModuleStringCount; ++i) {
      AddStringResource(module, module::kModuleStrings[i].id, module::kModuleStrings[i].text);
    }
    module::AddModuleIcons(module);
    return module;
  }();
  return own;
}

// Runs when the shared library is loaded into a process: the module's resources join the list
// and the component runtime is initialised for the loading thread.
__attribute__((constructor)) void AttachModule() {
  TavObjAddRes(OwnModule());
  AfxSetResourceHandle(OwnModule());
  CoInitialize(nullptr);
}

// Runs when the library is unloaded (or the process ends).
__attribute__((destructor)) void DetachModule() { CoUninitialize(); }

}  // namespace

void InitTavObj() { AfxJoinExtensionChain(OwnModule()); }

void TavObjAddRes(HMODULE module) {
  for (HMODULE& slot : resource_modules) {
    if (!slot) {
      slot = module;
      return;
    }
  }
}

HICON LoadTavIcon(int id, int small) {
  for (HMODULE module : resource_modules) {
    if (!module) break;
    HICON icon = small ? LoadIconImage(module, id, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON))
                       : LoadIcon(module, id);
    if (icon) return icon;
  }
  return LoadIcon(nullptr, IDI_EXCLAMATION);
}

HMODULE GetTavResourceModule(int slot) {
  return slot >= 0 && slot < kTavResourceSlots ? resource_modules[slot] : nullptr;
}

HMODULE GetTavObjModule() { return OwnModule(); }
