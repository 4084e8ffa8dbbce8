// What delivering a configuration to the program menu would change in the registry, found without
// changing it.
#ifndef TAVOBJ_DELIVERY_START_MENU_PLAN_H_
#define TAVOBJ_DELIVERY_START_MENU_PLAN_H_

#include <functional>
#include <string>

class CConfigurationObj;

namespace delivery {

// Delivers `config` to the program menu (PopulateStartMenu with the default root) into a scratch
// copy of the current user's hive, through a registry service that writes no other hive, and
// tells `observer`, one line each, how the copy then differs from the user's hive:
//   would create key HKEY_CURRENT_USER\...\Programs\Tools
//   would set HKEY_CURRENT_USER\...\Programs\Tools [(default)] REG_SZ "537133056,Tools"
//   would change ... (was REG_DWORD), would remove value ..., would remove key ...
// The user's hive, and every other hive, stay as they were; the copy is removed. Items are made
// through the smart-link component, which the caller has registered. False, with *error, when the
// copy cannot be made or compared.
bool PlanStartMenu(CConfigurationObj* config, const std::function<void(const std::string&)>& observer,
                   std::string* error);

}  // namespace delivery

#endif  // TAVOBJ_DELIVERY_START_MENU_PLAN_H_
