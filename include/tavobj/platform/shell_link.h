// The shell-link object: the platform's reader of shortcut files (.lnk) and program information
// files (.pif), a component object of class CLSID_ShellLink that answers IShellLinkA and
// IPersistFile.
//
// A caller creates it with CoCreateInstance(CLSID_ShellLink, null, CLSCTX_INPROC_SERVER,
// IID_IShellLinkA, ...), asks it for IPersistFile and loads a file with Load(path, STGM_READ);
// the getters then give the file's fields. This object reads links; it does not write them.
// The component lives outside the library; a host makes it available by registering its class
// (components/shell_link.h).
#ifndef TAVOBJ_PLATFORM_SHELL_LINK_H_
#define TAVOBJ_PLATFORM_SHELL_LINK_H_

#include "tavobj/platform/component.h"
#include "tavobj/platform/registry.h"  // FILETIME
#include "tavobj/platform/types.h"

inline constexpr CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// GetPath flags.
constexpr DWORD SLGP_SHORTPATH = 0x1;    // this platform keeps one name per file: no effect
constexpr DWORD SLGP_UNCPRIORITY = 0x2;  // the target's UNC path when the link knows one
constexpr DWORD SLGP_RAWPATH = 0x4;      // environment variables in the target left unexpanded

// What GetPath reports about the target as the link recorded it.
struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  char cFileName[MAX_PATH];
  char cAlternateFileName[14];
};

// The reading operations of the platform's shell-link interface, in the platform's order (the
// operations that change a link, which a reader does not have, are left out). Texts are copied
// into the caller's buffer of `size` characters, cut to size - 1 and terminated; a null buffer or a
// size below 1 gives E_INVALIDARG. Before a successful Load every text is empty.
struct IShellLinkA : IUnknown {
  // The target's path: with SLGP_UNCPRIORITY its UNC form when the link has one. S_OK with the
  // path; S_FALSE and an empty text when the link names no file-system target. `find_data`, when
  // not null, receives the target's attributes, times, size and name as the link recorded them.
  virtual HRESULT GetPath(char* file, int size, WIN32_FIND_DATAA* find_data, DWORD flags) = 0;
  virtual HRESULT GetDescription(char* name, int size) = 0;
  virtual HRESULT GetWorkingDirectory(char* folder, int size) = 0;
  virtual HRESULT GetArguments(char* arguments, int size) = 0;
  // The hot key: virtual key code in the low byte, modifier flags in the high byte.
  virtual HRESULT GetHotkey(WORD* hot_key) = 0;
  // A show-window code: 1 normal, 3 maximised, 7 minimised without activation.
  virtual HRESULT GetShowCmd(int* show_command) = 0;
  virtual HRESULT GetIconLocation(char* icon_path, int size, int* icon_index) = 0;

 protected:
  ~IShellLinkA() = default;
};

#endif  // TAVOBJ_PLATFORM_SHELL_LINK_H_
