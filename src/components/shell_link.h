// The shell-link component: registers the reader of shortcut and program information files
// (tavobj/platform/shell_link.h) with the component runtime of this process.
#ifndef TAVOBJ_COMPONENTS_SHELL_LINK_H_
#define TAVOBJ_COMPONENTS_SHELL_LINK_H_

#include "tavobj/platform/component.h"

namespace components {

// Makes CLSID_ShellLink creatable in this process. The first call registers the class for the
// life of the process; later calls do nothing. Returns S_OK, or the runtime's failure.
HRESULT RegisterShellLinkClass();

// The class factory of CLSID_ShellLink; it lives as long as the process.
IClassFactory* ShellLinkClassFactory();

}  // namespace components

#endif  // TAVOBJ_COMPONENTS_SHELL_LINK_H_
