// Basic value and handle types of the desktop platform, as the library's signatures use them.
//
// Integer widths are those of the 32-bit desktop platform: DWORD and UINT are 32 bits, WORD 16.
// Handles are opaque pointers to structures of the platform layer; callers pass them through.
#ifndef TAVOBJ_PLATFORM_TYPES_H_
#define TAVOBJ_PLATFORM_TYPES_H_

#include <cstdint>
#include <cstring>

typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::uint32_t UINT;
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef long LRESULT;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;

// Path buffers handed to the platform and to the closed libraries hold this many characters.
constexpr int kMaxPath = 260;
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// A 16-byte globally unique identifier, laid out as on the desktop platform.
struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
typedef GUID CLSID;
typedef GUID IID;
typedef const GUID& REFGUID;
typedef const GUID& REFCLSID;
typedef const GUID& REFIID;
constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Opaque handles. Each points at a structure that the platform layer defines and owns.
struct ResourceModule;  // a loaded resource module (module/resources.h)
struct IconImage;       // an icon image (platform/icon.h)
struct WindowHandle;    // a host window, opaque to the library
struct RegistryKeyHandle;  // an open registry key (platform/registry.h)
struct KernelObject;       // a process or other kernel object (platform/handle.h)

typedef ResourceModule* HMODULE;
typedef ResourceModule* HINSTANCE;
typedef IconImage* HICON;
typedef WindowHandle* HWND;
typedef RegistryKeyHandle* HKEY;
typedef KernelObject* HANDLE;

#endif  // TAVOBJ_PLATFORM_TYPES_H_
