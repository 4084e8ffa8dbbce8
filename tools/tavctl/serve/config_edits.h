// The changes the web console makes to a restored configuration, each read from the JSON body of
// a request. They change the tree in memory only; the caller checks the revision and saves the
// configuration whole under the store's write lock (console_api.h).
//
//   rename         {node, name}                     a group, an item or the configuration
//   add-group      {parent, name}                   at the end of the parent's children
//   add-item       {parent, commandLine, name?}     made through the application pool (which
//                                                   stores the program's application when new)
//   remove         {node, recursive?}               a group that holds nodes only with recursive
//   move           {node, position}                 place among its siblings in ordinal order
//   edit-policy    {policy, key?, subKey?, valueName?, type?, value?}
//   add-recipient  {node, name, type, server?, site?}
// `node` and `parent` are Ids of nodes of the configuration (its own Id names the configuration).
#ifndef TAVCTL_SERVE_CONFIG_EDITS_H_
#define TAVCTL_SERVE_CONFIG_EDITS_H_

#include <nlohmann/json.hpp>
#include <string>

#include "tavobj/configuration_obj.h"
#include "tavobj/tav_database.h"

namespace tavctl::serve {

struct EditOutcome {
  int status = 200;       // an HTTP status: 200 done, 400 a bad request, 404 a node not found
  std::string text;       // what was done, or why not
  CBrowsableObj* made = nullptr;  // the node or recipient the edit added (its Id is known once saved)
};

// Whether `action` names one of the edits above.
bool IsConfigEdit(const std::string& action);

// Makes the change `action` asks for to `config` (restored from `database`, under its write lock).
// A request that lacks what the edit needs or names no node of the configuration changes nothing
// (400 or 404).
EditOutcome ApplyConfigEdit(const std::string& action, CTavDatabase* database, CConfigurationObj* config,
                            const nlohmann::json& request);

}  // namespace tavctl::serve

#endif  // TAVCTL_SERVE_CONFIG_EDITS_H_
