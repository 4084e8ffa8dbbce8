// tavctl execute: starts a program or opens a document as an item launch does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "command.h"
#include "tavobj/host_signal.h"
#include "tavobj/path.h"
#include "tavobj/platform/process.h"

namespace {

int Usage() { return tavctl::UsageError("execute", "execute takes a path and at most one text of arguments"); }

int RunExecute(const std::vector<const char*>& args) {
  int meter = 0, show = SW_SHOWNORMAL;
  const char* folder = nullptr;
  size_t i = 0;
  // Options are taken only before the path: the loop stops at the first word that does not begin
  // with "--". --dir and --show fail with the usage message when no value follows them.
  for (; i < args.size() && std::strncmp(args[i], "--", 2) == 0; ++i) {
    if (std::strcmp(args[i], "--meter") == 0) {
      meter = 1;
    } else if (std::strcmp(args[i], "--dir") == 0 && i + 1 < args.size()) {
      folder = args[++i];
    } else if (std::strcmp(args[i], "--show") == 0 && i + 1 < args.size()) {
      // atoi gives 0 for text that is not a number.
      show = std::atoi(args[++i]);
    } else {
      return Usage();
    }
  }
  // A path is required, followed by at most one text that holds all the arguments.
  if (i == args.size() || args.size() - i > 2) return Usage();
  CPathSpec path(args[i]);
  const char* arguments = i + 1 < args.size() ? args[i + 1] : "";
  if (path.Execute(arguments, folder, show, meter)) {
    std::printf("started %s\n", path.c_str());
    return 0;
  }
  std::printf("could not start %s\n", path.c_str());
  // A failed start is also reported as an alert, so it shows up later in tavctl events.
  SendZelAlert(kAlertLaunchFailed, path);
  return 1;
}

}  // namespace

TAVCTL_COMMAND("execute", "start a program as an item launch does; a failure becomes an event",
               "[--meter] [--dir FOLDER] [--show N] PATH [ARGUMENTS]",
               "tavctl execute /usr/bin/env\ntavctl execute --dir 'D:\\WORK' 'X:\\Tools\\Edit.exe' '/new \"a b\"'",
               RunExecute);
