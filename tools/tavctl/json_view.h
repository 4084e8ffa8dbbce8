// The JSON form of the model's objects, as tavctl's listings print them (--json: one object per
// line) and as the web console serves them. One function per kind of object; each returns a JSON
// object with a "kind" member and the fields below, and reads the object it is given without
// changing it. Texts are the library's 8-bit texts (UTF-8 on this host); PrintJsonLine writes a
// byte that is not valid UTF-8 as U+FFFD, so every line is valid JSON.
//
//   configuration  id, guid ("{...}"), name, revision, date ("YYYY-MM-DD hh:mm:ss", or null for
//                  one never stored), active, roaming, local (booleans)
//   group          id, name, path ("Sales/Office"), parent (the Id of the group or configuration
//                  above it), ordinal, description, helpText, defaultGroup (Startup, Wrapup and
//                  Desktop are), iconPath, iconIndex
//   item           the members of a group but defaultGroup, and arguments, startIn, showMode,
//                  hotKey, promptForArgs, metered, loadLeveling, appId, targets (target objects)
//   target         id, ordinal, commandLine, platform, machine, version, bytes
//   policy         id, name, config (its configuration's Id), key ("HKEY_CURRENT_USER"), subKey,
//                  valueName, type ("REG_SZ"), size (bytes), value (text for REG_SZ and
//                  REG_EXPAND_SZ, number for REG_DWORD, array of texts for REG_MULTI_SZ, else the
//                  bytes in hexadecimal "0a 1b")
//   recipient      id, name, type ("user", "group", "organisation", "workstation", "server" or
//                  "unknown"), server, site, owner (the Id of its group or item), path (its path)
//   application    (an application of the pool) id, name, description, arguments, startIn,
//                  promptForArgs, metered, loadLeveling, targets (target objects)
//   event          time, pid, type ("alert" or the number), code, text
#ifndef TAVCTL_JSON_VIEW_H_
#define TAVCTL_JSON_VIEW_H_

#include <nlohmann/json.hpp>

#include "platform/event_service.h"
#include "tavobj/application_obj.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/network_obj.h"
#include "tavobj/node_obj.h"
#include "tavobj/policy_obj.h"
#include "tavobj/target_obj.h"

namespace tavctl {

// The configuration's Desktops fields; its tree is not included.
nlohmann::json ConfigurationJson(const CConfigurationObj& config);
// A group or an item (by its class), with the path of names from its configuration.
nlohmann::json NodeJson(CNodeObj& node);
nlohmann::json TargetJson(const CTargetObj& target);
nlohmann::json PolicyJson(const CPolicyObj& policy);
// A recipient of a group or item (its parent).
nlohmann::json RecipientJson(const CNetworkObj& recipient);
nlohmann::json ApplicationJson(CApplicationObj& application);
nlohmann::json EventJson(const platform::EventLogEntry& entry);

// Writes `object` on one line of standard output.
void PrintJsonLine(const nlohmann::json& object);

}  // namespace tavctl

#endif  // TAVCTL_JSON_VIEW_H_
