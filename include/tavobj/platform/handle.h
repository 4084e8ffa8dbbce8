// HANDLE: the platform's handle to a kernel object (a started process, its primary thread, ...).
//
// A kernel object of the platform layer derives from KernelObject. Every object alive is entered in
// a process-wide table, so that the calls that take a HANDLE refuse a null, stale or foreign
// handle with FALSE instead of touching freed memory. The caller owns each handle it is given and
// releases it with CloseHandle exactly once.
#ifndef TAVOBJ_PLATFORM_HANDLE_H_
#define TAVOBJ_PLATFORM_HANDLE_H_

#include "tavobj/platform/types.h"

struct KernelObject {
  KernelObject();
  virtual ~KernelObject();
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  // True when `handle` is a kernel object that has not been closed.
  static bool IsOpen(HANDLE handle);
};

// Releases `handle` and what it holds; FALSE when it is null or not open.
BOOL CloseHandle(HANDLE handle);

#endif  // TAVOBJ_PLATFORM_HANDLE_H_
