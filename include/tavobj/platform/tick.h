// The millisecond tick count: time since an arbitrary start, wrapping at 2^32.
#ifndef TAVOBJ_PLATFORM_TICK_H_
#define TAVOBJ_PLATFORM_TICK_H_

#include "tavobj/platform/types.h"

DWORD GetTickCount();

#endif  // TAVOBJ_PLATFORM_TICK_H_
