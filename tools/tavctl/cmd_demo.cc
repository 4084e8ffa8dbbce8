// tavctl demo: a tour of what the library can do so far.
#include <cstdio>

#include "command.h"
#include "path_report.h"
#include "tavobj/path_spec.h"
#include "tavobj/string_ext.h"

namespace {

int RunDemo(const std::vector<const char*>&) {
  std::printf("== Default store\n");
  std::printf("string 9000      %s\n", CStringExt(9000, nullptr).c_str());
  std::printf("beside program   %s\n\n", CPathSpec(9000u).c_str());

  std::printf("== Paths\n");
  for (const char* sample : {"D:\\dir\\file.txt", "\\\\srv\\share\\a\\b.exe", "dir\\x.y.z", "/usr/bin/env"}) {
    tavctl::PrintPathReport(sample);
  }

  std::printf("\n== Name hashes (stored keys, case-insensitive)\n");
  for (const char* name : {"abc", "ABC", "Accessories", "NOTEPAD.EXE", "notepad.exe"}) {
    std::printf("%-12s %lu\n", name, static_cast<unsigned long>(CStringExt(name).Hash()));
  }

  std::printf("\n== Tokens\n");
  CStringTokens tokens;
  tokens.Parse(",a,,b,", ',');
  std::printf("\",a,,b,\" split at ',' gives %d tokens, merged with '-': %s\n", tokens.GetCount(),
              tokens.Merge('-').c_str());
  return 0;
}

}  // namespace

TAVCTL_COMMAND("demo", "              show what the library can do", RunDemo);
