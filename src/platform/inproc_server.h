// In-process servers named in the registry: the component runtime's second source of class
// factories, after those registered in the process.
//
// A class is served by the shared object named by the default value of
//   HKEY_CLASSES_ROOT\CLSID\{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}\InprocServer32
// which exports
//   extern "C" HRESULT DllGetClassObject(REFCLSID class_id, REFIID iid, void** object);
// The object is loaded only from an absolute path to a regular file that no other user may
// write (owned by root or by this process's user, with no group or other write bit), so that a
// registry entry cannot make the process run code that someone else could have replaced. A
// loaded object stays loaded for the life of the process.
#ifndef TAVOBJ_PLATFORM_INPROC_SERVER_H_
#define TAVOBJ_PLATFORM_INPROC_SERVER_H_

#include <string>

#include "tavobj/platform/component.h"

namespace platform {

// The registry text of a class id: "{" 8-4-4-4-12 upper-case hex digits "}".
std::string ClassIdText(REFCLSID class_id);
// Reads a class id from its registry text (hex digits in either case); false, with *class_id
// unchanged, for anything else.
bool ParseClassIdText(const std::string& text, CLSID* class_id);

// The class factory of the in-process server registered for `class_id`, with a reference for the
// caller; null (and the reason in *result) when none is registered, the registered file may not be
// loaded, or it does not serve the class.
IUnknown* LoadRegisteredClassFactory(REFCLSID class_id, HRESULT* result);

// Registers `server_path` as the in-process server of `class_id` (the registry entry above).
// ERROR_SUCCESS or the registry's error.
LONG RegisterInprocServer(REFCLSID class_id, const std::string& server_path);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_INPROC_SERVER_H_
