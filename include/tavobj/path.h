// CPathSpec: a file-system path in the desktop grammar, carried as an extended string.
//
// Paths are drive-letter paths (D:\dir\file.ext), UNC paths (\\server\share\dir\file.ext) or
// relative paths; "\" is the separator and "/" an ordinary character. The text is kept as given:
// no normalisation, no case folding. A native absolute path (/usr/bin/env) names its host file
// directly; it counts as relative to the grammar, but its parts split and join at "/" as well, so
// that a file derived from it stays in the same host folder.
//
// The four parts of a path (SplitPathSpec / MergePathSpec) keep their own separators, so that
// drive + directory + name + extension gives the path back:
//   D:\dir\file.txt      -> "D:"    "\dir\"       "file"  ".txt"
//   \\srv\share\a\b.exe  -> "\\srv" "\share\a\"   "b"     ".exe"
//   dir\x.y.z            -> ""      "dir\"        "x.y"   ".z"
//   /srv/a.b/store       -> ""      "/srv/a.b/"   "store" ""
//
// No operation throws; queries answer 0 and conversions leave the text unchanged on failure.
#ifndef TAVOBJ_PATH_H_
#define TAVOBJ_PATH_H_

#include "tavobj/string_ext.h"

class CFile;
class TextMeasure;

class CPathSpec : public CStringExt {
 public:
  CPathSpec() = default;
  CPathSpec(const char* path) : CStringExt(path) {}  // NOLINT: implicit by design
  CPathSpec(const CString& path) : CStringExt(path) {}  // NOLINT: implicit by design
  CPathSpec(const CPathSpec&) = default;
  // A file beside the running program: the folder of its executable followed by the text of
  // string resource `id` (D:\Prog\ + DESKTOPS.TAV). Empty when the string is empty or missing.
  // When no configured drive holds the program, the folder is its native one (/opt/tav/).
  explicit CPathSpec(UINT id);

  CPathSpec& operator=(const char* path) {
    CStringExt::operator=(path);
    return *this;
  }
  CPathSpec& operator=(const CString& path) {
    CStringExt::operator=(path);
    return *this;
  }
  CPathSpec& operator=(const CPathSpec& path) = default;

  // --- Path grammar -------------------------------------------------------------------------

  // Joins `s` to the path with one "\" between them unless either side already has one there.
  // An empty `s` changes nothing; no separator is ever removed (D:\dir\ + \x = D:\dir\\x).
  void Append(const char* s) override;
  // Puts `s` in front with the same separator rule.
  void Prepend(const char* s) override;

  // Adds a trailing "\" to a non-empty path that has none.
  void AddTrail();
  // Removes one trailing "\" (D:\dir\\ becomes D:\dir\, D:\ becomes D:).
  void ClearTrail();

  // Empties the four outputs and fills them from the path (see the file comment).
  void SplitPathSpec(CString& drive, CString& dir, CString& name, CString& ext) const;
  // The path becomes drive + dir + name + ext by plain concatenation; null or empty parts are
  // skipped, and an extension without a name is dropped.
  void MergePathSpec(const char* drive, const char* dir, const char* name, const char* ext);

  // The name without extension.
  CString GetFileName() const;
  // Name and extension.
  CString GetFileExe() const;
  // The extension with its dot, in lower case; empty when there is none.
  CString GetExtension() const;
  // Drive and directory with the trailing "\"; empty for a bare name.
  CString GetLocation() const;
  // Replaces the name, and the extension when `ext` is not null. Null name or empty path: no change.
  void SetFileName(const char* name, const char* ext = nullptr);
  // Replaces the extension (which carries its own dot; null or empty removes it). A path without a
  // name part (a folder, D:\dir\) is left as it is.
  void SetExtension(const char* ext);

  // --- Classification (1 or 0) ---------------------------------------------------------------

  int IsUNC() const;
  int IsDriveMap() const;
  int IsRelative() const;
  // UNC paths, and drive maps whose drive is a network drive.
  int IsRemote() const;
  int Exists() const;
  // The extension is one of .com .exe .bat .pif .lnk, without regard to case; or the file is a
  // program of this host whatever its name: a regular file with an execute bit that is an ELF
  // executable or starts with "#!" (this reads the start of the file).
  int LooksLikeExecutable() const;
  int IsBatchFile() const;
  int IsLinkFile() const;
  int IsPifFile() const;

  // --- Conversions (1 when the path has the requested form, 0 unchanged) -----------------------

  // A drive-letter path on a drive connected to a share becomes its UNC path.
  int MakeUNC(int to_unc = 1);
  // A UNC path on a connected share becomes its drive-letter path.
  int MakeDriveMap();
  // Stores the module-wide UNC switch (read by nothing else: every caller passes the same value).
  static void SetUNC(int on);
  // Short and long names; this platform has one name per file, so both keep the text (1).
  int MakeShort();
  int MakeLong();
  // A new, empty temporary file named after `prefix` in the temporary folder; 1 and the path
  // becomes its name, or 0 and no change.
  int MakeTemp(const char* prefix);

  // --- File inspection: what the file that the path names is (path_file_info.cc) ----------
  //
  // These read the file itself: executable headers, version resources, icons. A path of the
  // desktop grammar reaches its host file through the drive and share tables. Failures come back as
  // 0 codes, empty texts and null buffers or icons; nothing throws.

  // Opens the path in `file` for reading and returns its header signature (0x5A4D old header only,
  // 0x4550, 0x454E, 0x454C, 0x584C, ...; 0 when the file cannot be opened or has no old header).
  // The file stays open just after the signature; the caller owns it.
  WORD GetFileSignature(CFile& file) const;
  // The platform code: 0 not a program, 1 DOS, 2 batch file, 4 16-bit, 8 32-bit or 64-bit for the
  // newer subsystem, 0x10 for the older one, 0x40 linear executable, 0x4000 program information
  // file, 0x8000 shortcut; and for this host's programs 0x80 ELF program, 0x100 "#!" script.
  UINT GetFileType() const;
  // 1 when GetFileType() is not 0.
  int IsExecutable() const;
  // The machine code: 0 unknown, 1 8086, 2 386+, 0x10 / 0x20 / 0x40 MIPS R3000 / R4000 / R10000,
  // 0x100 Alpha, 0x200 PowerPC; and codes of our own for today's processors, from a PE file header
  // or an ELF header: 0x400 x86-64, 0x800 ARM64, 0x1000 ARM, 0x2000 RISC-V, 0x4000 PowerPC 64,
  // 0x8000 IBM Z, 0x10000 MIPS (an ELF program for the 386 is 2). Programs of the old formats (and
  // a program file without an old header, such as a .com image) are 2; scripts and files that
  // cannot be opened are 0.
  UINT GetMachineType() const;
  // The text of a platform or machine code (the string resources 11010 to 11034); 0 means this
  // path's own code. Of several bits, the one tested last decides.
  CString GetPlatformString(UINT code = 0) const;
  CString GetMachineString(UINT code = 0) const;

  // 1 when the file has a version resource.
  int HasVersionInfo() const;
  // A copy of the file's version resource, or null when it has none. The caller frees it with
  // delete[].
  unsigned char* AllocVersionInfo() const;
  // The version string `name` ("ProductName", ...) of the file's first translation; `info` is a
  // buffer from AllocVersionInfo, or null to read the file here. Empty when there is none.
  CString GetVersionInfo(const char* name, unsigned char* info = nullptr) const;
  // The "InternalName" version string, or the file name without extension, made a sentence.
  CStringExt GetInternalName() const;
  // Empty without version information; else "ProductName", or "FileDescription" when that is empty.
  CStringExt GetFileDescription() const;

  // The icon at `index` (the index-th group icon of an executable, the icon of an icon file; a
  // negative index names a group icon by id), 16 x 16 when `small` is non-zero, else 32 x 32. A
  // document that is no icon source gets the icon of its file type (the DefaultIcon of its
  // registered class, else the icon of the program that opens it) at 32 x 32. Null when there is
  // none. The caller owns the icon (DestroyIcon).
  HICON GetIcon(int index = 0, int small = 0) const;

  // Smart links: the extension becomes ".qsl" (shared) or ".qpl" (personal).
  void MakeSmartLink(int shared);
  int IsSmartLink() const;
  int IsSharedLink() const;
  int IsPersonalLink() const;

  // The path as it fits the window's client area: unchanged when it fits, else with leading folders
  // replaced by "..." (D:\...\b\c\file.txt), down to the drive, "..." and the file name.
  CString ShortenedWithEllipsis(const TextMeasure* window) const;

  // --- Program execution: starting what the path names (path_execute.cc) ----------------
  //
  // Programs start through the platform's shell and process services, never through a command
  // shell; argument texts are split into arguments by the desktop platform's command-line rules.

  // Starts this path with argument text `args` in working folder `dir` (null or empty: none) and
  // show state `show` (SW_...). With `meter` non-zero a program (LooksLikeExecutable) is handed to
  // the suite's metering program instead. A document that the shell cannot open directly is opened
  // once more through its associated program, never metered, with the document as the only
  // argument. 1 when a start was handed off, 0 otherwise. Adjusts this path to the local machine
  // first (AdjustToLocalMachine), so the object may change.
  int Execute(const char* args, const char* dir, int show, int meter);
  // The program that the shell associates with this file, or an empty path when there is none.
  CPathSpec GetAssociatedExe() const;
  // A local path of a program that does not exist as written becomes the path registered for its
  // file name under the machine's "App Paths" key, else the file of that name found in a folder of
  // PATH; a registration that names no existing file is removed. Empty, remote and existing paths
  // are left alone.
  void AdjustToLocalMachine();
  // Connects the share of a UNC path (\\server\share). 1 when the path is not UNC or the share
  // was connected, 0 when the connection failed.
  int ConnectTo() const;

 private:
  // Execute without the association step: 1 when the path was started (or metered) and 0
  // otherwise; *shell_failed becomes 1 only when the path exists and the shell could not open it.
  int ExecuteDirect(const char* args, const char* dir, int show, int meter, int* shell_failed);
  // Hands `program` to the metering program and waits until it took the hand-off file; non-zero
  // when it did.
  static int ExecuteMetering(const char* program, const char* args, const char* dir, int show);

 private:
  static int s_nUNC;
};

#endif  // TAVOBJ_PATH_H_
