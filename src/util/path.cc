#include "tavobj/path.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/file_utility.h"
#include "platform/path_map.h"
#include "util/native_program.h"

int CPathSpec::s_nUNC = 1;

namespace {

bool IsDriveMapText(const CString& text) {
  return text.GetLength() >= 3 && platform::IsAlpha(text[0]) && text[1] == ':' && text[2] == '\\';
}

bool IsUNCText(const CString& text) { return text.GetLength() >= 4 && text[0] == '\\' && text[1] == '\\'; }

// A native absolute path (/srv/tav/DESKTOPS.TAV) names a host file directly. Its folders are
// separated by "/", so that its parts split and join as a host path's; in every path of the desktop
// grammar "/" stays an ordinary character.
bool IsNativeText(const CString& text) { return text.GetAt(0) == '/'; }

bool IsSeparator(const CString& path, char c) { return c == '\\' || (c == '/' && IsNativeText(path)); }

char SeparatorOf(const CString& path) { return IsNativeText(path) ? '/' : '\\'; }

int LastSeparator(const CString& path) {
  int last = path.ReverseFind('\\');
  if (IsNativeText(path)) last = std::max(last, path.ReverseFind('/'));
  return last;
}

// Replaces the path by a result that a platform call wrote into `buffer`.
template <typename Call>
int ConvertThrough(CPathSpec* path, Call call) {
  char buffer[kMaxPath] = {};
  if (call(buffer) != 0) return 0;
  buffer[kMaxPath - 1] = '\0';
  *path = buffer;
  return 1;
}

}  // namespace

CPathSpec::CPathSpec(UINT id) {
  CStringExt file_name;
  file_name.LoadString(id);
  if (file_name.IsEmpty()) return;
  char program[kMaxPath] = {};
  platform::GetModuleFileName(program, kMaxPath);
  CPathSpec location(CPathSpec(program).GetLocation());
  location.AddTrail();
  *this = location + file_name;
}

void CPathSpec::Append(const char* s) {
  if (!s || !*s) return;
  if (!IsEmpty() && !IsSeparator(*this, GetAt(GetLength() - 1)) && !IsSeparator(*this, s[0])) *this += SeparatorOf(*this);
  *this += s;
}

void CPathSpec::Prepend(const char* s) {
  if (!s || !*s) return;
  CString front(s);
  if (!IsEmpty() && !IsSeparator(front, GetAt(0)) && !IsSeparator(front, front[front.GetLength() - 1])) {
    front += SeparatorOf(front);
  }
  *this = front + *this;
}

void CPathSpec::AddTrail() {
  if (!IsEmpty() && !IsSeparator(*this, GetAt(GetLength() - 1))) *this += SeparatorOf(*this);
}

void CPathSpec::ClearTrail() {
  if (!IsEmpty() && IsSeparator(*this, GetAt(GetLength() - 1))) Truncate(GetLength() - 1);
}

void CPathSpec::SplitPathSpec(CString& drive, CString& dir, CString& name, CString& ext) const {
  drive.Empty();
  dir.Empty();
  name.Empty();
  ext.Empty();
  if (IsEmpty()) return;

  CString work(*this);
  int name_start = LastSeparator(work) + 1;
  int dot = work.ReverseFind('.');
  if (dot >= 0 && dot > name_start) {
    ext = work.Mid(dot);
    work.Truncate(dot);
  }
  name = work.Mid(name_start);
  work.Truncate(name_start);
  if (work.IsEmpty()) return;

  if (IsDriveMapText(work)) {
    drive = work.Left(2);
    dir = work.Mid(2);
    return;
  }
  dir = work;
  if (!IsUNCText(work)) return;

  CString server = work.Mid(2);
  int slash = server.Find('\\');
  if (slash >= 0) server.Truncate(slash);
  drive = CString("\\\\") + server;
  dir = dir.Mid(drive.GetLength());
}

void CPathSpec::MergePathSpec(const char* drive, const char* dir, const char* name, const char* ext) {
  Empty();
  if (drive && *drive) *this = drive;
  if (dir && *dir) *this += dir;
  if (name && *name) {
    *this += name;
    if (ext && *ext) *this += ext;
  }
}

CString CPathSpec::GetFileName() const {
  CString drive, dir, name, ext;
  SplitPathSpec(drive, dir, name, ext);
  return name;
}

CString CPathSpec::GetFileExe() const {
  CString drive, dir, name, ext;
  SplitPathSpec(drive, dir, name, ext);
  return name + ext;
}

CString CPathSpec::GetExtension() const {
  CString drive, dir, name, ext;
  SplitPathSpec(drive, dir, name, ext);
  ext.MakeLower();
  return ext;
}

CString CPathSpec::GetLocation() const {
  CString drive, dir, name, ext;
  SplitPathSpec(drive, dir, name, ext);
  return drive + dir;
}

void CPathSpec::SetFileName(const char* new_name, const char* new_ext) {
  if (!new_name || IsEmpty()) return;
  CString drive, dir, name, ext;
  SplitPathSpec(drive, dir, name, ext);
  if (new_ext) ext = new_ext;
  MergePathSpec(drive, dir, new_name, ext);
}

void CPathSpec::SetExtension(const char* new_ext) {
  CString drive, dir, name, ext;
  SplitPathSpec(drive, dir, name, ext);
  if (name.IsEmpty()) return;
  MergePathSpec(drive, dir, name, new_ext);
}

int CPathSpec::IsUNC() const { return IsUNCText(*this) ? 1 : 0; }

int CPathSpec::IsDriveMap() const { return IsDriveMapText(*this) ? 1 : 0; }

int CPathSpec::IsRelative() const { return IsEmpty() || (!IsUNC() && !IsDriveMap()) ? 1 : 0; }

int CPathSpec::IsRemote() const {
  if (IsUNC()) return 1;
  if (!IsDriveMap()) return 0;
  return platform::GetDriveType(Left(3)) == platform::kDriveRemote ? 1 : 0;
}

int CPathSpec::Exists() const { return !IsEmpty() && platform::FileExists(c_str()) ? 1 : 0; }

int CPathSpec::LooksLikeExecutable() const {
  CString ext = GetExtension();
  if (ext.GetLength() == 4 && CString(".com .exe .bat .pif .lnk").Find(ext) >= 0) return 1;
  // A program of this host is a program whatever its name.
  return util::ReadNativeProgram(c_str()).kind != util::NativeProgram::kNone ? 1 : 0;
}

int CPathSpec::IsBatchFile() const { return GetExtension().CompareNoCase(".bat") == 0 ? 1 : 0; }
int CPathSpec::IsLinkFile() const { return GetExtension().CompareNoCase(".lnk") == 0 ? 1 : 0; }
int CPathSpec::IsPifFile() const { return GetExtension().CompareNoCase(".pif") == 0 ? 1 : 0; }

int CPathSpec::MakeUNC(int) {
  if (IsEmpty()) return 0;
  if (IsUNC()) return 1;
  if (!IsDriveMap()) return 0;
  return ConvertThrough(this, [this](char* buffer) { return platform::DriveToUNC(c_str(), buffer, kMaxPath); });
}

int CPathSpec::MakeDriveMap() {
  if (IsEmpty()) return 0;
  if (IsDriveMap()) return 1;
  if (!IsUNC()) return 0;
  return ConvertThrough(this, [this](char* buffer) { return platform::UNCToDrive(c_str(), buffer, kMaxPath); });
}

void CPathSpec::SetUNC(int on) { s_nUNC = on; }

int CPathSpec::MakeShort() {
  if (IsEmpty() || IsRemote()) return 0;
  return ConvertThrough(this, [this](char* buffer) { return platform::NameReturnShortName(c_str(), buffer, kMaxPath); });
}

int CPathSpec::MakeLong() {
  if (IsEmpty() || IsRemote()) return 0;
  return ConvertThrough(this,
                        [this](char* buffer) { return platform::NameReturnLongName(c_str(), buffer, kMaxPath, 1); });
}

int CPathSpec::MakeTemp(const char* prefix) {
  char folder[kMaxPath] = {};
  if (platform::GetTempPath(kMaxPath, folder) == 0) return 0;
  char file_name[kMaxPath] = {};
  if (platform::GetTempFileName(folder, prefix, 0, file_name) == 0) return 0;
  *this = file_name;
  return 1;
}
