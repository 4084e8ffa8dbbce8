// A configuration whose policies touch the registry in every way the policy journal must undo, and
// the registry they find, shared by the policy tests and the child program that applies them
// (tests/support/programs/policy_journal_child.cc). Header-only, so that the child needs no test
// library.
#ifndef TAVOBJ_TESTS_SUPPORT_SAMPLE_POLICIES_H_
#define TAVOBJ_TESTS_SUPPORT_SAMPLE_POLICIES_H_

#include <memory>
#include <string>

#include "tavobj/configuration_obj.h"
#include "tavobj/platform/registry.h"
#include "tavobj/policy_obj.h"

namespace test {

constexpr char kSampleExistingKey[] = "Software\\Tav Policies\\Existing";
constexpr char kSampleMachineKey[] = "Software\\Tav Policies\\Machine";

// The values the policies find: a number that a text replaces, a value of the same key that no
// policy names, and a machine value of another type.
inline void SeedSampleRegistry() {
  HKEY key = nullptr;
  const DWORD seven = 7;
  RegCreateKeyEx(HKEY_CURRENT_USER, kSampleExistingKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueEx(key, "Mode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4);
  RegSetValueEx(key, "Keep", 0, REG_SZ, reinterpret_cast<const BYTE*>("mine"), 5);
  RegCloseKey(key);
  RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSampleMachineKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueEx(key, "Blob", 0, REG_SZ, reinterpret_cast<const BYTE*>("old"), 4);
  RegCloseKey(key);
}

inline CPolicyObj* AddSamplePolicy(CConfigurationObj* config, DWORD root, const char* sub_key, const char* name) {
  auto* policy = new CPolicyObj(("policy " + std::to_string(config->GetPolicies()->GetCount() + 1)).c_str(), nullptr);
  policy->m_Key = root;
  policy->m_SubKey = sub_key;
  policy->m_ValueName = name;
  config->AddPolicy(policy);
  return policy;
}

// Six policies: a text over a number, a new default value in an existing key, a list under keys
// that do not exist yet, a number in one of those new keys, binary bytes over a machine text, and
// the first value again as a number (so the journal holds it twice).
inline std::unique_ptr<CConfigurationObj> SamplePolicyConfiguration() {
  auto config = std::make_unique<CConfigurationObj>();
  config->SetName("policies");
  config->SetZelOid(GUID{0x1c0ffee5, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}});
  const DWORD user = RegKeyToValue(HKEY_CURRENT_USER), machine = RegKeyToValue(HKEY_LOCAL_MACHINE);
  AddSamplePolicy(config.get(), user, kSampleExistingKey, "Mode")->SetValue("on");
  AddSamplePolicy(config.get(), user, kSampleExistingKey, "")->SetValue("default text");
  CStringList list;
  list.AddTail("a");
  list.AddTail("bc");
  AddSamplePolicy(config.get(), user, "Software\\Tav Policies\\New\\Deeper", "List")->SetValue(list);
  AddSamplePolicy(config.get(), user, "Software\\Tav Policies\\New", "Count")->SetValue(DWORD{42});
  CPolicyObj* blob = AddSamplePolicy(config.get(), machine, kSampleMachineKey, "Blob");
  blob->m_ValueType = REG_BINARY;
  const BYTE bytes[] = {0, 1, 2, 0xFF};
  blob->SetValue(bytes, sizeof bytes);
  AddSamplePolicy(config.get(), user, kSampleExistingKey, "Mode")->SetValue(DWORD{9});
  return config;
}

}  // namespace test

#endif  // TAVOBJ_TESTS_SUPPORT_SAMPLE_POLICIES_H_
