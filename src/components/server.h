// The components library as an in-process server: the entry points through which the component
// runtime of any process reaches the classes of this shared object when the registry names it as
// their server (platform/inproc_server.h).
#ifndef TAVOBJ_COMPONENTS_SERVER_H_
#define TAVOBJ_COMPONENTS_SERVER_H_

#include "tavobj/platform/component.h"

// The class factory of CLSID_ShellLink, CLSID_SmartLink or CLSID_SampleEnforcer;
// CLASS_E_CLASSNOTAVAILABLE for any other class.
extern "C" HRESULT DllGetClassObject(REFCLSID class_id, REFIID iid, void** object);
// Names this shared object, by its resolved path, as the in-process server of its classes in the
// registry, so that every process using the library can create them without registering them
// itself. S_OK, E_FAIL when the object cannot find its own path, E_ACCESSDENIED when the registry
// refuses.
extern "C" HRESULT DllRegisterServer();

#endif  // TAVOBJ_COMPONENTS_SERVER_H_
