// The login agent: what a login script runs for a user. It finds the configurations that apply to
// the user, and for each one restores it, delivers it to the program menu in the registry and to
// the freedesktop menu, and applies its policies with their journal.
//
// Which configurations apply: those whose own recipients name the user. A user recipient names
// the user by the account name, a group recipient by the name of a group the user is in, a
// workstation recipient by this host's name (any letter case, as host names are); organisations
// and servers name no one here. Account and group names are compared as the host compares them,
// exactly. Inside a configuration, a group or item that has recipients is delivered only when one
// of them names the user, and is otherwise taken out with everything in it; one without
// recipients goes with its parent.
//
// What no longer applies is taken back: the agent records, per user, which configurations it
// delivered to the freedesktop menu and whose policies it applied (the platform's "login-agent"
// folder), and a later run removes that menu delivery (by its manifest) and reverts those policies
// (by their journal) once the configuration no longer applies, is gone from the store or was made
// again. Nothing is taken back in a run that could not read every configuration that applies. The
// program menu keys in the registry have no record of their own and stay.
//
// The agent works as the process is: the caller makes the process the user first (and points
// HOME and the XDG folders at the user's), so that the registry hive, the menu folders and the
// journals it writes are the user's own, written with the user's rights.
#ifndef TAVOBJ_DELIVERY_LOGIN_AGENT_H_
#define TAVOBJ_DELIVERY_LOGIN_AGENT_H_

#include <functional>
#include <string>
#include <vector>

#include "tavobj/platform/types.h"

class CConfigurationObj;
class CNetworkObj;
class CTavDatabase;

namespace delivery {

// Who the agent works for.
struct AgentUser {
  std::string name;
  std::vector<std::string> groups;
  std::string host;  // this workstation's name
};

// True when `recipient` names `user` (see above).
bool RecipientNamesUser(const CNetworkObj& recipient, const AgentUser& user);

// The Ids of the stored configurations that apply to `user`, in Id order, read under the store's
// read lock. False, with *error, when the store cannot be read.
bool FindConfigurationsFor(CTavDatabase* database, const AgentUser& user, std::vector<DWORD>* ids,
                           std::string* error);

// Takes out of `config` (and deletes) every group and item whose recipients do not name `user`.
void KeepNodesFor(CConfigurationObj* config, const AgentUser& user);

// One step of the agent, told when it is done.
struct AgentStep {
  std::string config;  // the configuration's name; empty for a step about the whole run
  std::string step;    // "find", "restore", "registry", "menu", "policies", "withdraw menu",
                       // "withdraw policies", "record"
  bool ok = true;
  std::string text;  // what was done, or why it failed
};

struct AgentObserver {
  std::function<void(const AgentStep&)> step;
  // Each change a step makes or, in a dry run, would make: one line.
  std::function<void(const std::string&)> change;
};

// Runs the agent for `user` over the store, then takes back what no longer applies. With
// `dry_run`, every step only tells what it would change, and nothing is written. Items are made
// through the smart-link component, which the caller has registered and initialised. True when
// every step succeeded (no configuration applying is a success: there is nothing to do).
bool RunLoginAgent(CTavDatabase* database, const AgentUser& user, bool dry_run, const AgentObserver& observer);

}  // namespace delivery

#endif  // TAVOBJ_DELIVERY_LOGIN_AGENT_H_
