// tavctl register: names the components library as the in-process server of its classes in the
// registry, so that every program using the library can create them.
#include <cstdio>
#include <string>

#include "command.h"
#include "components/server.h"

namespace {

int RunRegister(const std::vector<const char*>& args) {
  if (!args.empty()) return tavctl::UsageError("register", "register takes no arguments");
  HRESULT result = DllRegisterServer();
  if (FAILED(result)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
    return tavctl::Failure("register", std::string("cannot register the components (") + code + ")");
  }
  std::printf("components registered\n");
  return 0;
}

}  // namespace

TAVCTL_COMMAND("register",
               "register the components library (shell links, smart links, sample enforcer) in the registry", "",
               "tavctl register", RunRegister);
