#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/special_files.h"
#include "support/temp_dir.h"
#include "tavobj/path.h"
#include "tavobj/platform/file.h"
#include "tavobj/platform/icon.h"
#include "tavobj/platform/registry.h"
#include "tavobj/platform/text_measure.h"

namespace {

std::string Fixture(const char* name) { return std::string(TAVOBJ_TEST_DATA_DIR) + "/exe/" + name; }

void Put16(std::string* bytes, std::size_t at, unsigned value) {
  if (bytes->size() < at + 2) bytes->resize(at + 2, '\0');
  (*bytes)[at] = static_cast<char>(value & 0xFF);
  (*bytes)[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string* bytes, std::size_t at, unsigned value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

// An old header whose new-header offset is `offset`, followed at that offset by `tail`.
std::string OldHeader(unsigned offset, const std::string& tail = std::string()) {
  std::string bytes(64, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  Put32(&bytes, 60, offset);
  if (!tail.empty()) {
    if (bytes.size() < offset) bytes.resize(offset, '\0');
    bytes.replace(offset, tail.size(), tail);
  }
  return bytes;
}

// A 32-bit program's headers: signature, file header for `machine`, and an optional header of
// `optional_size` bytes (`stored` of them present) with the subsystem version given.
std::string PeHeaders(unsigned machine, unsigned optional_size, unsigned major, unsigned minor,
                      std::size_t stored = 96) {
  std::string headers("PE\0\0", 4);
  std::string file_header(20, '\0');
  Put16(&file_header, 0, machine);
  Put16(&file_header, 16, optional_size);
  std::string optional(stored, '\0');
  if (stored >= 52) {
    Put16(&optional, 0, 0x10B);
    Put16(&optional, 48, major);
    Put16(&optional, 50, minor);
  }
  return OldHeader(64, headers + file_header + optional);
}

class PathSpecInspectTest : public test::PlatformTest {
 protected:
  CPathSpec Write(const std::string& name, const std::string& bytes) {
    return CPathSpec(root_.WriteFile(name, bytes).c_str());
  }
};

TEST_F(PathSpecInspectTest, PlatformAndMachineFromTheHeaders) {
  struct Case {
    const char* name;
    std::string bytes;
    WORD signature;
    UINT platform;
    UINT machine;
  } cases[] = {
      {"a.com", std::string("\xB4\x4C\xCD\x21", 4), 0, 0x01, 0x002},  // no old header: DOS
      {"short.exe", "MZ", 0, 0x01, 0x002},                              // shorter than an old header
      {"dos.exe", OldHeader(0), 0x5A4D, 0x01, 0x002},                   // points back at its own MZ
      {"negative.exe", OldHeader(0xFFFFFFC0u) + std::string("PE\0\0", 4), 0x5A4D, 0x01, 0x002},  // -64
      {"far.exe", OldHeader(0x7FFFFFF0u), 0x5A4D, 0x01, 0x002},         // past the end
      {"win16.exe", OldHeader(64, "NE\x05\x0A"), 0x454E, 0x04, 0x002},
      {"vxd.exe", OldHeader(64, "LE"), 0x454C, 0x40, 0x002},
      {"os2.exe", OldHeader(64, "LX"), 0x584C, 0x40, 0x002},
      {"oe.exe", OldHeader(64, "OE"), 0x454F, 0x40, 0x002},
      {"other.exe", OldHeader(64, "ZZ"), 0x5A5A, 0x01, 0x000},
      {"cut.exe", OldHeader(64, "P"), 0x5A4D, 0x01, 0x002},
      {"pe-noise.exe", OldHeader(64, std::string("PE\x01\0", 4)), 0x5A4D, 0x01, 0x002},
      {"pe-bare.exe", OldHeader(64, std::string("PE\0\0", 4)), 0x4550, 0x10, 0x000},  // no file header
      {"nt310.exe", PeHeaders(0x14C, 224, 3, 10), 0x4550, 0x10, 0x002},
      {"nt351.exe", PeHeaders(0x14C, 224, 3, 51), 0x4550, 0x08, 0x002},
      {"w40.exe", PeHeaders(0x14C, 224, 4, 0), 0x4550, 0x08, 0x002},
      {"tiny-optional.exe", PeHeaders(0x14C, 16, 4, 0), 0x4550, 0x10, 0x002},
      {"cut-optional.exe", PeHeaders(0x14C, 224, 4, 0, 60), 0x4550, 0x10, 0x002},
      {"r3000.exe", PeHeaders(0x162, 224, 4, 0), 0x4550, 0x08, 0x010},
      {"r4000.exe", PeHeaders(0x166, 224, 4, 0), 0x4550, 0x08, 0x020},
      {"r10000.exe", PeHeaders(0x168, 224, 4, 0), 0x4550, 0x08, 0x040},
      {"alpha.exe", PeHeaders(0x184, 224, 4, 0), 0x4550, 0x08, 0x100},
      {"ppc.exe", PeHeaders(0x1F0, 224, 4, 0), 0x4550, 0x08, 0x200},
      {"arm.exe", PeHeaders(0x1C0, 224, 4, 0), 0x4550, 0x08, 0x1000},
      {"armnt.exe", PeHeaders(0x1C4, 224, 6, 2), 0x4550, 0x08, 0x1000},
      {"amd64.exe", PeHeaders(0x8664, 240, 6, 0), 0x4550, 0x08, 0x400},
      {"arm64.exe", PeHeaders(0xAA64, 240, 6, 2), 0x4550, 0x08, 0x800},
      {"riscv.exe", PeHeaders(0x5064, 240, 6, 0), 0x4550, 0x08, 0x2000},
      {"ia64.exe", PeHeaders(0x200, 240, 6, 0), 0x4550, 0x08, 0x000},  // Itanium: no code
      {"run.bat", "@echo off\r\n", 0, 0x02, 0x000},
      {"link.lnk", "", 0, 0x8000, 0x000},
      {"dos.pif", "", 0, 0x4000, 0x000},
      {"notes.txt", OldHeader(64, "NE"), 0x454E, 0x00, 0x000},  // a text file is no program
  };
  for (const Case& c : cases) {
    CPathSpec path = Write(c.name, c.bytes);
    CFile file;
    EXPECT_EQ(path.GetFileSignature(file), c.signature) << c.name;
    EXPECT_EQ(path.GetFileType(), c.platform) << c.name;
    EXPECT_EQ(path.IsExecutable(), c.platform != 0 ? 1 : 0) << c.name;
    EXPECT_EQ(path.GetMachineType(), c.machine) << c.name;
  }
}

// The first 20 bytes of an ELF header: identification, type and machine in the file's byte order.
std::string ElfHeader(int elf_class, bool big_endian, unsigned type, unsigned machine) {
  std::string bytes("\x7F" "ELF", 4);
  bytes += static_cast<char>(elf_class);
  bytes += static_cast<char>(big_endian ? 2 : 1);
  bytes += '\x01';  // version
  bytes.resize(16, '\0');
  for (unsigned half : {type, machine}) {
    bytes += static_cast<char>(big_endian ? half >> 8 : half & 0xFF);
    bytes += static_cast<char>(big_endian ? half & 0xFF : half >> 8);
  }
  return bytes + std::string(44, '\0');  // the rest of a 64-bit header
}

TEST_F(PathSpecInspectTest, ProgramsOfThisHostWhateverTheirName) {
  struct Case {
    const char* name;
    std::string bytes;
    mode_t mode;
    UINT platform;
    UINT machine;
  } cases[] = {
      {"amd64-tool", ElfHeader(2, false, 3, 62), 0755, 0x80, 0x400},  // a position-independent program
      {"arm64-tool", ElfHeader(2, false, 2, 183), 0700, 0x80, 0x800},
      {"i386-tool", ElfHeader(1, false, 2, 3), 0755, 0x80, 0x002},
      {"armhf-tool", ElfHeader(1, false, 3, 40), 0755, 0x80, 0x1000},
      {"riscv-tool", ElfHeader(2, false, 3, 243), 0755, 0x80, 0x2000},
      {"ppc64-tool", ElfHeader(2, true, 2, 21), 0755, 0x80, 0x4000},     // big-endian
      {"ppc64el-tool", ElfHeader(2, false, 3, 21), 0755, 0x80, 0x4000},
      {"s390x-tool", ElfHeader(2, true, 3, 22), 0755, 0x80, 0x8000},
      {"mips-tool", ElfHeader(2, false, 3, 8), 0755, 0x80, 0x10000},
      {"powerpc-tool", ElfHeader(1, true, 2, 20), 0755, 0x80, 0x200},
      {"sparc-tool", ElfHeader(2, true, 2, 43), 0755, 0x80, 0x000},      // a program for a machine without a code
      {"group-only", ElfHeader(2, false, 3, 62), 0710, 0x80, 0x400},     // any execute bit
      {"tool.exe", ElfHeader(2, false, 3, 62), 0755, 0x80, 0x400},       // the content decides, not the name
      {"start.sh", "#!/bin/sh\nexec true\n", 0755, 0x100, 0x000},
      {"start", "#!", 0755, 0x100, 0x000},
      {"run.bat", "#!/bin/sh\n", 0755, 0x02, 0x000},                    // the batch file's own extension first
      {"library", ElfHeader(2, false, 3, 62), 0644, 0x00, 0x000},        // no execute bit
      {"object", ElfHeader(2, false, 1, 62), 0755, 0x00, 0x000},         // relocatable: not a program
      {"core", ElfHeader(2, false, 4, 62), 0755, 0x00, 0x000},
      {"no-class", ElfHeader(3, false, 2, 62), 0755, 0x00, 0x000},
      {"cut-elf", ElfHeader(2, false, 2, 62).substr(0, 19), 0755, 0x00, 0x000},
      {"plain.sh", "#!/bin/sh\n", 0644, 0x00, 0x000},
      {"notes", "echo hello\n", 0755, 0x00, 0x000},                     // executable, but neither
      {"empty", "", 0755, 0x00, 0x000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPathSpec path = Write(c.name, c.bytes);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    EXPECT_EQ(path.LooksLikeExecutable(), c.platform != 0 ? 1 : 0);
    EXPECT_EQ(path.GetFileType(), c.platform);
    EXPECT_EQ(path.IsExecutable(), c.platform != 0 ? 1 : 0);
    EXPECT_EQ(path.GetMachineType(), c.machine);
  }
  // Through a drive of the desktop grammar, and the running test program itself.
  root_.WriteFile("d/bin/tool", ElfHeader(2, false, 3, 183));
  ASSERT_EQ(::chmod(root_.File("d/bin/tool").c_str(), 0755), 0);
  WritePlatformConfig("[Drives]\nD=" + root_.File("d") + "\n");
  EXPECT_EQ(CPathSpec("D:\\BIN\\TOOL").GetMachineType(), 0x800u);
  CPathSpec self("/proc/self/exe");
  EXPECT_EQ(self.GetFileType(), 0x80u);
#if defined(__x86_64__)
  EXPECT_EQ(self.GetMachineString(), "x86-64");
#elif defined(__aarch64__)
  EXPECT_EQ(self.GetMachineString(), "ARM64");
#endif
  EXPECT_EQ(self.GetPlatformString(), "Linux ELF");
}

TEST_F(PathSpecInspectTest, SignatureLeavesTheFileAfterIt) {
  CPathSpec path = Write("w40.exe", PeHeaders(0x14C, 224, 4, 0));
  CFile file;
  ASSERT_EQ(path.GetFileSignature(file), 0x4550);
  EXPECT_EQ(file.GetPosition(), 64u + 4u);
  CFile other;
  EXPECT_EQ(CPathSpec(root_.File("missing.exe").c_str()).GetFileSignature(other), 0);
}

TEST_F(PathSpecInspectTest, RealProgramsAsAnIndependentReaderSeesThem) {
  // Subsystem versions and machines as pefile and exiftool report them for the fixtures.
  struct Case {
    const char* file;
    UINT platform;
    UINT machine;
  } cases[] = {
      {"app32.exe", 0x08, 0x002},   // 4.0, Intel 386
      {"app64.exe", 0x08, 0x400},   // 6.0, AMD64
      {"intl.exe", 0x08, 0x400},    // 6.0, AMD64
      {"arm64.exe", 0x08, 0x800},   // 6.2, ARM64
      {"tool310.exe", 0x10, 0x002}, // 3.10
      {"tool351.exe", 0x08, 0x002}, // 3.51
      {"named.dll", 0x00, 0x000},   // not a program by its extension
      {"win16.exe", 0x04, 0x002},   // NE, as wrestool and exiftool (Win16 EXE) see it
  };
  for (const Case& c : cases) {
    CPathSpec path(Fixture(c.file).c_str());
    EXPECT_EQ(path.GetFileType(), c.platform) << c.file;
    EXPECT_EQ(path.GetMachineType(), c.machine) << c.file;
  }
}

TEST_F(PathSpecInspectTest, PlatformAndMachineTexts) {
  CPathSpec none;
  struct Case {
    UINT code;
    const char* text;
  } platforms[] = {
      {0x09, "Windows\xC2\xAE 95"},  // of DOS and 0x08, the bit tested later wins
      {0x41, "DOS"},                // 0x40 is tested first
      {0x8000, "Shortcut"},
      {0x4000 | 0x8000, "Shortcut to DOS Program"},
      {0x30, "Windows\xC2\xAE NT 4.0"},
      {0x04, "Windows\xC2\xAE 3.x"},
      {0x1000, "Unknown"},
  };
  for (const Case& c : platforms) EXPECT_EQ(none.GetPlatformString(c.code), c.text) << c.code;
  EXPECT_EQ(none.GetPlatformString(0x80), "Linux ELF");
  EXPECT_EQ(none.GetPlatformString(0x100), "Linux Script");
  EXPECT_EQ(none.GetPlatformString(0x8080), "Linux ELF");  // our bits are tested after the desktop's
  EXPECT_EQ(none.GetMachineString(0x102), "Dec Alpha");
  const std::pair<UINT, const char*> machines[] = {
      {0x400, "x86-64"},    {0x800, "ARM64"},  {0x1000, "ARM"},  {0x2000, "RISC-V"},
      {0x4000, "PowerPC 64"}, {0x8000, "IBM Z"}, {0x10000, "MIPS"}, {0x402, "x86-64"},
      {0x20000, "Unknown"},
  };
  for (const auto& [code, text] : machines) EXPECT_EQ(none.GetMachineString(code), text) << code;
  EXPECT_EQ(none.GetMachineString(0x201), "PowerPC");
  EXPECT_EQ(none.GetMachineString(0x040), "Mips R10000");
  // Code 0: the path's own code.
  CPathSpec text = Write("readme.txt", "hello");
  EXPECT_EQ(text.GetMachineString(0), "Unknown");
  EXPECT_EQ(text.GetPlatformString(0), "Unknown");
  CPathSpec app(Fixture("app32.exe").c_str());
  EXPECT_EQ(app.GetPlatformString(), "Windows\xC2\xAE 95");
  EXPECT_EQ(app.GetMachineString(), "Intel 386+");
}

TEST_F(PathSpecInspectTest, VersionInformation) {
  // Strings as exiftool reports them for the fixtures.
  CPathSpec app(Fixture("app32.exe").c_str());
  EXPECT_EQ(app.HasVersionInfo(), 1);
  EXPECT_EQ(app.GetVersionInfo("ProductName"), "Inventory Suite");
  EXPECT_EQ(app.GetVersionInfo("CompanyName"), "Example Tools");
  EXPECT_EQ(app.GetVersionInfo("Comments"), "");
  EXPECT_EQ(app.GetInternalName(), "Invview");
  EXPECT_EQ(app.GetFileDescription(), "Inventory Suite");
  unsigned char* info = app.AllocVersionInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(app.GetVersionInfo("FileVersion", info), "1.2.3.4");
  // The buffer is what is asked, whatever file the path names.
  EXPECT_EQ(CPathSpec(Fixture("tool310.exe").c_str()).GetVersionInfo("InternalName", info), "INVVIEW");
  delete[] info;

  CPathSpec german(Fixture("app64.exe").c_str());
  EXPECT_EQ(german.GetFileDescription(), "Datei\xC3\xBC" "berwachung");  // no product name
  EXPECT_EQ(german.GetInternalName(), "Dateiwacht");
  EXPECT_EQ(CPathSpec(Fixture("tool351.exe").c_str()).GetFileDescription(), "Old tool");  // empty product name

  // Strings that are not under the first translation are not found.
  CPathSpec dll(Fixture("named.dll").c_str());
  EXPECT_EQ(dll.HasVersionInfo(), 1);
  EXPECT_EQ(dll.GetVersionInfo("ProductName"), "");
  EXPECT_EQ(dll.GetFileDescription(), "");

  // A 16-bit program keeps its version resource in the 16-bit form.
  CPathSpec win16(Fixture("win16.exe").c_str());
  EXPECT_EQ(win16.GetFileDescription(), "Payroll");
  EXPECT_EQ(win16.GetVersionInfo("FileDescription"), "Payroll for Windows");

  CPathSpec bare(Fixture("tool310.exe").c_str());
  EXPECT_EQ(bare.HasVersionInfo(), 0);
  EXPECT_EQ(bare.AllocVersionInfo(), nullptr);
  EXPECT_EQ(bare.GetFileDescription(), "");
  EXPECT_EQ(CPathSpec(root_.File("absent.exe").c_str()).GetVersionInfo("ProductName"), "");
}

TEST_F(PathSpecInspectTest, AHugeProgramIsReadOnlyWhereItsQueriesLook) {
  // 6 GB of data appended to a program (a sparse file): only the headers, the resource directory
  // and the one resource are read, so the answers come at once.
  const std::string path = root_.WriteFile("huge.exe", test::TempDir::ReadFile(Fixture("app32.exe")));
  std::filesystem::resize_file(path, 6ull << 30);
  test::Deadline deadline(20, "inspecting a 6 GB program");
  CPathSpec huge(path.c_str());
  EXPECT_EQ(huge.GetFileType(), 0x08u);
  EXPECT_EQ(huge.GetVersionInfo("ProductName"), "Inventory Suite");
  HICON icon = huge.GetIcon(0, 1);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 16);
  DestroyIcon(icon);
}

TEST_F(PathSpecInspectTest, VersionStringsInTheUsersLanguageElseUsEnglishElseNeutral) {
  // Each language's strings as pefile reads them. intl.exe has Arabic (first in its directory),
  // German, US English and French; arm64.exe Arabic and language neutral (0x0800, second).
  struct Case {
    const char* language;  // [System] Language, or empty for none
    const char* file;
    const char* product;
  } cases[] = {
      {"", "intl.exe", "Toolbox"},
      {"0x040C", "intl.exe", "Bo\xC3\xAEte \xC3\xA0 outils"},
      {"1031", "intl.exe", "Werkzeugkasten"},                  // German, in decimal
      {"0x0411", "intl.exe", "Toolbox"},                        // Japanese: not there
      {"0x0401", "intl.exe", "\xD8\xAD\xD8\xB2\xD9\x85\xD8\xA9 \xD8\xA7\xD9\x84\xD8\xA3\xD8\xAF\xD9\x88\xD8\xA7\xD8\xAA"},
      {"not a language", "intl.exe", "Toolbox"},
      {"", "arm64.exe", "Neutral Toolbox"},
      {"0x040C", "arm64.exe", "Neutral Toolbox"},
      {"0x0401", "arm64.exe", "\xD8\xAD\xD8\xB2\xD9\x85\xD8\xA9 \xD8\xA7\xD9\x84\xD8\xA3\xD8\xAF\xD9\x88\xD8\xA7\xD8\xAA"},
      {"0x040C", "app32.exe", "Inventory Suite"},               // one language: that one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " in " + c.language);
    WritePlatformConfig(*c.language ? std::string("[System]\nLanguage=") + c.language + "\n" : "");
    CPathSpec program(Fixture(c.file).c_str());
    EXPECT_EQ(program.GetVersionInfo("ProductName"), c.product);
    unsigned char* info = program.AllocVersionInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(program.GetVersionInfo("ProductName", info), c.product);  // the buffer holds that language
    delete[] info;
  }
}

TEST_F(PathSpecInspectTest, InternalNameOfAProgramOnADrive) {
  root_.WriteFile("d/tools/mytool.exe", test::TempDir::ReadFile(Fixture("tool310.exe")));
  WritePlatformConfig("[Drives]\nD=" + root_.File("d") + "\n");
  CPathSpec path("d:\\tools\\mytool.exe");
  EXPECT_EQ(path.GetFileType(), 0x10u);
  EXPECT_EQ(path.GetInternalName(), "Mytool");
  CPathSpec app("D:\\TOOLS\\APP.EXE");
  root_.WriteFile("d/tools/app.exe", test::TempDir::ReadFile(Fixture("app32.exe")));
  EXPECT_EQ(app.GetInternalName(), "Invview");  // found without regard to case
}

struct IconCheck {
  int width;
  int x, y;                 // a pixel
  std::vector<int> bgra;    // its value
};

void ExpectIcon(HICON icon, const IconCheck& check, const std::string& what) {
  ASSERT_NE(icon, nullptr) << what;
  EXPECT_EQ(icon->width, check.width) << what;
  EXPECT_EQ(icon->height, check.width) << what;
  const std::uint8_t* p = &icon->bgra[(check.y * icon->width + check.x) * 4];
  EXPECT_EQ(std::vector<int>(p, p + 4), check.bgra) << what;
  DestroyIcon(icon);
}

TEST_F(PathSpecInspectTest, IconsOfProgramsAndIconFiles) {
  const std::vector<int> app_large = {0x10, 0x20, 0x30, 0xFF};  // the 32-bit image of app.ico
  const std::vector<int> app_small = {0x00, 0x00, 0x80, 0xFF};  // its 16-colour 16x16 image
  const std::vector<int> doc = {0x40, 0x50, 0x60, 0xFF};         // doc.ico, 32x32 only
  const std::vector<int> clear = {0, 0, 0, 0};
  struct Case {
    const char* file;
    int index;
    IconCheck large;
    IconCheck small;
  } cases[] = {
      {"app32.exe", 0, {32, 10, 10, app_large}, {16, 10, 10, app_small}},
      {"app32.exe", 1, {32, 10, 10, doc}, {16, 10, 10, doc}},  // the small one made from the large
      {"app32.exe", -2, {32, 10, 10, doc}, {16, 10, 10, doc}},  // by id
      {"named.dll", 0, {32, 20, 0, {0x00, 0x00, 0x80, 0xFF}}, {16, 10, 0, {0x00, 0x00, 0x80, 0xFF}}},  // ZAPP first
      {"named.dll", 1, {32, 10, 10, app_large}, {16, 10, 10, app_small}},
      {"app.ico", 0, {32, 3, 3, clear}, {16, 1, 0, clear}},
      {"win16.exe", 0, {32, 16, 0, {0x00, 0x00, 0x80, 0xFF}}, {16, 8, 0, {0x00, 0x00, 0x80, 0xFF}}},
  };
  for (const Case& c : cases) {
    CPathSpec path(Fixture(c.file).c_str());
    const std::string what = std::string(c.file) + " " + std::to_string(c.index);
    ExpectIcon(path.GetIcon(c.index, 0), c.large, what + " large");
    ExpectIcon(path.GetIcon(c.index, 1), c.small, what + " small");
  }
  // Sources without an icon there, programs without icons, and files that cannot be read.
  EXPECT_EQ(CPathSpec(Fixture("app32.exe").c_str()).GetIcon(2, 0), nullptr);
  EXPECT_EQ(CPathSpec(Fixture("app32.exe").c_str()).GetIcon(-3, 0), nullptr);
  EXPECT_EQ(CPathSpec(Fixture("app.ico").c_str()).GetIcon(1, 0), nullptr);
  EXPECT_EQ(CPathSpec(Fixture("tool310.exe").c_str()).GetIcon(0, 0), nullptr);
  EXPECT_EQ(Write("dos.exe", OldHeader(0)).GetIcon(0, 0), nullptr);
  EXPECT_EQ(Write("run.bat", "@echo off").GetIcon(0, 0), nullptr);
  EXPECT_EQ(CPathSpec(root_.File("missing.exe").c_str()).GetIcon(0, 0), nullptr);
  EXPECT_EQ(CPathSpec().GetIcon(0, 0), nullptr);
}

// Registers HKEY_CLASSES_ROOT\<name> with `value` as its default value.
void SetClassValue(const std::string& name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(PathSpecInspectTest, DocumentsShowTheIconOfTheirType) {
  CPathSpec report = Write("report.tvr", "a report");
  EXPECT_EQ(report.GetIcon(0, 0), nullptr);  // no association yet
  SetClassValue(".tvr", "TavReport");
  SetClassValue("TavReport\\shell\\open\\command", "\"" + Fixture("app32.exe") + "\" /view \"%1\"");
  ExpectIcon(report.GetIcon(0, 0), {32, 10, 10, {0x10, 0x20, 0x30, 0xFF}}, "from the program");
  ExpectIcon(report.GetIcon(0, 1), {32, 10, 10, {0x10, 0x20, 0x30, 0xFF}}, "one size only");
  SetClassValue("TavReport\\DefaultIcon", Fixture("app32.exe") + ",1");
  ExpectIcon(report.GetIcon(0, 0), {32, 10, 10, {0x40, 0x50, 0x60, 0xFF}}, "DefaultIcon");
  // An extension key without a class name is the class itself.
  CPathSpec note = Write("todo.tvn", "x");
  SetClassValue(".tvn\\DefaultIcon", Fixture("doc.ico"));
  ExpectIcon(note.GetIcon(0, 0), {32, 10, 10, {0x40, 0x50, 0x60, 0xFF}}, "class key of its own");
  // A class whose icon and program do not exist gives none.
  SetClassValue(".tvx", "Gone");
  SetClassValue("Gone\\DefaultIcon", root_.File("gone.ico"));
  EXPECT_EQ(Write("x.tvx", "x").GetIcon(0, 0), nullptr);
}

TEST_F(PathSpecInspectTest, SmartLinkNames) {
  CPathSpec path("D:\\x\\item.lnk");
  path.MakeSmartLink(1);
  EXPECT_EQ(path, "D:\\x\\item.qsl");
  EXPECT_EQ(path.IsSmartLink(), 1);
  EXPECT_EQ(path.IsSharedLink(), 1);
  EXPECT_EQ(path.IsPersonalLink(), 0);
  path.MakeSmartLink(0);
  EXPECT_EQ(path, "D:\\x\\item.qpl");
  EXPECT_EQ(CPathSpec("D:\\X\\ITEM.QPL").IsPersonalLink(), 1);
  EXPECT_EQ(CPathSpec("D:\\x\\item.qslx").IsSmartLink(), 0);
  CPathSpec folder("D:\\x\\");
  folder.MakeSmartLink(1);
  EXPECT_EQ(folder, "D:\\x\\");  // a folder has no name to give an extension
}

// Measures with one pixel a character and keeps every text it was asked about.
class RecordingMeasure : public FixedPitchMeasure {
 public:
  explicit RecordingMeasure(int width) : FixedPitchMeasure(width, 1) {}
  int GetTextWidth(const char* text) const override {
    asked.push_back(text);
    return FixedPitchMeasure::GetTextWidth(text);
  }
  mutable std::vector<std::string> asked;
};

TEST(PathSpecEllipsisTest, TriesCandidatesInOrder) {
  CPathSpec path("D:\\a\\b\\c\\file.txt");  // 17 characters
  RecordingMeasure wide(18);
  EXPECT_EQ(path.ShortenedWithEllipsis(&wide), "D:\\a\\b\\c\\file.txt");
  RecordingMeasure narrow(17);  // not wider than the path: it is shortened
  EXPECT_EQ(path.ShortenedWithEllipsis(&narrow), "D:\\...\\file.txt");
  EXPECT_EQ(narrow.asked, (std::vector<std::string>{"D:\\a\\b\\c\\file.txt", "D:\\...\\a\\b\\c\\file.txt",
                                                    "D:\\...\\b\\c\\file.txt", "D:\\...\\c\\file.txt"}));
}

TEST(PathSpecEllipsisTest, ReturnsTheFirstCandidateThatFits) {
  struct Case {
    const char* path;
    int width;
    const char* shown;
  } cases[] = {
      {"D:\\alpha\\bravo\\charlie\\file.txt", 31, "D:\\...\\bravo\\charlie\\file.txt"},
      {"D:\\alpha\\bravo\\charlie\\file.txt", 25, "D:\\...\\charlie\\file.txt"},
      {"D:\\alpha\\bravo\\charlie\\file.txt", 5, "D:\\...\\file.txt"},  // nothing fits: the shortest form
      {"\\\\server\\share\\folder\\file.txt", 26, "\\\\...\\folder\\file.txt"},
      {"\\\\server\\share\\folder\\file.txt", 29, "\\\\...\\share\\folder\\file.txt"},
      {"relative\\folder\\file.txt", 21, "\\...\\folder\\file.txt"},
      {"file.txt", 3, "\\...\\file.txt"},
      // A native absolute path keeps its own separator.
      {"/srv/alpha/bravo/file.txt", 20, "/.../bravo/file.txt"},
      {"/srv/alpha/bravo/file.txt", 5, "/.../file.txt"},
  };
  for (const Case& c : cases) {
    FixedPitchMeasure measure(c.width, 1);
    EXPECT_EQ(CPathSpec(c.path).ShortenedWithEllipsis(&measure), c.shown) << c.path << " " << c.width;
  }
  EXPECT_EQ(CPathSpec("D:\\a\\b.txt").ShortenedWithEllipsis(nullptr), "D:\\a\\b.txt");
}

}  // namespace
