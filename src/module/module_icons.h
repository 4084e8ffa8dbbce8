// The library's own icons, drawn in code: the node images of trees and lists.
//   14000  a desktop configuration (a monitor)
//   14001  a program group (a folder)
//   14002  the shortcut overlay (an arrow in a box, transparent elsewhere)
//   14003  a program item (an application window)
#ifndef TAVOBJ_MODULE_MODULE_ICONS_H_
#define TAVOBJ_MODULE_MODULE_ICONS_H_

#include "tavobj/platform/types.h"

namespace module {

constexpr int kConfigurationIconId = 14000;
constexpr int kGroupIconId = 14001;
constexpr int kOverlayIconId = 14002;
constexpr int kItemIconId = 14003;

// Adds the four icons, each at the large and the small size, to `module`.
void AddModuleIcons(HMODULE module);

}  // namespace module

#endif  // TAVOBJ_MODULE_MODULE_ICONS_H_
