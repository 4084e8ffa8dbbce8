// What an executable's headers say about it, read through an open file: its header signature,
// the platform of a 32-bit program and the processor it was built for.
//
// The reads follow the desktop platform's file layout: the old (DOS) header of 64 bytes with the
// new header's offset at byte 60, then the new header's two-letter signature; for the 32-bit
// format the 20-byte file header and the start of the optional header follow. Short reads and file
// errors never escape: each reader answers with the code that its contract gives for them.
#ifndef TAVOBJ_UTIL_EXE_HEADER_H_
#define TAVOBJ_UTIL_EXE_HEADER_H_

#include "tavobj/platform/file.h"
#include "tavobj/platform/types.h"

namespace util {

// Header signatures, as 16-bit little-endian words.
constexpr WORD kSignatureMZ = 0x5A4D;  // old header
constexpr WORD kSignaturePE = 0x4550;  // 32-bit and 64-bit programs
constexpr WORD kSignatureNE = 0x454E;  // 16-bit programs
constexpr WORD kSignatureLE = 0x454C;  // linear executables
constexpr WORD kSignatureLX = 0x584C;
constexpr WORD kSignatureOE = 0x454F;

// The signature of the executable in `file`, which is open for reading and positioned anywhere:
// 0 when the file has no old header (fewer than 64 bytes, or no MZ); MZ when the new header's
// offset is negative or cannot be reached or read, or a PE signature is not followed by two zero
// bytes; otherwise the new header's signature word. The file is left just after the signature.
WORD ReadExeSignature(CFile& file);

// For a file positioned just after a PE signature: false when its 20-byte file header cannot be
// read; otherwise true, with *machine as ReadPeMachine gives it and *platform as ReadPePlatform
// gives it.
bool ReadPeCodes(CFile& file, UINT* platform, UINT* machine);

// For a file positioned just after a PE signature: 8 for a program of the newer subsystem
// (subsystem version 4 or above, or 3 with a minor version above 50), else 0x10 (also when the
// headers are cut short or the optional header is under 20 bytes).
UINT ReadPePlatform(CFile& file);

// For a file positioned just after a PE signature: the machine code of its file header
// (PeMachineCode, program_codes.h), 0 for a machine without a code or when the file header cannot
// be read.
UINT ReadPeMachine(CFile& file);

}  // namespace util

#endif  // TAVOBJ_UTIL_EXE_HEADER_H_
