// tavctl string ID: prints a text of the library's string table.
#include <cstdio>
#include <cstdlib>

#include "command.h"
#include "tavobj/string_ext.h"

namespace {

int RunString(const std::vector<const char*>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: tavctl string ID\n");
    return 2;
  }
  char* end = nullptr;
  unsigned long id = std::strtoul(args[0], &end, 10);
  if (!*args[0] || *end || id > 0xFFFFFFFFul) {
    std::fprintf(stderr, "tavctl: '%s' is not a string id\n", args[0]);
    return 2;
  }
  CStringExt text;
  if (!text.LoadString(static_cast<UINT>(id))) {
    std::fprintf(stderr, "tavctl: no string %lu\n", id);
    return 1;
  }
  std::printf("%s\n", text.c_str());
  return 0;
}

}  // namespace

TAVCTL_COMMAND("string", "ID            print string ID of the library's string table", RunString);
