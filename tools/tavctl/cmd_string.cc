// tavctl string ID: prints a text of the library's string table.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "tavobj/string_ext.h"

namespace {

int RunString(const std::vector<const char*>& args) {
  if (args.size() != 1) return tavctl::UsageError("string", "string takes one id");
  char* end = nullptr;
  // Decimal only. The id must fill the whole word and fit in 32 bits, so "9000" passes while
  // "0x10" stops at the x and is refused.
  unsigned long id = std::strtoul(args[0], &end, 10);
  if (!*args[0] || *end || id > 0xFFFFFFFFul) {
    return tavctl::UsageError("string", std::string("'") + args[0] + "' is not a string id");
  }
  CStringExt text;
  // An id with no text in the table is a failure (exit 1), not a usage error.
  if (!text.LoadString(static_cast<UINT>(id))) {
    return tavctl::Failure("string", "no string " + std::to_string(id));
  }
  std::printf("%s\n", text.c_str());
  return 0;
}

}  // namespace

TAVCTL_COMMAND("string", "print a text of the library's string table", "ID", "tavctl string 9000", RunString);
