#include "platform/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/command_line.h"
#include "platform/path_map.h"
#include "platform/process_launcher.h"
#include "tavobj/platform/error_codes.h"
#include "tavobj/platform/registry.h"

namespace platform {

namespace {

// The default value of HKEY_CLASSES_ROOT\<sub_key> when it is a string; empty otherwise.
std::string ReadClassesText(const std::string& sub_key) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, sub_key.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "";
  std::string text;
  DWORD type = REG_NONE, size = 0;
  if (RegQueryValueEx(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
    std::vector<BYTE> data(size);
    if (RegQueryValueEx(key, nullptr, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
      text.assign(reinterpret_cast<const char*>(data.data()), strnlen(reinterpret_cast<const char*>(data.data()), size));
    }
  }
  RegCloseKey(key);
  return text;
}

// The extension of the last component of `file`, with its dot; empty when there is none.
std::string ExtensionOf(const std::string& file) {
  size_t name_start = file.find_last_of("\\/");
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  size_t dot = file.rfind('.');
  if (dot == std::string::npos || dot <= name_start) return "";
  return file.substr(dot);
}

// The command registered for `verb` (null or empty: the default verb) of files with `extension`.
bool FindAssociation(const std::string& extension, LPCSTR verb, std::string* command) {
  command->clear();
  if (extension.size() < 2) return false;
  std::string class_key = ReadClassesText(extension);
  if (class_key.empty()) class_key = extension;
  std::string verb_name = verb && *verb ? verb : ReadClassesText(class_key + "\\shell");
  if (verb_name.empty()) verb_name = "open";
  *command = ReadClassesText(class_key + "\\shell\\" + verb_name + "\\command");
  return !command->empty();
}

// Replaces the placeholders inside one argument of an associated command.
std::string Substitute(const std::string& argument, const std::string& file, const char* parameters,
                       const std::vector<std::string>& parameter_list, bool* used_file) {
  std::string result;
  for (size_t i = 0; i < argument.size(); ++i) {
    if (argument[i] != '%' || i + 1 == argument.size()) {
      result += argument[i];
      continue;
    }
    char code = argument[++i];
    if (code == '1' || code == 'L' || code == 'l') {
      result += file;
      *used_file = true;
    } else if (code == '*') {
      result += parameters ? parameters : "";
    } else if (code >= '2' && code <= '9') {
      size_t index = static_cast<size_t>(code - '2');
      if (index < parameter_list.size()) result += parameter_list[index];
    } else if (code == '%') {
      result += '%';
    } else {
      result += '%';
      result += code;
    }
  }
  return result;
}

// The argument vector of an associated command for `file`; argv[0] names the program.
std::vector<std::string> BuildCommand(const std::string& command, const std::string& file, const char* parameters) {
  std::vector<std::string> parameter_list = SplitArguments(parameters);
  std::vector<std::string> template_argv = SplitCommandLine(command.c_str());
  std::vector<std::string> argv;
  bool used_file = false;
  for (size_t i = 0; i < template_argv.size(); ++i) {
    if (i > 0 && template_argv[i] == "%*") {
      argv.insert(argv.end(), parameter_list.begin(), parameter_list.end());
    } else {
      argv.push_back(Substitute(template_argv[i], file, parameters, parameter_list, &used_file));
    }
  }
  if (!argv.empty() && !used_file) argv.push_back(file);
  return argv;
}

bool IsProgramFile(const std::string& host_path, const std::string& extension) {
  for (const char* program_extension : {".exe", ".com", ".bat", ".pif"}) {
    if (CompareNoCase(extension.c_str(), program_extension) == 0) return true;
  }
  struct stat info;
  return ::stat(host_path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// The host file of `file`; relative files lie below `directory` when one is given.
std::intptr_t ResolveFile(LPCSTR file, LPCSTR directory, std::string* host_path) {
  if (!file || !*file) return SE_ERR_FNF;
  if (!ToHostPath(file, host_path)) return SE_ERR_PNF;
  if ((*host_path)[0] != '/') {
    std::string base;
    if (directory && *directory) {
      if (!ToHostPath(directory, &base)) return SE_ERR_PNF;
      if (base[0] != '/') base = CurrentFolder() + "/" + base;
    } else {
      base = CurrentFolder();
    }
    *host_path = base + "/" + *host_path;
  }
  struct stat info;
  return ::stat(host_path->c_str(), &info) == 0 ? kShellSuccess : SE_ERR_FNF;
}

std::intptr_t ShellCodeFor(LONG error) {
  switch (error) {
    case ERROR_SUCCESS:
      return kShellSuccess;
    case ERROR_FILE_NOT_FOUND:
      return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED:
      return SE_ERR_ACCESSDENIED;
    case ERROR_BAD_EXE_FORMAT:
      return SE_ERR_BAD_FORMAT;
    default:
      return SE_ERR_OOM;
  }
}

class RegistryShell : public Shell {
 public:
  BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) override {
    if (!info) return FALSE;
    info->hProcess = nullptr;
    HANDLE process = nullptr;
    info->hInstApp = Open(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, &process);
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) {
      info->hProcess = process;
    } else if (process) {
      CloseHandle(process);
    }
    return info->hInstApp > 32 ? TRUE : FALSE;
  }

  std::intptr_t ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int) override {
    HANDLE process = nullptr;
    std::intptr_t result = Open(verb, file, parameters, directory, &process);
    if (process) CloseHandle(process);
    return result;
  }

  std::intptr_t FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result) override {
    if (!result) return SE_ERR_OOM;
    result[0] = '\0';
    std::string host_file;
    std::intptr_t found = ResolveFile(file, directory, &host_file);
    if (found <= 32) return found;
    std::string extension = ExtensionOf(file), command, program;
    if (FindAssociation(extension, nullptr, &command)) {
      std::vector<std::string> argv = BuildCommand(command, file, nullptr);
      if (argv.empty() || argv[0].empty()) return SE_ERR_NOASSOC;
      program = argv[0];
    } else if (IsProgramFile(host_file, extension)) {
      program = file;
    } else {
      return SE_ERR_NOASSOC;
    }
    if (program.size() >= static_cast<size_t>(kMaxPath)) return SE_ERR_OOM;
    std::memcpy(result, program.c_str(), program.size() + 1);
    return kShellSuccess;
  }

 private:
  std::intptr_t Open(LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, HANDLE* process) {
    std::string host_file, folder;
    std::intptr_t found = ResolveFile(file, directory, &host_file);
    if (found <= 32) return found;
    if (ResolveWorkingFolder(directory, &folder) != ERROR_SUCCESS) return SE_ERR_PNF;

    std::string extension = ExtensionOf(file), command;
    std::vector<std::string> argv;
    if (FindAssociation(extension, verb, &command)) {
      argv = BuildCommand(command, host_file, parameters);
      if (argv.empty()) return SE_ERR_NOASSOC;
    } else if ((!verb || !*verb || std::strcmp(verb, "open") == 0) && IsProgramFile(host_file, extension)) {
      argv = SplitArguments(parameters);
      argv.insert(argv.begin(), host_file);
    } else {
      return SE_ERR_NOASSOC;
    }

    std::string program;
    LONG error = ResolveProgram(argv[0], &program);
    if (error != ERROR_SUCCESS) return ShellCodeFor(error);
    argv[0] = program;
    PROCESS_INFORMATION information;
    error = StartProgram(program, argv, folder, false, &information);
    if (error != ERROR_SUCCESS) return ShellCodeFor(error);
    CloseHandle(information.hThread);
    *process = information.hProcess;
    return kShellSuccess;
  }
};

RegistryShell registry_shell;
std::atomic<Shell*> installed_shell{nullptr};

}  // namespace

Shell* Shell::Default() {
  Shell* shell = installed_shell.load();
  return shell ? shell : &registry_shell;
}

void Shell::SetDefault(Shell* shell) { installed_shell.store(shell); }

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) { return Shell::Default()->ShellExecuteEx(info); }

std::intptr_t ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show) {
  return Shell::Default()->ShellExecute(owner, verb, file, parameters, directory, show);
}

std::intptr_t FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result) {
  return Shell::Default()->FindExecutable(file, directory, result);
}

}  // namespace platform
