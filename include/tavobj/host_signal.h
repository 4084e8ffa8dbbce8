// The library's calls to the rest of the suite: finding the metering program, reporting events
// to the event service, waiting for a started program, and pausing without freezing the caller's
// windows.
//
// Where the suite's files are comes from the platform's settings (src/platform/suite_paths.h);
// events are kept by the event service (src/platform/event_service.h) and shown by
// `tavctl events`.
#ifndef TAVOBJ_HOST_SIGNAL_H_
#define TAVOBJ_HOST_SIGNAL_H_

#include "tavobj/path.h"
#include "tavobj/platform/types.h"

// The alert code of a program item that could not be started (its text is the program's path).
constexpr DWORD kAlertLaunchFailed = 0x12003;

// Finds the metering program "DAREDA32.EXE": first in the folder that the suite's initialisation
// file names under [Directories] LocalAgentsDir, on the boot drive (D:\AGENTS\DAREDA32.EXE for
// "\AGENTS" and boot drive D), then in the suite's metering folder (its share is connected). 1 and
// `path` set to it when found; 0 and `path` empty otherwise.
int GetMeteringPath(CPathSpec& path);

// Reports the event `code` with `text` (null: none; at most 259 characters are sent) to the
// suite's event service, unless the remote launch agent runs (it reports for itself then).
// Nothing comes back.
void SendZelAlert(DWORD code, const char* text);

// Waits for a program handed to the metering program: returns when `file` (when not null) no
// longer exists, checked before each pause, or when `thread` (a primary-thread handle of
// CreateProcess, or null) no longer runs, checked after each pause of 2000 ms. A null handle
// thus returns after one pause. The caller's messages are dispatched during the pauses.
void WaitForTavApp(HANDLE thread, const char* file);

// 1 when `thread` is not null, its exit code can be read, and it is STILL_ACTIVE (259); else 0.
int IsTavAppRunning(HANDLE thread);

// Pauses for `milliseconds` while the calling thread's messages go on being dispatched
// (MessageQueue of platform/message_queue.h) and the host shows its wait cursor. Returns once more
// than `milliseconds` have passed on the tick count, after the messages waiting then are
// dispatched; Tav_Sleep(0) dispatches what is waiting and returns. The thread sleeps between
// messages.
void Tav_Sleep(DWORD milliseconds);

#endif  // TAVOBJ_HOST_SIGNAL_H_
