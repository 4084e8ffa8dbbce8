// Test program: creates a shell link (or, with the argument "smartlink", a smart link) through
// the component runtime, as a process that registered no class factory of its own, and prints the
// result code ("0x80040154") on one line.
#include <cstdio>
#include <cstring>

#include "tavobj/platform/component.h"
#include "tavobj/platform/shell_link.h"
#include "tavobj/platform/smart_link.h"

int main(int argc, char** argv) {
  const bool smart_link = argc > 1 && std::strcmp(argv[1], "smartlink") == 0;
  CoInitialize(nullptr);
  IUnknown* object = nullptr;
  HRESULT result = CoCreateInstance(smart_link ? CLSID_SmartLink : CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                    smart_link ? IID_ISmartLink : IID_IShellLinkA, reinterpret_cast<void**>(&object));
  if (object) object->Release();
  std::printf("0x%08X\n", static_cast<unsigned>(result));
  CoUninitialize();
  return 0;
}
