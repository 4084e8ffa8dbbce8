// Started programs: CreateProcess, process handles, exit codes and waits.
//
// A program is started through posix_spawn with an argument vector split from the command line by
// the desktop platform's rules (see src/platform/command_line.h); no shell ever sees the text.
// The program named at the front of the command line is a path of the desktop grammar mapped
// through the drive and share tables (D:\APPS\TOOL.EXE), a native absolute path (/usr/bin/env),
// a path relative to the caller's current folder, or a bare name found in the caller's folder or
// in a folder of PATH. A name with spaces must be quoted: the command line is never searched for
// a longer name that happens to exist.
//
// A started program gives two handles, one for the process and one for its primary thread; on
// this platform the primary thread ends with its process, so both report the same exit code.
// The caller closes both with CloseHandle. A program still running when its last handle is closed
// is left to run; its exit status is collected by a later call of this layer (no zombie outlives
// the next start or close).
#ifndef TAVOBJ_PLATFORM_PROCESS_H_
#define TAVOBJ_PLATFORM_PROCESS_H_

#include "tavobj/platform/handle.h"
#include "tavobj/platform/types.h"

// Show states of a program's main window. Programs of this platform have no window state to set:
// the value is passed along to whoever starts the program (the metering program reads it).
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// The exit code of a process or thread that is still running.
constexpr DWORD STILL_ACTIVE = 259;

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Start-up information; accepted and not used (programs here have no window, console or desktop).
struct STARTUPINFO {
  DWORD cb;
  DWORD dwFlags;
  WORD wShowWindow;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// Starts a program. `command_line` holds the program name and the arguments; `application_name`,
// when not null, names the program instead (the command line then gives only the arguments
// after its first word). `current_directory` (desktop grammar or native; null: the caller's) is
// the program's working folder. The program inherits the caller's environment and standard input,
// output and error; with `inherit_handles` FALSE no other descriptor reaches it. The attribute
// pointers are ignored. `environment` must be null and `creation_flags` 0 (nothing else is
// supported). On success fills *process_information (both handles owned by the caller) and
// returns TRUE; on failure returns FALSE and zeroes it. `*error`, when given, receives 0 or the
// platform error code (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_BAD_EXE_FORMAT, ERROR_DIRECTORY, ERROR_INVALID_PARAMETER, ...).
BOOL CreateProcess(LPCSTR application_name, LPSTR command_line, const void* process_attributes,
                   const void* thread_attributes, BOOL inherit_handles, DWORD creation_flags, const void* environment,
                   LPCSTR current_directory, const STARTUPINFO* startup_info,
                   PROCESS_INFORMATION* process_information, LONG* error = nullptr);

// The exit code of the process (or of its primary thread): STILL_ACTIVE while it runs; the code it
// passed to exit(); 128 + n for a program ended by signal n. FALSE when the handle is not a
// process or thread handle, or when the status cannot be read (another part of the program
// collected it).
BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code);

// Waits until the process ends or `milliseconds` pass (INFINITE: no limit). WAIT_OBJECT_0 when it
// has ended, WAIT_TIMEOUT, or WAIT_FAILED for a handle that is not a process or thread handle.
DWORD WaitForSingleObject(HANDLE process, DWORD milliseconds);

#endif  // TAVOBJ_PLATFORM_PROCESS_H_
