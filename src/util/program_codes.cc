/*
 * Turns platform and machine codes into display texts loaded from string resources, and maps
 * machine numbers from PE and ELF headers onto the same machine codes. PlatformText and
 * MachineText treat a code as a set of bits and take the text of the last listed bit that is set,
 * while the report words need the code to equal one table entry exactly. A code that matches
 * nothing gets a fixed unknown text.
 */
#include "util/program_codes.h"

#include <iterator>

#include "tavobj/string_ext.h"

namespace util {
namespace {

// A code bit (or, for report words, a whole code) and the string resource of its text.
struct CodeText {
  UINT code;
  UINT string_id;
};

// In the order in which the bits are tested: a later set bit replaces the text of an earlier one.
constexpr CodeText kPlatformTexts[] = {
    {kPlatformLinear, 11011}, {kPlatformDos, 11012},          {kPlatformBatch, 11013},
    {kPlatformShortcut, 11014}, {kPlatformPif, 11015},         {kPlatform16Bit, 11016},
    {kPlatformNewSubsystem, 11017}, {kPlatformOldSubsystem, 11018}, {kPlatformNt4, 11032},
    {kPlatformElf, 11035},    {kPlatformScript, 11036},
};
// Scanned with the same last-set-bit rule as the platform table.
constexpr CodeText kMachineTexts[] = {
    {kMachine8086, 11020},   {kMachine386, 11021},   {kMachineR3000, 11022},     {kMachineR4000, 11023},
    {kMachineR10000, 11033}, {kMachineAlpha, 11024}, {kMachinePowerPC, 11034},   {kMachineX64, 11037},
    {kMachineArm64, 11038},  {kMachineArm, 11039},   {kMachineRiscV, 11040},     {kMachinePowerPC64, 11041},
    {kMachineIbmZ, 11042},   {kMachineMips, 11043},
};
// Used when no listed bit of the code is set, including for code 0.
constexpr UINT kUnknownPlatformText = 11010;
constexpr UINT kUnknownMachineText = 11019;

constexpr CodeText kPlatformWords[] = {
    {kPlatformDos, 12051},          {kPlatformBatch, 12052},        {kPlatform16Bit, 12053},
    {kPlatformNewSubsystem, 12054}, {kPlatformOldSubsystem, 12055}, {kPlatformLinear, 12056},
    {kPlatformElf, 11060},          {kPlatformScript, 11061},
};
constexpr CodeText kMachineWords[] = {
    {kMachine8086, 12059},   {kMachine386, 12060},       {kMachineR3000, 12061}, {kMachineR4000, 12062},
    {kMachineAlpha, 12063},  {kMachineX64, 11062},       {kMachineArm64, 11063}, {kMachineArm, 11064},
    {kMachineRiscV, 11065},  {kMachinePowerPC64, 11066}, {kMachineIbmZ, 11067},  {kMachineMips, 11068},
};
// The one text for any report code listed in neither word table.
constexpr UINT kUnknownWord = 12057;

CString Text(UINT string_id) {
  CStringExt text;
  text.LoadString(string_id);
  return text;
}

// Scans the whole table without stopping, so among several set bits the last listed wins: a code
// with both kPlatformDos and kPlatform16Bit set gets the 16-bit text, since that entry comes
// later.
template <std::size_t N>
CString LastSetBitText(UINT code, UINT unknown_id, const CodeText (&texts)[N]) {
  UINT id = unknown_id;
  for (const CodeText& text : texts) {
    if (code & text.code) id = text.string_id;
  }
  return Text(id);
}

// Unlike LastSetBitText, a code with any extra bit set matches no entry and gets kUnknownWord.
template <std::size_t N>
CString ExactWord(UINT code, const CodeText (&words)[N]) {
  for (const CodeText& word : words) {
    if (word.code == code) return Text(word.string_id);
  }
  return Text(kUnknownWord);
}

}  // namespace

CString PlatformText(UINT code) { return LastSetBitText(code, kUnknownPlatformText, kPlatformTexts); }

CString MachineText(UINT code) { return LastSetBitText(code, kUnknownMachineText, kMachineTexts); }

CString PlatformReportWord(UINT code) { return ExactWord(code, kPlatformWords); }

CString MachineReportWord(UINT code) { return ExactWord(code, kMachineWords); }

// Maps the machine word of a PE file header; the three ARM variants share one code, and unlisted
// values give kMachineUnknown.
UINT PeMachineCode(std::uint16_t machine) {
  switch (machine) {
    case 0x014C: return kMachine386;
    case 0x0162: return kMachineR3000;
    case 0x0166: return kMachineR4000;
    case 0x0168: return kMachineR10000;
    case 0x0184: return kMachineAlpha;
    case 0x01F0: return kMachinePowerPC;
    case 0x8664: return kMachineX64;    // AMD64
    case 0xAA64: return kMachineArm64;  // ARM64
    case 0x01C0:                        // ARM
    case 0x01C2:                        // ARM Thumb
    case 0x01C4: return kMachineArm;    // ARM Thumb-2 (ARMNT)
    case 0x5064: return kMachineRiscV;  // RISC-V 64-bit
    default: return kMachineUnknown;
  }
}

// Maps an ELF header's machine number the same way; here the 32- and 64-bit PowerPC numbers get
// separate codes.
UINT ElfMachineCode(std::uint16_t machine) {
  switch (machine) {
    case 3: return kMachine386;          // EM_386
    case 8: return kMachineMips;         // EM_MIPS
    case 20: return kMachinePowerPC;     // EM_PPC
    case 21: return kMachinePowerPC64;   // EM_PPC64
    case 22: return kMachineIbmZ;        // EM_S390 (also 64-bit s390x)
    case 40: return kMachineArm;         // EM_ARM
    case 62: return kMachineX64;         // EM_X86_64
    case 183: return kMachineArm64;      // EM_AARCH64
    case 243: return kMachineRiscV;      // EM_RISCV
    default: return kMachineUnknown;
  }
}

}  // namespace util
