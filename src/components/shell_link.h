// The shell-link component: registers the reader of shortcut and program information files
// (tavobj/platform/shell_link.h) with the component runtime of this process.
#ifndef TAVOBJ_COMPONENTS_SHELL_LINK_H_
#define TAVOBJ_COMPONENTS_SHELL_LINK_H_

#include "tavobj/platform/component.h"

namespace components {

// Makes CLSID_ShellLink creatable in this process. The first call registers the class for the
// life of the process; later calls do nothing. Returns S_OK, or the runtime's failure.
HRESULT RegisterShellLinkClass();

}  // namespace components

// The shared object's server entry points. DllGetClassObject gives the class factory of
// CLSID_ShellLink (CLASS_E_CLASSNOTAVAILABLE for any other class). DllRegisterServer names this
// shared object, by its resolved path, as the class's in-process server in the registry, so that
// every process using the library can create shell links without registering them itself.
extern "C" HRESULT DllGetClassObject(REFCLSID class_id, REFIID iid, void** object);
extern "C" HRESULT DllRegisterServer();

#endif  // TAVOBJ_COMPONENTS_SHELL_LINK_H_
