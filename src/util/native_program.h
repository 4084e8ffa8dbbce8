// Programs of this host: what makes a file one that the host can run, read from the file itself.
//
// A native program is a regular file with an execute bit (for anyone) that is either an ELF
// executable or position-independent executable (ELF type 2 or 3), or a script whose first two
// bytes are "#!". Nothing else is read than the first bytes of the file, through the file-system
// service's guarded open: a FIFO, socket or device is never a program and never blocks the reader.
#ifndef TAVOBJ_UTIL_NATIVE_PROGRAM_H_
#define TAVOBJ_UTIL_NATIVE_PROGRAM_H_

#include "tavobj/platform/types.h"

namespace util {

struct NativeProgram {
  enum Kind { kNone, kElf, kScript };
  Kind kind = kNone;
  // For an ELF program the machine code of its header (program_codes.h), else 0.
  UINT machine = 0;
  // The platform code: kPlatformElf, kPlatformScript, or 0 for kNone.
  UINT PlatformCode() const;
};

// What the file at `path` (a path of the desktop grammar, mapped to its host file, or a native
// absolute path) is; kind kNone when it is missing, unreadable, not a regular file, without an
// execute bit, or neither ELF nor a "#!" script.
NativeProgram ReadNativeProgram(const char* path);

}  // namespace util

#endif  // TAVOBJ_UTIL_NATIVE_PROGRAM_H_
