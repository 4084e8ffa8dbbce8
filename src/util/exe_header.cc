#include "util/exe_header.h"

#include "util/program_codes.h"

namespace util {
namespace {

constexpr UINT kOldHeaderSize = 64;
constexpr UINT kNewHeaderOffsetAt = 60;
constexpr UINT kFileHeaderSize = 20;
constexpr UINT kOptionalHeaderStart = 96;  // as far as the subsystem version and a little beyond
constexpr WORD kMinOptionalHeaderSize = 20;

WORD Word(const BYTE* bytes) { return static_cast<WORD>(bytes[0] | (bytes[1] << 8)); }

// Reads up to `count` bytes; a file error counts as a short read.
UINT ReadSome(CFile& file, BYTE* buffer, UINT count) {
  try {
    return file.Read(buffer, count);
  } catch (const CFileException&) {
    return 0;
  }
}

}  // namespace

WORD ReadExeSignature(CFile& file) {
  BYTE header[kOldHeaderSize];
  try {
    file.Seek(0, CFile::begin);
  } catch (const CFileException&) {
    return 0;
  }
  if (ReadSome(file, header, kOldHeaderSize) < kOldHeaderSize || Word(header) != kSignatureMZ) return 0;
  const LONG new_header = static_cast<LONG>(static_cast<DWORD>(Word(header + kNewHeaderOffsetAt)) |
                                            (static_cast<DWORD>(Word(header + kNewHeaderOffsetAt + 2)) << 16));
  if (new_header < 0) return kSignatureMZ;
  try {
    file.Seek(new_header, CFile::begin);
  } catch (const CFileException&) {
    return kSignatureMZ;
  }
  BYTE signature[2];
  if (ReadSome(file, signature, 2) < 2) return kSignatureMZ;
  if (Word(signature) != kSignaturePE) return Word(signature);
  if (ReadSome(file, signature, 2) < 2 || Word(signature) != 0) return kSignatureMZ;
  return kSignaturePE;
}

bool ReadPeCodes(CFile& file, UINT* platform, UINT* machine) {
  BYTE file_header[kFileHeaderSize];
  BYTE optional[kOptionalHeaderStart];
  if (ReadSome(file, file_header, kFileHeaderSize) < kFileHeaderSize) return false;
  *machine = PeMachineCode(Word(file_header));
  *platform = kPlatformOldSubsystem;
  if (Word(file_header + 16) < kMinOptionalHeaderSize) return true;
  if (ReadSome(file, optional, kOptionalHeaderStart) < kOptionalHeaderStart) return true;
  const WORD major = Word(optional + 48);
  const WORD minor = Word(optional + 50);
  if (major >= 4 || (major == 3 && minor > 50)) *platform = kPlatformNewSubsystem;
  return true;
}

UINT ReadPePlatform(CFile& file) {
  UINT platform = 0, machine = 0;
  return ReadPeCodes(file, &platform, &machine) ? platform : kPlatformOldSubsystem;
}

UINT ReadPeMachine(CFile& file) {
  UINT platform = 0, machine = 0;
  return ReadPeCodes(file, &platform, &machine) ? machine : kMachineUnknown;
}

}  // namespace util
