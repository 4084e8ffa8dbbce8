// Resource modules: string tables and icons looked up by numeric id.
//
// A resource module is what a loaded program module carries as resources. The library has one of
// its own; a host makes further ones with CreateResourceModule and fills them. Modules live as
// long as the process and are never freed, so a handle stays valid wherever it was stored.
//
// The framework keeps a current resource module (the one LoadString with no module searches
// first) and a chain of extension modules that hosts search for their own resources.
#ifndef TAVOBJ_PLATFORM_RESOURCE_H_
#define TAVOBJ_PLATFORM_RESOURCE_H_

#include "tavobj/platform/types.h"

// A new, empty resource module named `name` (for diagnostics); never null.
HMODULE CreateResourceModule(const char* name);
// Adds or replaces string `id`. Null module or text does nothing.
void AddStringResource(HMODULE module, UINT id, const char* text);
// Adds or replaces icon `id` with its large and small images; the module takes ownership of both
// (either may be null, and the other is then scaled when asked for).
void AddIconResource(HMODULE module, UINT id, HICON large_icon, HICON small_icon);
const char* GetResourceModuleName(HMODULE module);

// Copies string `id` of `module` into buffer (at most size - 1 characters and a terminator) and
// returns the count copied; 0 when the module has no such string (the buffer then holds "").
int LoadString(HMODULE module, UINT id, char* buffer, int size);
// A new icon (caller owns it, DestroyIcon) of the module's icon `id` at the large size; null when
// missing. Null module with IDI_EXCLAMATION gives the stock icon.
HICON LoadIcon(HMODULE module, int id);
// The icon `id` at `width` x `height` (the small image when that is the small size); null when
// missing. The caller owns it.
HICON LoadIconImage(HMODULE module, int id, int width, int height);

// System metrics that the library asks for: large and small icon sizes.
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
int GetSystemMetrics(int index);

// The framework's current resource module (initially the first module joined to the chain).
HMODULE AfxGetResourceHandle();
void AfxSetResourceHandle(HMODULE module);
// Joins `module` to the chain of extension modules (once; a second call does nothing).
void AfxJoinExtensionChain(HMODULE module);
// String `id` from the first module of the chain that has it; 0 when none does.
int AfxLoadStringFromChain(UINT id, char* buffer, int size);

#endif  // TAVOBJ_PLATFORM_RESOURCE_H_
