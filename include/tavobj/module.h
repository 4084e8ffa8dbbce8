// The library module: start-up, the resource module list, and the entry points for hosts.
//
// When the library is loaded it puts its own resource module in slot 0 of the resource module list,
// joins it to the framework's chain of extension modules and initialises the component runtime
// for the loading thread; at unload it releases the component runtime. Hosts add their own
// resource modules with TavObjAddRes before using the library from other threads (the list has
// no lock).
#ifndef TAVOBJ_MODULE_H_
#define TAVOBJ_MODULE_H_

#include "tavobj/platform/types.h"

// Number of slots in the resource module list.
constexpr int kTavResourceSlots = 10;

// Makes the library's classes and resources known to the host's framework chain. Call once.
void InitTavObj();
// Stores `module` in the first empty slot; with all slots full, nothing happens. No duplicate check.
void TavObjAddRes(HMODULE module);
// The icon `id` from the first module of the list that has it, at the small-icon size when `small`
// is non-zero; the stock exclamation icon when no module has it. The caller owns a non-stock icon
// (DestroyIcon handles both kinds).
HICON LoadTavIcon(int id, int small);

// The module in slot `slot`, or null when the slot is empty or out of range.
HMODULE GetTavResourceModule(int slot);
// The library's own resource module (slot 0).
HMODULE GetTavObjModule();

#endif  // TAVOBJ_MODULE_H_
