// CPathSpec: starting programs and documents, the metered hand-off, associations, adjustment of a
// program path to this machine, and network shares.
#include <cstring>
#include <string>

#include "platform/command_line.h"
#include "platform/file_utility.h"
#include "platform/ini_file.h"
#include "platform/network.h"
#include "platform/path_map.h"
#include "platform/path_search.h"
#include "platform/shell.h"
#include "tavobj/host_signal.h"
#include "tavobj/path.h"
#include "tavobj/platform/process.h"
#include "tavobj/platform/registry.h"
#include "tavobj/registry_key.h"

namespace {

constexpr char kAppPathsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr char kMeterSection[] = "TAV Meter";

// The default value of HKEY_LOCAL_MACHINE\<key_path> read into a zeroed buffer of kMaxPath
// characters; empty when the key does not open or the value cannot be read. The key is opened for
// reading only, so that looking up a program never creates its registration.
CString ReadRegistration(const CString& key_path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return CString();
  char value[kMaxPath] = {};
  DWORD type = REG_NONE, size = sizeof value;
  LONG result = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  // A value that fills the buffer has no terminating zero in it.
  return result == ERROR_SUCCESS ? CString(value, static_cast<int>(strnlen(value, sizeof value))) : CString();
}

bool HasLineBreak(const char* text) { return text && CString(text).FindOneOf("\r\n") >= 0; }

// The program name at the front of a command line: quoted when it holds blanks. Empty when it
// cannot be written there (it holds a double quote).
CString ProgramNameForCommandLine(const CString& program) {
  if (program.Find('"') >= 0) return CString();
  return program.FindOneOf(" \t") >= 0 ? CString("\"") + program + "\"" : program;
}

}  // namespace

int CPathSpec::Execute(const char* args, const char* dir, int show, int meter) {
  if (dir && !*dir) dir = nullptr;
  int shell_failed = 0;
  if (ExecuteDirect(args, dir, show, meter, &shell_failed)) return 1;
  if (!shell_failed || LooksLikeExecutable()) return 0;

  // A document the shell could not open: once more through the program associated with it,
  // which gets the document as its only argument unless that program is the document itself.
  CPathSpec program = GetAssociatedExe();
  if (program.IsEmpty()) return 0;
  CString arguments(args);
  if (program.CompareNoCase(*this) != 0) {
    // The program runs on this host, so it is given the host file of the document, quoted when
    // it holds blanks so that it stays one argument.
    std::string document;
    if (!platform::ToHostPath(c_str(), &document)) document = c_str();
    arguments = platform::QuoteArgument(document).c_str();
  }
  int retry_shell_failed = 0;
  return program.ExecuteDirect(arguments, dir, show, 0, &retry_shell_failed);
}

int CPathSpec::ExecuteDirect(const char* args, const char* dir, int show, int meter, int* shell_failed) {
  *shell_failed = 0;
  AdjustToLocalMachine();
  CPathSpec program(*this);
  CString arguments(args);
  program.MakeShort();
  program.ConnectTo();
  if (!program.Exists()) return 0;

  if (meter && program.LooksLikeExecutable()) return ExecuteMetering(program, arguments, dir, show) ? 1 : 0;

  if (program.LooksLikeExecutable()) {
    platform::SHELLEXECUTEINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = platform::SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = program;
    info.lpParameters = arguments;
    info.lpDirectory = dir;
    info.nShow = show;
    if (platform::ShellExecuteEx(&info)) {
      // Nothing waits for the program: its handle is released at once.
      if (info.hProcess) CloseHandle(info.hProcess);
      return 1;
    }
  }
  std::intptr_t result = platform::ShellExecute(nullptr, nullptr, program, arguments, dir, show);
  if ((result & 0xFFFF) > 31) return 1;
  *shell_failed = 1;
  return 0;
}

int CPathSpec::ExecuteMetering(const char* program, const char* args, const char* dir, int show) {
  CPathSpec metering;
  if (!GetMeteringPath(metering)) return 0;
  // One value per line in the hand-off file: a line break would let the argument text add keys.
  if (HasLineBreak(program) || HasLineBreak(args) || HasLineBreak(dir)) return 0;
  CString metering_name = ProgramNameForCommandLine(metering);
  if (metering_name.IsEmpty()) return 0;

  CPathSpec hand_off;
  if (!hand_off.MakeTemp("TAV")) return 0;
  std::string hand_off_file;
  CString show_text;
  show_text.Format("%d", show);
  bool written = platform::ToHostPath(hand_off, &hand_off_file) &&
                 platform::WritePrivateProfileString(kMeterSection, "App", program, hand_off_file) &&
                 platform::WritePrivateProfileString(kMeterSection, "Args", args ? args : "", hand_off_file) &&
                 (!dir || platform::WritePrivateProfileString(kMeterSection, "Folder", dir, hand_off_file)) &&
                 platform::WritePrivateProfileString(kMeterSection, "Show", show_text, hand_off_file);
  // Profile writes go straight to the file: there is no cache to flush afterwards.
  if (!written) {
    platform::FileDelete(hand_off);
    return 0;
  }

  CString command_line = metering_name + " " + platform::QuoteArgument(std::string("/TAV:") + hand_off.c_str()).c_str();
  STARTUPINFO startup = {};
  PROCESS_INFORMATION started = {};
  BOOL result = CreateProcess(nullptr, command_line.GetBuffer(0), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &started);
  command_line.ReleaseBuffer();
  WaitForTavApp(result ? started.hThread : nullptr, hand_off);
  if (started.hProcess) CloseHandle(started.hProcess);
  if (started.hThread) CloseHandle(started.hThread);

  // The metering program acknowledges the hand-off by deleting the file once it has read it.
  if (hand_off.Exists()) {
    platform::FileDelete(hand_off);
    return 0;
  }
  return result;
}

CPathSpec CPathSpec::GetAssociatedExe() const {
  char program[kMaxPath] = {};
  if (platform::FindExecutable(c_str(), ".", program) < 32) return CPathSpec();
  program[kMaxPath - 1] = '\0';
  return CPathSpec(program);
}

void CPathSpec::AdjustToLocalMachine() {
  if (IsEmpty() || IsRemote() || Exists()) return;
  CString name = GetFileExe();
  // Without a file name there is no registration to look up (and the key path would name the
  // whole "App Paths" key).
  if (name.IsEmpty()) return;
  name.MakeUpper();
  CString key_path = CString(kAppPathsKey) + "\\" + name;

  CPathSpec registered(ReadRegistration(key_path));
  if (!registered.IsEmpty() && registered.Exists()) {
    *this = registered;
    return;
  }
  // The registration names no file here: it goes, with anything below it (through the
  // configuration service when this user may not change the machine's keys).
  CRegistryKey::DeleteKey(HKEY_LOCAL_MACHINE, key_path);
  char found[kMaxPath] = {};
  if (platform::DOSEnvSearchPathForFile(name, found, kMaxPath) == 0 && found[0]) *this = found;
}

int CPathSpec::ConnectTo() const {
  if (!IsUNC()) return 1;
  // The share root: the text before the fourth backslash (\\server\share\dir -> \\server\share).
  CString share = Left(kMaxPath - 1);
  for (int i = 0, backslashes = 0; i < share.GetLength(); ++i) {
    if (share[i] == '\\' && ++backslashes == 4) {
      share.Truncate(i);
      break;
    }
  }
  platform::NETRESOURCE resource = {};
  resource.dwType = platform::RESOURCETYPE_DISK;
  std::string remote_name(share.c_str());
  resource.lpRemoteName = remote_name.data();
  return platform::WNetAddConnection2(&resource, nullptr, nullptr, 0) == ERROR_SUCCESS ? 1 : 0;
}
