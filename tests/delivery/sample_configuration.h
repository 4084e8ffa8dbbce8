// The sample configuration of the report and archive tests: two levels of groups, items with
// several targets, a policy of each value kind, recipients at every level, and every field set to
// a value of its own. The items' icons lie on a server share: a loaded item brings its paths into
// local form, and a share path is already in that form, so loading looks nothing up on the machine.
#ifndef TAVOBJ_TESTS_DELIVERY_SAMPLE_CONFIGURATION_H_
#define TAVOBJ_TESTS_DELIVERY_SAMPLE_CONFIGURATION_H_

#include <memory>

#include "tavobj/configuration_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/network_obj.h"
#include "tavobj/platform/registry.h"
#include "tavobj/policy_obj.h"
#include "tavobj/target_obj.h"

namespace test {

// Sets the fields every node kind shares. Only the Id, description and icon path vary per node;
// the rest are fixed values.
inline void SetNodeFields(CNodeObj* node, DWORD id, const char* description, const char* icon_path) {
  node->SetId(id);
  node->m_Description = description;
  node->m_ShowMode = 3;
  node->m_NetworkMask = 0x8001;  // printed unsigned: 32769
  node->m_IconPath = icon_path;
  node->m_IconIndex = 2;
  node->m_HotKey = 0x0641;
  node->m_HelpText = "Ask the help desk";
}

// Adds a target with its own Id, command line, platform and machine word. The version and byte
// count are the same for every target.
inline void AddTarget(CItemObj* item, DWORD id, const char* command_line, DWORD platform, DWORD machine) {
  auto* target = new CTargetObj(command_line, nullptr);
  target->SetId(id);
  target->m_Platform = platform;
  target->m_Machine = machine;
  target->m_Version = "4.0.1";
  target->m_ByteCount = 123456;
  item->AddTarget(target);
}

// Adds a recipient with its own Id, name and type. Its address, server, site, net type and flags
// are the same for every recipient.
inline void AddRecipient(CBrowsableObj* owner, DWORD id, const char* name, WORD type) {
  auto* recipient = new CNetworkObj(name, nullptr);
  recipient->SetId(id);
  recipient->m_Type = type;
  // Address byte i is 0xF0 + 3·i: 0xF0, 0xF3, 0xF6 and so on. Each byte differs, so a printed
  // address shows its byte order.
  for (int i = 0; i < CNetworkObj::kAddressSize; ++i) recipient->m_Address[i] = static_cast<BYTE>(0xF0 + i * 3);
  recipient->m_Server = "HQ-DC1";
  recipient->m_Site = "Headquarters";
  recipient->m_NetType = 4;
  recipient->m_Flags = 0x80000001;  // printed signed: -2147483647
  owner->AddRecipient(recipient);
}

// Adds a policy under the fixed sub key "Software\\Sales\\Desk", with the policy's name as its
// value name and state 1. It returns the policy so the caller can set its value.
inline CPolicyObj* AddPolicy(CConfigurationObj* config, DWORD id, const char* name, DWORD root_key, DWORD type) {
  auto* policy = new CPolicyObj(name, nullptr);
  policy->SetId(id);
  policy->m_Provider = {0x1A2B3C4D, 0x5E6F, 0x7081, {0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8, 0x09}};
  policy->m_Key = root_key;
  policy->m_SubKey = "Software\\Sales\\Desk";
  policy->m_ValueName = name;
  policy->m_ValueType = type;
  policy->m_State = 1;
  config->AddPolicy(policy);
  return policy;
}

// Ids never repeat: 10–14 for the nodes, 20–25 for policies, 30–34 for targets and 40–43 for
// recipients. The tree is Sales → Office → (Editor, Reports → Viewer).
inline std::unique_ptr<CConfigurationObj> SampleConfiguration() {
  auto config = std::make_unique<CConfigurationObj>();
  config->SetName("Sales");
  config->SetZelOid({0x5A1E5000, 0x0102, 0x0304, {5, 6, 7, 8, 9, 10, 11, 12}});
  SetNodeFields(config.get(), 10, "The sales desk", "/usr/share/sales/desk.ico");
  config->SetActive(1);
  config->SetRoaming(0);
  config->SetLocal(1);
  config->m_Left = -5;
  config->m_Top = 10;
  config->m_Right = 640;
  config->m_Bottom = 480;
  config->m_ZOrder = 1;
  config->m_PlatformMask = 0x18;

  // Each policy uses a different root key word and one value kind: string, DWORD, multi-string,
  // and two binaries of different lengths.
  AddPolicy(config.get(), 20, "Wallpaper", 0x80000001, REG_SZ)->SetValue("plain.bmp");
  AddPolicy(config.get(), 21, "Timeout", 0x80000002, REG_DWORD)->SetValue(DWORD{600});
  CStringList shares;
  shares.AddTail("apps");
  shares.AddTail("data");
  AddPolicy(config.get(), 22, "Shares", 0x80000004, REG_MULTI_SZ)->SetValue(shares);
  BYTE colours[45];
  // The 45 bytes run 0, 5, 10 … 220. The largest, 44·5, still fits in a byte.
  for (int i = 0; i < 45; ++i) colours[i] = static_cast<BYTE>(i * 5);
  AddPolicy(config.get(), 23, "Colours", 0x80000005, REG_BINARY)->SetValue(colours, sizeof colours);
  BYTE forty[40];
  // The 40 bytes count down from 0xFF to 0xD8.
  for (int i = 0; i < 40; ++i) forty[i] = static_cast<BYTE>(0xFF - i);
  AddPolicy(config.get(), 24, "Forty", 0x80000000, REG_BINARY)->SetValue(forty, sizeof forty);
  AddPolicy(config.get(), 25, "Nothing", 0x12345678, 5)->m_State = 0;  // no value; unknown key and type

  auto* office = new CGroupObj("Office", nullptr);
  SetNodeFields(office, 11, "Office programs", "/usr/share/sales/office.ico");
  office->m_Left = 1;
  office->m_Top = 2;
  office->m_Right = 3;
  office->m_Bottom = 4;
  office->m_ZOrder = 5;
  office->m_PlatformMask = 0xFFFFFFFF;  // printed signed: -1
  config->AddNode(office);

  auto* editor = new CItemObj("Editor", nullptr);
  SetNodeFields(editor, 12, "Text editor", "\\\\HQ\\APPS\\editor.ico");
  editor->m_AppId = 7;
  editor->m_Arguments = "/n %1";
  editor->m_PromptForArgs = 1;
  editor->m_Meter = 0;
  editor->m_StartupFolder = "/srv/sales";
  editor->m_LoadLeveling = 1;
  editor->m_LastRunTarget = 1;
  office->AddNode(editor);
  AddTarget(editor, 30, "/opt/editor/edit32", 16, 2);
  AddTarget(editor, 31, "/opt/editor/edit16", 4, 1);
  AddTarget(editor, 32, "/opt/editor/edit-any", 32, 4);  // no platform or machine word: UNKNOWN
  AddRecipient(editor, 40, "jsmith", 1);

  auto* reports = new CGroupObj("Reports", nullptr);
  SetNodeFields(reports, 13, "Monthly reports", "");
  office->AddNode(reports);
  AddRecipient(reports, 41, "auditors", 7);  // type word "Unknown"

  auto* viewer = new CItemObj("Viewer", nullptr);
  SetNodeFields(viewer, 14, "Report viewer", "\\\\HQ\\APPS\\viewer.ico");
  viewer->m_AppId = 8;
  viewer->m_Meter = 1;
  reports->AddNode(viewer);
  AddTarget(viewer, 33, "/opt/viewer/view.com", 1, 256);
  AddTarget(viewer, 34, "/opt/viewer/view2", 64, 32);

  // These two recipients sit on the configuration itself. With Editor's and Reports', that gives a
  // recipient at item, group and configuration level.
  AddRecipient(config.get(), 42, "sales-team", 2);
  AddRecipient(config.get(), 43, "ws-17", 4);
  return config;
}

}  // namespace test

#endif  // TAVOBJ_TESTS_DELIVERY_SAMPLE_CONFIGURATION_H_
