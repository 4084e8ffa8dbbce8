// CPathSpec's file inspection: platform and machine from the executable's headers, version
// strings and icons from its resources, smart-link names and shortened display forms.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "platform/path_map.h"
#include "platform/shell.h"
#include "platform/user_language.h"
#include "tavobj/path.h"
#include "tavobj/platform/file.h"
#include "tavobj/platform/icon.h"
#include "tavobj/platform/registry.h"
#include "tavobj/platform/text_measure.h"
#include "util/byte_source.h"
#include "util/exe_header.h"
#include "util/icon_extract.h"
#include "util/native_program.h"
#include "util/ne_image.h"
#include "util/program_codes.h"
#include "util/version_resource.h"

namespace {

// Opens the file that `path` names for the reads of one query: the headers, the directories and
// the one resource it needs.
bool OpenFileBytes(const CPathSpec& path, util::FileBytes* file) {
  std::string host_path;
  return !path.IsEmpty() && platform::ToHostPath(path, &host_path) && file->Open(host_path);
}

// The file's version resource, cut to the length its root gives itself; empty when none. A
// program may carry it in several languages: the user's (platform settings), else US English,
// else language neutral, else the first.
std::vector<unsigned char> ReadVersionResource(const CPathSpec& path) {
  util::FileBytes file;
  util::ExeResources resources;
  if (!OpenFileBytes(path, &file) || !resources.Open(file)) return {};
  util::LanguagePreference languages = {platform::kLanguageUsEnglish, util::kLanguageNeutral};
  if (std::uint16_t user = platform::UserLanguage()) languages.insert(languages.begin(), user);
  std::vector<std::uint8_t> block;
  if (!resources.FindAt(util::kResourceVersion, 0, &block, languages)) return {};
  block.resize(util::VersionBlockLength(util::ByteSpan(block)));
  return block;
}

// A version buffer from AllocVersionInfo describes its own length in its first word.
util::ByteSpan VersionBuffer(const unsigned char* info) {
  return util::ByteSpan(info, static_cast<std::size_t>(info[0] | (info[1] << 8)));
}

// The text of a registry key's default value, or empty.
std::string DefaultValue(HKEY root, const std::string& sub_key) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, sub_key.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::string();
  char buffer[kMaxPath + 1] = {};
  DWORD type = 0, size = kMaxPath;
  LONG result = RegQueryValueEx(key, "", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::string();
  return std::string(buffer, strnlen(buffer, size));
}

// The large icon at `index` of the file `path`, when it is an icon source.
HICON LargeIconOf(const std::string& path, int index) {
  util::FileBytes file;
  HICON large = nullptr, small = nullptr;
  if (!OpenFileBytes(CPathSpec(path.c_str()), &file) ||
      util::ExtractFileIcons(file, index, &large, &small) != util::IconSource::kIcon) {
    return nullptr;
  }
  DestroyIcon(small);
  return large;
}

// The icon that the shell shows for a document of this file's type, from the associations under
// HKEY_CLASSES_ROOT: its class's DefaultIcon ("path,index", the path optionally quoted), else icon
// 0 of the program that opens it (FindExecutable). Environment references are not expanded.
HICON AssociatedIcon(const CPathSpec& path) {
  const CString extension = path.GetExtension();
  if (extension.IsEmpty()) return nullptr;
  // The extension's default value names its class; without one the extension key is the class.
  std::string file_class = DefaultValue(HKEY_CLASSES_ROOT, extension.str());
  if (file_class.empty()) file_class = extension.str();
  const std::string default_icon = DefaultValue(HKEY_CLASSES_ROOT, file_class + "\\DefaultIcon");
  if (!default_icon.empty()) {
    std::string icon_path = default_icon;
    int index = 0;
    std::size_t comma = default_icon.rfind(',');
    if (comma != std::string::npos) {
      icon_path = default_icon.substr(0, comma);
      index = std::atoi(default_icon.c_str() + comma + 1);
    }
    if (icon_path.size() >= 2 && icon_path.front() == '"' && icon_path.back() == '"') {
      icon_path = icon_path.substr(1, icon_path.size() - 2);
    }
    if (HICON icon = LargeIconOf(icon_path, index)) return icon;
  }
  char program[kMaxPath] = {};
  if (platform::FindExecutable(path, nullptr, program) <= 32) return nullptr;
  return LargeIconOf(program, 0);
}

}  // namespace

WORD CPathSpec::GetFileSignature(CFile& file) const {
  if (!file.Open(*this, CFile::modeRead | CFile::shareDenyNone)) return 0;
  return util::ReadExeSignature(file);
}

UINT CPathSpec::GetFileType() const {
  if (!LooksLikeExecutable()) return util::kPlatformNone;
  if (IsBatchFile()) return util::kPlatformBatch;
  if (IsLinkFile()) return util::kPlatformShortcut;
  if (IsPifFile()) return util::kPlatformPif;
  CFile file;
  switch (GetFileSignature(file)) {
    case util::kSignatureLE:
    case util::kSignatureOE:
    case util::kSignatureLX:
      return util::kPlatformLinear;
    case util::kSignatureNE:
      return util::kPlatform16Bit;
    case util::kSignaturePE:
      return util::ReadPePlatform(file);
    case 0:  // no old header: a program of this host, whatever its name, or a bare DOS image
      if (UINT native = util::ReadNativeProgram(c_str()).PlatformCode()) return native;
      return util::kPlatformDos;
    default:
      return util::kPlatformDos;
  }
}

int CPathSpec::IsExecutable() const { return GetFileType() != 0 ? 1 : 0; }

UINT CPathSpec::GetMachineType() const {
  if (!LooksLikeExecutable() || IsBatchFile() || IsLinkFile() || IsPifFile()) return util::kMachineUnknown;
  CFile file;
  if (!file.Open(*this, CFile::modeRead | CFile::shareDenyNone)) return util::kMachineUnknown;
  switch (util::ReadExeSignature(file)) {
    case util::kSignaturePE:
      return util::ReadPeMachine(file);
    case 0: {  // no old header: a program of this host, or a bare DOS program image (.com)
      const util::NativeProgram native = util::ReadNativeProgram(c_str());
      return native.kind != util::NativeProgram::kNone ? native.machine : util::kMachine386;
    }
    case util::kSignatureLE:
    case util::kSignatureNE:
    case util::kSignatureOE:
    case util::kSignatureLX:
    case util::kSignatureMZ:
      return util::kMachine386;
    default:
      return util::kMachineUnknown;
  }
}

CString CPathSpec::GetPlatformString(UINT code) const { return util::PlatformText(code == 0 ? GetFileType() : code); }

CString CPathSpec::GetMachineString(UINT code) const { return util::MachineText(code == 0 ? GetMachineType() : code); }

int CPathSpec::HasVersionInfo() const { return ReadVersionResource(*this).empty() ? 0 : 1; }

unsigned char* CPathSpec::AllocVersionInfo() const {
  std::vector<unsigned char> block = ReadVersionResource(*this);
  if (block.empty()) return nullptr;
  unsigned char* info = new (std::nothrow) unsigned char[block.size()];
  if (info != nullptr) std::memcpy(info, block.data(), block.size());
  return info;
}

CString CPathSpec::GetVersionInfo(const char* name, unsigned char* info) const {
  std::vector<unsigned char> own;
  util::ByteSpan block;
  if (info != nullptr) {
    block = VersionBuffer(info);
  } else {
    own = ReadVersionResource(*this);
    if (own.empty()) return CString();
    block = util::ByteSpan(own);
  }
  util::ByteSpan translation;
  std::uint16_t language = 0, code_page = 0;
  if (!util::QueryVersionValue(block, "\\VarFileInfo\\Translation", &translation) ||
      !translation.ReadU16(0, &language) || !translation.ReadU16(2, &code_page)) {
    return CString();
  }
  CString query;
  query.Format("\\StringFileInfo\\%08lX\\%s", static_cast<unsigned long>(language) * 65536 + code_page,
               name ? name : "");
  std::string text;
  return util::QueryVersionText(block, query, &text) ? CString(text) : CString();
}

CStringExt CPathSpec::GetInternalName() const {
  CStringExt name = GetVersionInfo("InternalName");
  if (name.IsEmpty()) name = GetFileName();
  name.MakeSentence();
  return name;
}

CStringExt CPathSpec::GetFileDescription() const {
  unsigned char* info = AllocVersionInfo();
  if (info == nullptr) return CStringExt();
  CStringExt description = GetVersionInfo("ProductName", info);
  if (description.IsEmpty()) description = GetVersionInfo("FileDescription", info);
  delete[] info;
  return description;
}

HICON CPathSpec::GetIcon(int index, int small) const {
  if (IsEmpty()) return nullptr;
  util::FileBytes file;
  HICON large_icon = nullptr, small_icon = nullptr;
  if (!OpenFileBytes(*this, &file)) return nullptr;
  const util::IconSource source = util::ExtractFileIcons(file, index, &large_icon, &small_icon);
  if (source == util::IconSource::kIcon) {
    DestroyIcon(small ? large_icon : small_icon);
    return small ? small_icon : large_icon;
  }
  // A file that holds no icons of its own is shown with the icon of its type, unless it is a
  // program (which then simply has none).
  if (source == util::IconSource::kNotASource && !LooksLikeExecutable()) return AssociatedIcon(*this);
  return nullptr;
}

void CPathSpec::MakeSmartLink(int shared) { SetExtension(shared ? ".qsl" : ".qpl"); }

int CPathSpec::IsSmartLink() const { return IsSharedLink() || IsPersonalLink(); }

int CPathSpec::IsSharedLink() const { return GetExtension() == ".qsl" ? 1 : 0; }

int CPathSpec::IsPersonalLink() const { return GetExtension() == ".qpl" ? 1 : 0; }

CString CPathSpec::ShortenedWithEllipsis(const TextMeasure* window) const {
  if (window == nullptr) return *this;
  const int width = window->GetClientWidth();
  if (width > window->GetTextWidth(*this)) return *this;
  CString drive, directory, name, extension;
  SplitPathSpec(drive, directory, name, extension);
  // A native absolute path (/srv/a/file) has "/" between its folders; every other path "\".
  const char separator = GetAt(0) == '/' ? '/' : '\\';
  CString prefix = IsUNC() ? CString("\\\\") : drive + separator;
  prefix += "...";
  std::vector<CString> components;
  for (int start = 0; start < directory.GetLength();) {
    int end = directory.Find(separator, start);
    if (end < 0) end = directory.GetLength();
    if (end > start) components.push_back(directory.Mid(start, end - start));
    start = end + 1;
  }
  for (std::size_t first = 0; first < components.size(); ++first) {
    CString candidate = prefix + separator;
    for (std::size_t i = first; i < components.size(); ++i) candidate += components[i] + separator;
    candidate += name + extension;
    if (window->GetTextWidth(candidate) < width) return candidate;
  }
  return prefix + separator + name + extension;
}
