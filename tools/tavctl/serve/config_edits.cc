#include "serve/config_edits.h"

#include <cctype>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

#include "node_verbs.h"
#include "serve/node_order.h"
#include "tavobj/app_pool_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/network_obj.h"
#include "tavobj/platform/registry.h"
#include "tavobj/policy_obj.h"

namespace tavctl::serve {
namespace {

using nlohmann::json;

// A request that does not say what the edit needs: answered with 400 and the message.
struct BadRequest : std::runtime_error {
  using std::runtime_error::runtime_error;
};

EditOutcome Refused(int status, const std::string& text) { return {status, text, nullptr}; }

DWORD IdMember(const json& request, const char* name) {
  const auto member = request.find(name);
  if (member == request.end() || !member->is_number_unsigned() || member->get<std::uint64_t>() > 0xFFFFFFFEu) {
    throw BadRequest(std::string("'") + name + "' must be the Id of a node");
  }
  return member->get<DWORD>();
}

std::string TextMember(const json& request, const char* name, bool required = true) {
  const auto member = request.find(name);
  if (member == request.end() && !required) return "";
  if (member == request.end() || !member->is_string()) throw BadRequest(std::string("'") + name + "' must be a text");
  const std::string text = member->get<std::string>();
  if (text.find('\0') != std::string::npos) throw BadRequest(std::string("'") + name + "' holds a NUL character");
  return text;
}

// The node `id` of the configuration (its own Id names the configuration itself), or null.
CNodeObj* NodeOf(CConfigurationObj* config, DWORD id) {
  if (id == config->GetId()) return config;
  return static_cast<CNodeObj*>(config->Find(id, RUNTIME_CLASS(CNodeObj)));
}

CNodeObj* RequireNode(CConfigurationObj* config, const json& request, const char* member) {
  const DWORD id = IdMember(request, member);
  CNodeObj* node = NodeOf(config, id);
  if (!node) throw std::out_of_range("the configuration has no group or item with the Id " + std::to_string(id));
  return node;
}

CNodeObj* RequireContainer(CConfigurationObj* config, const json& request) {
  CNodeObj* parent = RequireNode(config, request, "parent");
  if (!parent->GetNodes()) throw BadRequest(parent->GetName().str() + " is an item: only groups hold groups and items");
  return parent;
}

EditOutcome Rename(CTavDatabase* database, CConfigurationObj* config, const json& request) {
  CNodeObj* node = RequireNode(config, request, "node");
  const std::string name = TextMember(request, "name");
  EditOutcome outcome;
  if (node == config) {
    if (!config->IsUnique(database, name.c_str(), nullptr)) {
      return Refused(409, "another configuration is named '" + name + "' already");
    }
    outcome.text = "renamed the configuration " + config->GetName().str() + " to " + name;
    config->SetName(name.c_str());
    return outcome;
  }
  if (!RenameNode(node, name.c_str(), &outcome.text)) return Refused(400, outcome.text);
  return outcome;
}

EditOutcome AddGroup(CTavDatabase*, CConfigurationObj* config, const json& request) {
  CNodeObj* parent = RequireContainer(config, request);
  const std::string name = TextMember(request, "name");
  EditOutcome outcome;
  if (!IsUsableName(name.c_str(), &outcome.text)) return Refused(400, outcome.text);
  auto* group = new CGroupObj(name.c_str(), nullptr);
  parent->AddNode(group);
  outcome.text = "added the group " + name + " to " + parent->GetName().str();
  outcome.made = group;
  return outcome;
}

EditOutcome AddItem(CTavDatabase* database, CConfigurationObj* config, const json& request) {
  CNodeObj* parent = RequireContainer(config, request);
  const std::string command_line = TextMember(request, "commandLine");
  const std::string name = TextMember(request, "name", false);
  EditOutcome outcome;
  if (!name.empty() && !IsUsableName(name.c_str(), &outcome.text)) return Refused(400, outcome.text);
  CAppPoolObj pool;
  CItemObj* item = pool.CreateNewItem(database, command_line.c_str());
  if (!item) return Refused(400, "the application pool cannot make an item from the command line '" + command_line + "'");
  if (!name.empty()) item->SetName(name.c_str());
  item->SetOrdinal(kUnassignedOrdinal);  // the end of its group
  parent->AddNode(item);
  outcome.text = "added the item " + item->GetName().str() + " to " + parent->GetName().str();
  outcome.made = item;
  return outcome;
}

EditOutcome Remove(CTavDatabase*, CConfigurationObj* config, const json& request) {
  CNodeObj* node = RequireNode(config, request, "node");
  if (node == config) throw BadRequest("a configuration is not removed here");
  const auto recursive = request.find("recursive");
  EditOutcome outcome;
  if (!RemoveNode(node, recursive != request.end() && recursive->is_boolean() && recursive->get<bool>(),
                  &outcome.text)) {
    return Refused(400, outcome.text);
  }
  return outcome;
}

EditOutcome Move(CTavDatabase*, CConfigurationObj* config, const json& request) {
  CNodeObj* node = RequireNode(config, request, "node");
  const auto position = request.find("position");
  if (position == request.end() || !position->is_number_integer()) throw BadRequest("'position' must be a number");
  EditOutcome outcome;
  if (!MoveToPosition(node, position->get<int>(), &outcome.text)) return Refused(400, outcome.text);
  return outcome;
}

// The number of the root key or value type named `name` by `name_of` between `first` and `last`.
DWORD NumberNamed(const std::string& name, DWORD first, DWORD last, const char* (*name_of)(DWORD), const char* what) {
  for (DWORD number = first; number <= last; ++number) {
    if (name != CPolicyObj::s_szUnknown && name == name_of(number)) return number;
  }
  throw BadRequest("'" + name + "' is not a " + what);
}

void SetPolicyValue(CPolicyObj* policy, const json& value) {
  switch (policy->m_ValueType) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      if (!value.is_string()) throw BadRequest("a value of this type is a text");
      const std::string text = value.get<std::string>();
      if (text.size() + 1 > CPolicyObj::kMaxValueSize) throw BadRequest("the value is longer than the store keeps");
      policy->SetValue(text.c_str());
      return;
    }
    case REG_DWORD:
      if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 0xFFFFFFFFu) {
        throw BadRequest("a REG_DWORD value is a number from 0 to 4294967295");
      }
      policy->SetValue(value.get<DWORD>());
      return;
    case REG_MULTI_SZ: {
      if (!value.is_array()) throw BadRequest("a REG_MULTI_SZ value is a list of texts");
      CStringList list;
      size_t size = 1;
      for (const json& text : value) {
        if (!text.is_string() || text.get<std::string>().empty()) throw BadRequest("a REG_MULTI_SZ value holds non-empty texts");
        size += text.get<std::string>().size() + 1;
        list.AddTail(CString(text.get<std::string>().c_str()));
      }
      if (size > CPolicyObj::kMaxValueSize) throw BadRequest("the value is longer than the store keeps");
      policy->SetValue(list);
      return;
    }
    default: {
      if (!value.is_string()) throw BadRequest("a value of this type is given as hexadecimal bytes (\"0a 1b\")");
      std::vector<BYTE> bytes;
      const std::string hex = value.get<std::string>();
      for (size_t at = 0; at < hex.size();) {
        if (hex[at] == ' ') {
          ++at;
          continue;
        }
        if (at + 1 >= hex.size() || !std::isxdigit(static_cast<unsigned char>(hex[at])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[at + 1]))) {
          throw BadRequest("'" + hex + "' is not a list of hexadecimal bytes");
        }
        bytes.push_back(static_cast<BYTE>(std::stoul(hex.substr(at, 2), nullptr, 16)));
        at += 2;
      }
      if (bytes.size() > CPolicyObj::kMaxValueSize) throw BadRequest("the value is longer than the store keeps");
      const DWORD type = policy->m_ValueType;
      policy->SetValue(bytes.data(), static_cast<DWORD>(bytes.size()));
      policy->m_ValueType = type;
    }
  }
}

EditOutcome EditPolicy(CTavDatabase*, CConfigurationObj* config, const json& request) {
  const DWORD id = IdMember(request, "policy");
  CPolicyObj* policy = nullptr;
  CObList* policies = config->GetPolicies();
  for (POSITION position = policies->GetHeadPosition(); position && !policy;) {
    auto* candidate = static_cast<CPolicyObj*>(policies->GetNext(position));
    if (candidate->GetId() == id) policy = candidate;
  }
  if (!policy) throw std::out_of_range("the configuration has no policy with the Id " + std::to_string(id));
  if (request.contains("key")) {
    policy->m_Key = NumberNamed(TextMember(request, "key"), 0x80000000u, 0x80000006u, CPolicyObj::RootKeyName, "root key");
  }
  if (request.contains("subKey")) policy->m_SubKey = TextMember(request, "subKey").c_str();
  if (request.contains("valueName")) policy->m_ValueName = TextMember(request, "valueName").c_str();
  const bool retyped = request.contains("type");
  if (retyped) policy->m_ValueType = NumberNamed(TextMember(request, "type"), 0, 10, CPolicyObj::ValueTypeName, "value type");
  if (request.contains("value")) {
    SetPolicyValue(policy, request["value"]);
  } else if (retyped) {
    throw BadRequest("a new type needs a new value");
  }
  return {200, "changed the policy " + policy->GetName().str(), nullptr};
}

EditOutcome AddRecipient(CTavDatabase*, CConfigurationObj* config, const json& request) {
  static const std::map<std::string, WORD> kTypes = {{"user", CNetworkObj::kUser},
                                                     {"group", CNetworkObj::kGroup},
                                                     {"organisation", CNetworkObj::kOrganisation},
                                                     {"workstation", CNetworkObj::kWorkstation},
                                                     {"server", CNetworkObj::kServer}};
  CNodeObj* node = RequireNode(config, request, "node");
  const std::string name = TextMember(request, "name");
  if (name.empty()) throw BadRequest("a recipient needs a name");
  const auto type = kTypes.find(TextMember(request, "type"));
  if (type == kTypes.end()) throw BadRequest("a recipient is a user, group, organisation, workstation or server");
  auto* recipient = new CNetworkObj(name.c_str(), nullptr);
  recipient->m_Type = type->second;
  recipient->m_Server = TextMember(request, "server", false).c_str();
  recipient->m_Site = TextMember(request, "site", false).c_str();
  node->AddRecipient(recipient);
  return {200, "added the " + type->first + " " + name + " to " + node->GetName().str(), recipient};
}

using ConfigEdit = EditOutcome (*)(CTavDatabase* database, CConfigurationObj* config, const json& request);

const std::map<std::string, ConfigEdit>& Edits() {
  static const std::map<std::string, ConfigEdit> kEdits = {
      {"rename", Rename}, {"add-group", AddGroup},      {"add-item", AddItem},          {"remove", Remove},
      {"move", Move},     {"edit-policy", EditPolicy}, {"add-recipient", AddRecipient}};
  return kEdits;
}

}  // namespace

bool IsConfigEdit(const std::string& action) { return Edits().count(action) != 0; }

EditOutcome ApplyConfigEdit(const std::string& action, CTavDatabase* database, CConfigurationObj* config,
                            const json& request) {
  const auto edit = Edits().find(action);
  if (edit == Edits().end()) return Refused(404, "there is no change called '" + action + "'");
  if (!request.is_object()) return Refused(400, "the request body must be a JSON object");
  try {
    return edit->second(database, config, request);
  } catch (const BadRequest& error) {
    return Refused(400, error.what());
  } catch (const std::out_of_range& error) {
    return Refused(404, error.what());
  } catch (const json::exception& error) {
    return Refused(400, error.what());
  }
}

}  // namespace tavctl::serve
