// Test program: applies one policy through the library, as a process that registered no class
// factory of its own, and prints Apply's result on one line.
//   policy_apply PROVIDER ROOT SUBKEY VALUE_NAME TEXT
// PROVIDER is a class id in its registry text, ROOT a root key in hex (80000001), TEXT the value
// (REG_SZ). The policy has ordinal 3 and state 0.
#include <cstdio>
#include <cstdlib>

#include "platform/inproc_server.h"
#include "tavobj/platform/component.h"
#include "tavobj/policy_obj.h"

int main(int argc, char** argv) {
  if (argc != 6) return 64;
  CPolicyObj policy("sample policy", nullptr);
  if (!platform::ParseClassIdText(argv[1], &policy.m_Provider)) return 65;
  policy.m_Key = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 16));
  policy.m_SubKey = argv[3];
  policy.m_ValueName = argv[4];
  policy.SetValue(argv[5]);
  policy.SetOrdinal(3);
  CoInitialize(nullptr);
  std::printf("%d\n", policy.Apply());
  CoUninitialize();
  return 0;
}
