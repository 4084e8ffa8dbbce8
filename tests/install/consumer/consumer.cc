// Uses a few exported classes through the installed headers; exits 0 when they answer as expected.
#include <cstdio>
#include <cstring>

#include <tavobj/tavobj.h>

int main() {
  CStringExt name("abc");
  CPathSpec path("D:\\dir\\file.txt");
  CStringExt store(9000, nullptr);
  bool ok = name.Hash() == 17763 && std::strcmp(path.GetExtension(), ".txt") == 0 &&
            std::strcmp(store, "DESKTOPS.TAV") == 0;
  std::printf("%s\n", ok ? "consumer: ok" : "consumer: unexpected answers");
  return ok ? 0 : 1;
}
