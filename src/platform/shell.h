// Shell: opening files the way the desktop shell does (ShellExecute, ShellExecuteEx) and finding
// the program associated with a file (FindExecutable).
//
// Associations are read from the registry as the desktop platform keeps them, under
// HKEY_CLASSES_ROOT (the machine hive's SOFTWARE\Classes):
//   .txt                        default value: the class name ("txtfile"); without one the
//                               extension key itself is the class key
//   txtfile\shell               default value: the default verb (none: "open")
//   txtfile\shell\open\command  default value: the command, e.g. "D:\APPS\VIEW.EXE" /read "%1"
// The command is split into an argument vector by the desktop platform's rules
// (command_line.h) before anything is put into it, and each placeholder is then replaced inside
// its own argument, so that no file name or parameter text can add, remove or split arguments:
//   %1, %L, %l  the file opened, as a host path (this platform's programs open host files)
//   %*          the parameters: an argument that is exactly %* (quoted or not) becomes the
//               parameters split into arguments; inside a longer argument it becomes the
//               parameter text as it stands
//   %2 .. %9    the parameter of that position (counting the file as %1), or nothing
//   %%          a percent sign
// A command without %1 or %L gets the file appended as its last argument. Values are taken as
// stored: environment references (%SystemRoot%) are not expanded.
//
// Opening a file (the default verb, or the verb given): with an association for its extension,
// the associated command is started; without one, a program file (extension .exe, .com, .bat or
// .pif, or a host file with an execute permission) is started itself with the parameters split
// into its arguments; anything else gives SE_ERR_NOASSOC. A relative file is taken below the
// directory given, else below the caller's folder; the directory is the program's working folder.
// Programs start through process_launcher.h: never through a shell.
//
// One interface with one real implementation over the registry (Default()); a test wraps it
// (ForwardingShell) to make a call fail and installs the wrapper with SetDefault().
#ifndef TAVOBJ_PLATFORM_SHELL_H_
#define TAVOBJ_PLATFORM_SHELL_H_

#include <cstdint>

#include "tavobj/platform/process.h"
#include "tavobj/platform/types.h"

namespace platform {

// Results below 32 are errors; a successful call gives a value above 32.
constexpr std::intptr_t SE_ERR_FNF = 2;            // the file does not exist
constexpr std::intptr_t SE_ERR_PNF = 3;            // a folder does not exist or a drive is not mapped
constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;
constexpr std::intptr_t SE_ERR_OOM = 8;            // out of memory, or a result too long for its buffer
constexpr std::intptr_t SE_ERR_BAD_FORMAT = 11;    // the program cannot be run here
constexpr std::intptr_t SE_ERR_NOASSOC = 31;       // no program is associated with the file
constexpr std::intptr_t kShellSuccess = 42;

// ShellExecuteEx keeps the started program's process handle in hProcess (the caller closes it).
constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;

struct SHELLEXECUTEINFO {
  DWORD cbSize;           // sizeof(SHELLEXECUTEINFO)
  ULONG fMask;
  HWND hwnd;              // owner of any message; not used
  LPCSTR lpVerb;          // null: the default verb
  LPCSTR lpFile;
  LPCSTR lpParameters;    // may be null
  LPCSTR lpDirectory;     // may be null
  int nShow;
  std::intptr_t hInstApp;  // out: the result code (above 32 on success)
  HANDLE hProcess;        // out, with SEE_MASK_NOCLOSEPROCESS: the process, or null
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Opens info->lpFile; TRUE on success. Sets hInstApp, and hProcess as the mask asks.
  virtual BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) = 0;
  // Opens `file` with `verb`; the result code.
  virtual std::intptr_t ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                     int show) = 0;
  // The program that opens `file` (relative files below `directory`): the program named by the
  // association's command as it is written there, or the file itself when it is a program file.
  // `result` (kMaxPath characters) is emptied first. Above 32 on success.
  virtual std::intptr_t FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result) = 0;

  static Shell* Default();
  // Installs `shell` (not owned); null restores the registry shell.
  static void SetDefault(Shell* shell);
};

class ForwardingShell : public Shell {
 public:
  explicit ForwardingShell(Shell* target) : target_(target) {}
  BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) override { return target_->ShellExecuteEx(info); }
  std::intptr_t ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                             int show) override {
    return target_->ShellExecute(owner, verb, file, parameters, directory, show);
  }
  std::intptr_t FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result) override {
    return target_->FindExecutable(file, directory, result);
  }

 private:
  Shell* target_;
};

// The calls of the desktop platform, through Shell::Default().
BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);
std::intptr_t ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);
std::intptr_t FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_SHELL_H_
