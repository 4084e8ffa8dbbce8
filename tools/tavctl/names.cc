/*
 * Turns command-line text into configurations, groups and items of the store. ResolvePath splits a
 * path into steps and finds the configuration for the first step with FindConfigurationId, which
 * scans the Desktops rows. It then restores that configuration whole and walks the remaining steps
 * over its in-memory tree with FollowSteps and Matches. A lone number may instead name a node
 * anywhere in the store through its Nodes row. ResolveWithin does the same walk inside a
 * configuration that is already restored.
 */
#include "names.h"

#include <vector>

#include "config_store.h"
#include "model/rows.h"
#include "tavobj/group_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/zel_lock.h"

namespace tavctl {

namespace {

// The index passed to model::SeekById to find a Nodes row by its Id.
constexpr int kNodesByIdIndex = 11;

// A whole decimal number that can be an Id.
bool ParseId(const std::string& text, DWORD* id) {
  // Allowing at most ten digits keeps the value within unsigned long long, so stoull cannot throw.
  // Values at or above kUnassignedId are refused, so that sentinel never comes out as an Id.
  // Example: "42" gives 42, while "4x" and "" give false.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long value = std::stoull(text);
  if (value >= kUnassignedId) return false;
  *id = static_cast<DWORD>(value);
  return true;
}

// The steps of a path; a "/" at its end is passed over. False for an empty path or step.
bool SplitPath(const std::string& path, std::vector<std::string>* steps) {
  std::string text = path;
  // Only one trailing slash is dropped, and a lone "/" is kept, so it yields an empty first step
  // and fails. Example: "Sales/Office/" gives [Sales, Office], while "Sales//Office" fails on its
  // empty middle step.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  size_t begin = 0;
  while (true) {
    const size_t end = text.find('/', begin);
    steps->push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (steps->back().empty()) return false;
    if (end == std::string::npos) return true;
    begin = end + 1;
  }
}

// The Id of the configuration that holds the node with Id `id` (its Nodes row's ConfigId), or
// kUnassignedId when the store has no such node.
DWORD ConfigurationOfNode(CTavDatabase* database, DWORD id) {
  // Takes the store's read lock just for this one seek. A failure of the lock, the table or the
  // seek is reported the same way as a missing node.
  CZelReadLock lock(database);
  if (!lock.IsLocked()) return kUnassignedId;
  model::SharedRecordset nodes(database, CNodeObj::s_szNodes);
  if (!nodes || !model::SeekById(nodes.get(), kNodesByIdIndex, CBrowsableObj::s_szID, id)) return kUnassignedId;
  return model::FieldDWord(nodes.get(), CNodeObj::s_szConfigID);
}

// "group 12 (Sales/Office)"
std::string Describe(const CBrowsableObj* node) {
  return std::string(KindWord(node)) + " " + std::to_string(node->GetId()) + " (" + PathOf(node) + ")";
}

std::string KindsWanted(unsigned kinds) {
  std::vector<const char*> words;
  if (kinds & kConfigurationKind) words.push_back("a configuration");
  if (kinds & kGroupKind) words.push_back("a group");
  if (kinds & kItemKind) words.push_back("an item");
  std::string text;
  for (size_t n = 0; n < words.size(); ++n) {
    // Joins the words with commas and puts "or" before the last one: all three bits give "a
    // configuration, a group or an item".
    text += n == 0 ? "" : n + 1 == words.size() ? " or " : ", ";
    text += words[n];
  }
  return text;
}

unsigned KindOf(const CBrowsableObj* node) {
  if (node->IsKindOf(RUNTIME_CLASS(CConfigurationObj))) return kConfigurationKind;
  return node->IsKindOf(RUNTIME_CLASS(CGroupObj)) ? kGroupKind : kItemKind;
}

// The nodes that one step below `parent` names: children with that name, and the node below it
// with that Id.
std::vector<CNodeObj*> Matches(CBrowsableObj* parent, const std::string& step) {
  std::vector<CNodeObj*> found;
  if (CObList* children = parent->GetNodes()) {
    for (POSITION position = children->GetHeadPosition(); position;) {
      auto* child = static_cast<CNodeObj*>(children->GetNext(position));
      if (child->GetName().CompareNoCase(step.c_str()) == 0) found.push_back(child);
    }
  }
  DWORD id = 0;
  // A numeric step also matches by Id anywhere below parent through Find, leaving out parent
  // itself and any node already matched by name. So a node named "42" and a different node with Id
  // 42 together make the step ambiguous.
  if (ParseId(step, &id)) {
    auto* by_id = static_cast<CNodeObj*>(parent->Find(id, RUNTIME_CLASS(CNodeObj)));
    if (by_id && by_id != parent && std::find(found.begin(), found.end(), by_id) == found.end()) found.push_back(by_id);
  }
  return found;
}

// Follows steps[1..] down from the configuration `top`; null (and *error) when a step names no
// node or more than one.
CNodeObj* FollowSteps(CNodeObj* top, const std::vector<std::string>& steps, std::string* error) {
  CNodeObj* current = top;
  for (size_t n = 1; n < steps.size(); ++n) {
    std::vector<CNodeObj*> found = Matches(current, steps[n]);
    if (found.empty()) {
      *error = "no group or item '" + steps[n] + "' in " + PathOf(current);
      return nullptr;
    }
    if (found.size() > 1) {
      *error = "'" + steps[n] + "' is ambiguous in " + PathOf(current) + ": ";
      for (size_t m = 0; m < found.size(); ++m) *error += (m ? ", " : "") + Describe(found[m]);
      *error += "; name one by its Id";
      return nullptr;
    }
    current = found[0];
  }
  return current;
}

bool IsOfKind(const CNodeObj* node, unsigned kinds, std::string* error) {
  if (KindOf(node) & kinds) return true;
  *error = PathOf(node) + " is " + (KindOf(node) == kItemKind ? "an " : "a ") + KindWord(node) + "; " +
           KindsWanted(kinds) + " is wanted here";
  return false;
}

}  // namespace

const char* KindWord(const CBrowsableObj* node) {
  switch (KindOf(node)) {
    case kConfigurationKind:
      return "configuration";
    case kGroupKind:
      return "group";
    default:
      return "item";
  }
}

std::string PathOf(const CBrowsableObj* node) {
  std::string path = node->GetName().str();
  for (const CBrowsableObj* up = node->GetParent(); up; up = up->GetParent()) path = up->GetName().str() + "/" + path;
  return path;
}

DWORD FindConfigurationId(CTavDatabase* database, const std::string& which, std::string* error) {
  DWORD number = 0;
  const bool numeric = ParseId(which, &number);
  // Both kinds of match are collected in one pass, because a number can be one configuration's Id
  // and another's name. One configuration matching both ways is accepted.
  DWORD by_id = kUnassignedId, by_name = kUnassignedId;
  std::string id_name;
  if (!ForEachConfiguration(
          database,
          [&](CConfigurationObj& config) {
            if (numeric && config.GetId() == number) {
              by_id = config.GetId();
              id_name = config.GetName().str();
            }
            if (config.GetName().CompareNoCase(which.c_str()) == 0) by_name = config.GetId();
          },
          error)) {
    return kUnassignedId;
  }
  // Example: "7", where configuration 7 is named Sales and configuration 3 is named "7", fails as
  // ambiguous. If configuration 7 were itself named "7", both matches would be 7 and it would
  // resolve.
  if (by_id != kUnassignedId && by_name != kUnassignedId && by_id != by_name) {
    *error = "'" + which + "' is ambiguous: the Id of the configuration " + id_name +
             " and the name of the configuration " + std::to_string(by_name);
    return kUnassignedId;
  }
  if (by_id == kUnassignedId && by_name == kUnassignedId) {
    *error = "no configuration with the Id or name '" + which + "'";
    return kUnassignedId;
  }
  return by_id != kUnassignedId ? by_id : by_name;
}

namespace {

std::unique_ptr<CConfigurationObj> LoadConfigurationById(CTavDatabase* database, DWORD id, std::string* error) {
  auto config = std::make_unique<CConfigurationObj>();
  config->Restore(database, id);
  if (!config->IsValid() || database->GetLastError() != kZdbOk) {
    *error = StoreFailureText("read the configuration " + std::to_string(id) + " from",
                              database->GetDatabaseName().c_str(), database->GetLastError());
    return nullptr;
  }
  return config;
}

}  // namespace

bool ResolvePath(CTavDatabase* database, const std::string& path, unsigned kinds, Resolved* resolved,
                 std::string* error) {
  std::vector<std::string> steps;
  if (!SplitPath(path, &steps)) {
    *error = "'" + path + "' is not a path of names (Sales/Office/Editor)";
    return false;
  }
  std::string config_error;
  // The configuration is looked up even for a one-step path, since a lone step may be a
  // configuration's name or Id. Its error is kept for use below.
  DWORD config_id = FindConfigurationId(database, steps[0], &config_error);
  if (steps.size() == 1) {
    // One step: a configuration, or a group or an item by its store-wide Id.
    // A configuration has a node row of its own, under its own Id: that Id names the configuration.
    DWORD node_id = 0;
    // A lone number is also tried as a node Id, unless the command wants no group or item, or the
    // number is the configuration Id just found (a configuration's own node row has that Id).
    // Example: "42" with no configuration 42 and node 42 in configuration 3 gives node_config 3.
    const DWORD node_config = (kinds & kNodeKinds) && ParseId(steps[0], &node_id) && node_id != config_id
                                  ? ConfigurationOfNode(database, node_id)
                                  : kUnassignedId;
    // When the command does not accept a configuration, a node match wins over a configuration
    // with the same number instead of making the step ambiguous.
    if (!(kinds & kConfigurationKind) && node_config != kUnassignedId) config_id = kUnassignedId;
    if (config_id != kUnassignedId && node_config != kUnassignedId) {
      *error =
          "'" + path + "' is ambiguous: the Id of a configuration and of a group or item; name the node by its path";
      return false;
    }
    if (config_id == kUnassignedId && node_config == kUnassignedId) {
      *error = (kinds & kConfigurationKind) || !config_error.starts_with("no configuration")
                   ? config_error
                   : "'" + path + "' names no group or item: give its Id or its path (Sales/Office/Editor)";
      return false;
    }
    resolved->config = LoadConfigurationById(database, config_id != kUnassignedId ? config_id : node_config, error);
    if (!resolved->config) return false;
    resolved->node = config_id != kUnassignedId
                         ? resolved->config.get()
                         : static_cast<CNodeObj*>(resolved->config->Find(node_id, RUNTIME_CLASS(CNodeObj)));
    if (!resolved->node) {
      *error = "the group or item " + path + " is not in the tree of its configuration " +
               resolved->config->GetName().str() + " (a damaged store?)";
      return false;
    }
  } else {
    if (config_id == kUnassignedId) {
      *error = config_error;
      return false;
    }
    resolved->config = LoadConfigurationById(database, config_id, error);
    if (!resolved->config) return false;
    resolved->node = FollowSteps(resolved->config.get(), steps, error);
    if (!resolved->node) return false;
  }
  return IsOfKind(resolved->node, kinds, error);
}

CNodeObj* ResolveWithin(CConfigurationObj* config, const std::string& path, unsigned kinds, std::string* error) {
  std::vector<std::string> steps;
  if (!SplitPath(path, &steps)) {
    *error = "'" + path + "' is not a path of names (Sales/Office/Editor)";
    return nullptr;
  }
  DWORD id = 0;
  const bool numeric = ParseId(steps[0], &id);
  const bool names_config =
      (numeric && id == config->GetId()) || config->GetName().CompareNoCase(steps[0].c_str()) == 0;
  CNodeObj* node = nullptr;
  // A lone Id is first looked for inside this configuration's tree only. Failing that, the path
  // must start by naming this configuration, and its remaining steps are followed.
  if (steps.size() == 1 && numeric && (kinds & kNodeKinds)) {
    node = static_cast<CNodeObj*>(config->Find(id, RUNTIME_CLASS(CNodeObj)));
  }
  if (!node && names_config) node = FollowSteps(config, steps, error);
  if (!node) {
    // FollowSteps writes its own error. This general message is used only when nothing set one, as
    // when the first step names another configuration.
    if (error->empty()) *error = "'" + path + "' names nothing in the configuration " + config->GetName().str();
    return nullptr;
  }
  return IsOfKind(node, kinds, error) ? node : nullptr;
}

}  // namespace tavctl
