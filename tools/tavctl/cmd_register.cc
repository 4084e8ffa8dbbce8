// tavctl register: names the components library as the in-process server of its classes in the
// registry, so that every program using the library can create them.
#include <cstdio>

#include "command.h"
#include "components/server.h"

namespace {

int RunRegister(const std::vector<const char*>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "usage: tavctl register\n");
    return 2;
  }
  HRESULT result = DllRegisterServer();
  if (FAILED(result)) {
    std::fprintf(stderr, "tavctl: cannot register the components (0x%08X)\n", static_cast<unsigned>(result));
    return 1;
  }
  std::printf("components registered\n");
  return 0;
}

}  // namespace

TAVCTL_COMMAND("register", "              register the components library (shell links, smart links, sample enforcer) in the registry", RunRegister);
