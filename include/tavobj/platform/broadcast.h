// Messages to all top-level windows.
//
// On this platform the top-level windows are the receivers that host programs register here: a
// host that wants to hear what the library broadcasts (a changed setting, say) adds a receiver.
// BroadcastMessage calls every receiver of this process in the order they were added, on the
// calling thread, like a message sent to every top-level window; the answers are not collected.
#ifndef TAVOBJ_PLATFORM_BROADCAST_H_
#define TAVOBJ_PLATFORM_BROADCAST_H_

#include "tavobj/platform/types.h"

// Sent after a system parameter changed: wparam is the action, lparam 0.
constexpr UINT WM_SETTINGCHANGE = 0x001A;

typedef LRESULT (*BroadcastReceiver)(UINT message, WPARAM wparam, LPARAM lparam, void* context);

// Adds a receiver; returns an id for RemoveBroadcastReceiver (never 0).
int AddBroadcastReceiver(BroadcastReceiver receiver, void* context);
void RemoveBroadcastReceiver(int id);

// Calls every receiver with the message. Returns 0: the message was delivered (a process without
// receivers has no top-level windows to deliver to, which is not an error).
LRESULT BroadcastMessage(UINT message, WPARAM wparam, LPARAM lparam);

#endif  // TAVOBJ_PLATFORM_BROADCAST_H_
