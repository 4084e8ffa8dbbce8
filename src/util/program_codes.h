// The platform and machine codes of program files (CPathSpec::GetFileType, GetMachineType), their
// display texts and the words of the text report.
//
// Both kinds of code are bit values, so that a stored field may hold several. The codes of the
// desktop platform's program formats keep their values; the codes for this host's own programs
// (ELF executables and "#!" scripts) and for the processors of today are ours, in bits that the
// desktop platform never used.
//
//   platform                                     machine
//   0x0000 not a program     "Unknown"           0x00000 unknown        "Unknown"
//   0x0001 DOS               "DOS"               0x00001 8086           "Intel 8086"
//   0x0002 batch file        "Batch File"        0x00002 386 and later  "Intel 386+"
//   0x0004 16-bit            "Windows® 3.x"      0x00010 MIPS R3000     "Mips R3000"
//   0x0008 32/64-bit, newer  "Windows® 95"       0x00020 MIPS R4000     "Mips R4000"
//   0x0010 32/64-bit, older  "Windows® NT"       0x00040 MIPS R10000    "Mips R10000"
//   0x0020 (set by callers)  "Windows® NT 4.0"   0x00100 Alpha          "Dec Alpha"
//   0x0040 linear exe        "OS/2"              0x00200 PowerPC        "PowerPC"
//   0x0080 ELF program       "Linux ELF"         0x00400 x86-64         "x86-64"        (ours)
//   0x0100 "#!" script       "Linux Script"      0x00800 ARM64          "ARM64"         (ours)
//   0x4000 program info file "Shortcut to DOS    0x01000 ARM (32-bit)   "ARM"           (ours)
//                             Program"           0x02000 RISC-V         "RISC-V"        (ours)
//   0x8000 shortcut          "Shortcut"          0x04000 PowerPC 64-bit "PowerPC 64"    (ours)
//                                                0x08000 IBM Z          "IBM Z"         (ours)
//                                                0x10000 MIPS (ELF)     "MIPS"          (ours)
//
// An ELF program for the 386 reports machine 0x002, one for 32-bit PowerPC 0x200, as the desktop
// platform's programs for those processors do.
#ifndef TAVOBJ_UTIL_PROGRAM_CODES_H_
#define TAVOBJ_UTIL_PROGRAM_CODES_H_

#include <cstdint>

#include "tavobj/platform/cstring.h"
#include "tavobj/platform/types.h"

namespace util {

constexpr UINT kPlatformNone = 0x0000;
constexpr UINT kPlatformDos = 0x0001;
constexpr UINT kPlatformBatch = 0x0002;
constexpr UINT kPlatform16Bit = 0x0004;
constexpr UINT kPlatformNewSubsystem = 0x0008;
constexpr UINT kPlatformOldSubsystem = 0x0010;
constexpr UINT kPlatformNt4 = 0x0020;
constexpr UINT kPlatformLinear = 0x0040;
constexpr UINT kPlatformElf = 0x0080;
constexpr UINT kPlatformScript = 0x0100;
constexpr UINT kPlatformPif = 0x4000;
constexpr UINT kPlatformShortcut = 0x8000;

constexpr UINT kMachineUnknown = 0x00000;
constexpr UINT kMachine8086 = 0x00001;
constexpr UINT kMachine386 = 0x00002;
constexpr UINT kMachineR3000 = 0x00010;
constexpr UINT kMachineR4000 = 0x00020;
constexpr UINT kMachineR10000 = 0x00040;
constexpr UINT kMachineAlpha = 0x00100;
constexpr UINT kMachinePowerPC = 0x00200;
constexpr UINT kMachineX64 = 0x00400;
constexpr UINT kMachineArm64 = 0x00800;
constexpr UINT kMachineArm = 0x01000;
constexpr UINT kMachineRiscV = 0x02000;
constexpr UINT kMachinePowerPC64 = 0x04000;
constexpr UINT kMachineIbmZ = 0x08000;
constexpr UINT kMachineMips = 0x10000;

// The display text of a code: "Unknown", then each set bit in a fixed order replaces the text, so
// the bit tested last decides (of DOS and 0x08 together, "Windows® 95").
CString PlatformText(UINT code);
CString MachineText(UINT code);

// The word of the text report for a code: the first entry of its table that equals the code whole,
// else "UNKNOWN". Platform: 1 DOS, 2 BATCH, 4 WIN16, 8 WIN95, 16 WINNT, 64 OS2, 0x80 LINUX, 0x100
// SCRIPT. Machine: 1 INTEL 8086, 2 X86, 16 MIPS R3000, 32 MIPS R4000, 256 DEC ALPHA, 0x400 X86-64,
// 0x800 ARM64, 0x1000 ARM, 0x2000 RISC-V, 0x4000 POWERPC64, 0x8000 IBM Z, 0x10000 MIPS.
CString PlatformReportWord(UINT code);
CString MachineReportWord(UINT code);

// The machine code for the machine field of a PE file header (0x14C, 0x8664, 0xAA64, ...), or 0.
UINT PeMachineCode(std::uint16_t machine);
// The machine code for the e_machine field of an ELF header (3, 62, 183, ...), or 0.
UINT ElfMachineCode(std::uint16_t machine);

}  // namespace util

#endif  // TAVOBJ_UTIL_PROGRAM_CODES_H_
