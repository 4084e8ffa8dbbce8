// The file and name utility services that path specifications call, on paths of the desktop
// grammar (mapped through path_map.h). Statuses are 16-bit: 0 success, non-zero failure.
#ifndef TAVOBJ_PLATFORM_FILE_UTILITY_H_
#define TAVOBJ_PLATFORM_FILE_UTILITY_H_

#include <cstdint>

#include "tavobj/platform/types.h"

namespace platform {

// TRUE when the path names an existing file or folder.
BOOL FileExists(const char* path);
// The size in bytes of the file the path names, as the desktop platform's file find gives it;
// false when there is no such file.
bool FileFindSize(const char* path, std::uint64_t* size);
// Deletes a file; 0 on success.
WORD FileDelete(const char* path);
// Creates a folder and its missing parents; 0 when it exists afterwards.
WORD DirMakePath(const char* path);

// Short (8.3) and long names: this platform keeps one name per file, so both give the path back
// unchanged (status 0) when it fits the buffer, and status 1 otherwise.
WORD NameReturnShortName(const char* path, char* buffer, unsigned size);
WORD NameReturnLongName(const char* path, char* buffer, unsigned size, int flags);

// The boot drive as a letter ('C').
char DiskGetBootDrive();

// The temporary folder with a trailing separator, as GetTempPath gives it; 0 when it cannot be
// made. The folder is a native host path.
DWORD GetTempPath(DWORD size, char* buffer);
// Creates a new empty file "<folder>/<prefix, at most 3 characters><4 hex digits>.TMP" and puts
// its name in buffer (kMaxPath characters). `unique` 0 asks for a fresh number. Returns the
// number used, 0 on failure.
UINT GetTempFileName(const char* folder, const char* prefix, UINT unique, char* buffer);

// The running program's full file name, in the desktop grammar when a configured drive holds it
// (C:\usr\bin\tavctl with drive C at /), else as a native path. At most size - 1 characters.
DWORD GetModuleFileName(char* buffer, DWORD size);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_FILE_UTILITY_H_
