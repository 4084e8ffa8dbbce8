// Naming configurations, groups and items on tavctl's command line: one resolver for every command.
//
// A configuration is named by its Id or by its name. A group or an item is named by a path that
// starts at its configuration: "Sales/Office/Editor" is the item (or group) Editor in the group
// Office of the configuration Sales. Each step after the first is the name of a node directly
// below the one before, or the Id of a node anywhere below it ("Sales/42"). A group or an item may
// also be named by its Id alone ("42"), which is store-wide. Names compare without regard to case.
//
// Errors name what was wrong: a name or Id that matches nothing ("no group or item 'Desk' in
// Sales/Office"), one that matches more than one thing ("'7' is ambiguous: ..."), a node of the
// wrong kind. A name holding "/" is reached through its Id.
#ifndef TAVCTL_NAMES_H_
#define TAVCTL_NAMES_H_

#include <memory>
#include <string>

#include "tavobj/configuration_obj.h"
#include "tavobj/node_obj.h"
#include "tavobj/tav_database.h"

namespace tavctl {

// What a command accepts as the thing a path names (bits may be combined).
enum Kinds : unsigned {
  kConfigurationKind = 1,
  kGroupKind = 2,
  kItemKind = 4,
  kNodeKinds = kGroupKind | kItemKind,
  kContainerKinds = kConfigurationKind | kGroupKind,  // where nodes can be added
};

// The Id of the configuration that `which` names (an Id, or a name in any letter case). On failure
// kUnassignedId and *error says why: the store could not be read, nothing has that Id or name, or
// a number that is the Id of one configuration and the name of another.
DWORD FindConfigurationId(CTavDatabase* database, const std::string& which, std::string* error);

// A resolved path: the restored configuration that holds the thing named, and the thing itself
// (the configuration, a group or an item; owned by `config`).
struct Resolved {
  std::unique_ptr<CConfigurationObj> config;
  CNodeObj* node = nullptr;

  bool IsConfiguration() const { return node == config.get(); }
};

// Resolves `path` to a thing of one of `kinds`; false (and *error) when it names nothing, more
// than one thing, or a thing of another kind, or the store cannot be read.
bool ResolvePath(CTavDatabase* database, const std::string& path, unsigned kinds, Resolved* resolved,
                 std::string* error);

// The thing that `path` names within the restored `config` (as ResolvePath, but its first step
// must name this configuration, or it is one Id of a node of it); null and *error when not.
CNodeObj* ResolveWithin(CConfigurationObj* config, const std::string& path, unsigned kinds, std::string* error);

// The path of names that leads to `node` from its configuration ("Sales/Office/Editor").
std::string PathOf(const CBrowsableObj* node);

// "configuration", "group" or "item".
const char* KindWord(const CBrowsableObj* node);

// The one object of `list` (of class T) whose Id is `which`, or whose name as `name_of` gives it
// equals `which` without regard to case. Null and *why when none or more than one does; `what`
// ("policy") and `where` (its holder's path) are for the message.
template <class T, class NameOf>
T* PickOne(CObList* list, const std::string& which, NameOf name_of, const char* what, const std::string& where,
           std::string* why) {
  T* found = nullptr;
  int count = 0;
  for (POSITION position = list->GetHeadPosition(); position;) {
    auto* object = static_cast<T*>(list->GetNext(position));
    if (std::to_string(object->GetId()) == which || name_of(object).CompareNoCase(which.c_str()) == 0) {
      found = object;
      ++count;
    }
  }
  if (count == 1) return found;
  *why = count == 0 ? std::string("no ") + what + " '" + which + "' in " + where
                    : std::string("more than one ") + what + " '" + which + "' in " + where + "; name it by its Id";
  return nullptr;
}

}  // namespace tavctl

#endif  // TAVCTL_NAMES_H_
