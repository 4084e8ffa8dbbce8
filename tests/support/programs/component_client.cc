// Test program: creates a shell link through the component runtime, as a process that registered
// no class factory of its own, and prints the result code ("0x80040154") on one line.
#include <cstdio>

#include "tavobj/platform/component.h"
#include "tavobj/platform/shell_link.h"

int main() {
  CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  HRESULT result =
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, reinterpret_cast<void**>(&link));
  if (link) link->Release();
  std::printf("0x%08X\n", static_cast<unsigned>(result));
  CoUninitialize();
  return 0;
}
