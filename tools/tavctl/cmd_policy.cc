// tavctl policy list|add|rm: the registry policies of a configuration.
// tavctl policy apply|revert CONFIG [--dry-run]: applies a configuration's policies to this
// machine's registry with a journal of what each write replaces, or puts back what the journal
// recorded. With --dry-run both say what they would change and change nothing.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "config_store.h"
#include "delivery/policy_delivery.h"
#include "delivery/policy_journal.h"
#include "edit_session.h"
#include "json_view.h"
#include "options.h"
#include "registry_report.h"
#include "tavobj/platform/component.h"
#include "tavobj/policy_obj.h"
#include "verbs.h"

namespace tavctl {
namespace {

constexpr Option kKeyOption{"--key", true};
constexpr Option kValueOption{"--value", true};
constexpr Option kTypeOption{"--type", true};

// Serves as the progress callback for both apply and revert. Changes in the journaled phase print
// nothing, so only the other phases show up.
void PrintChange(const delivery::PolicyChange& change) {
  if (change.phase == delivery::PolicyChange::kJournaled) return;
  std::printf("%s\n", delivery::DescribeChange(change).c_str());
}

// Apply and revert share this path. Both resolve the configuration only to derive its journal
// path; apply then writes the configuration's policies, while revert works from the journal alone.
int ApplyOrRevert(const std::vector<const char*>& raw, bool apply) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kDryRunOption})) return UsageError("policy", args.Error());
  if (args.Words().size() != 1) return UsageError("policy", "policy apply and revert take one configuration");
  const bool dry_run = args.Has(kDryRunOption.name);
  CTavDatabase database;
  Resolved resolved;
  if (!OpenAndResolve("policy", args.Store(), args.Words()[0], kConfigurationKind, &database, &resolved)) {
    return kExitFailure;
  }
  CConfigurationObj* config = resolved.config.get();
  const std::string journal = delivery::PolicyJournalPath(*config);
  std::string error;
  // An empty journal path fails before COM is initialized, so nothing is written or reverted.
  if (journal.empty()) return Failure("policy", "no folder for the policy journal");
  CoInitialize(nullptr);
  const bool ok = apply ? delivery::ApplyPolicies(config, journal, dry_run, PrintChange, &error)
                        : delivery::RevertPolicies(journal, dry_run, PrintChange, &error);
  CoUninitialize();
  // The error text is prefixed with the operation that failed.
  if (!ok) return Failure("policy", (apply ? "apply: " : "revert: ") + error);
  // A dry run prints only the changes from the callback, with no closing journal line.
  if (!dry_run) std::printf(apply ? "journal %s\n" : "reverted; journal %s removed\n", journal.c_str());
  return 0;
}

int Apply(const std::vector<const char*>& raw) { return ApplyOrRevert(raw, true); }
int Revert(const std::vector<const char*>& raw) { return ApplyOrRevert(raw, false); }

// Prints one line per policy in list order, either as a JSON line or as text. The text form is the
// id right-aligned in 8 columns, then root\subkey, the quoted value name and the type name.
int List(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kJsonOption})) return UsageError("policy", args.Error());
  if (args.Words().size() != 1) return UsageError("policy", "policy list takes one configuration");
  CTavDatabase database;
  Resolved resolved;
  if (!OpenAndResolve("policy", args.Store(), args.Words()[0], kConfigurationKind, &database, &resolved)) {
    return kExitFailure;
  }
  CConfigurationObj* config = resolved.config.get();
  CObList* policies = config->GetPolicies();
  for (POSITION position = policies->GetHeadPosition(); position;) {
    auto* policy = static_cast<CPolicyObj*>(policies->GetNext(position));
    if (args.Has(kJsonOption.name)) {
      PrintJsonLine(PolicyJson(*policy));
    } else {
      std::printf("%8u  %s\\%s value '%s' %s\n", policy->GetId(), CPolicyObj::RootKeyName(policy->m_Key),
                  policy->m_SubKey.c_str(), policy->m_ValueName.c_str(),
                  CPolicyObj::ValueTypeName(policy->m_ValueType));
    }
  }
  return 0;
}

// The first word is the configuration, and every later word is data read according to --type,
// which defaults to sz. All parsing and checks finish before the store is opened.
int Add(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kKeyOption, kValueOption, kTypeOption}))
    return UsageError("policy", args.Error());
  const std::vector<const char*>& words = args.Words();
  if (words.empty()) return UsageError("policy", "policy add takes a configuration and the data");
  const char* key = args.Value(kKeyOption.name);
  const char* value_name = args.Value(kValueOption.name);
  if (!key || !value_name) return UsageError("policy", "policy add needs --key ROOT\\PATH and --value NAME");
  // type starts as REG_SZ and root is filled in by ParseRegistryKey; both are overwritten once
  // parsing succeeds.
  DWORD root = 0, type = REG_SZ;
  std::string sub_key, root_name, error;
  if (!ParseRegistryKey(key, &root, &sub_key, &root_name, &error)) return UsageError("policy", error);
  // A key naming only a root, such as "HKCU", leaves sub_key empty and is rejected here.
  if (sub_key.empty()) return UsageError("policy", "a policy sets a value below a root key, not in the root itself");
  const char* type_word = args.Value(kTypeOption.name, "sz");
  if (!ParseValueType(type_word, &type))
    return UsageError("policy", std::string("unknown value type '") + type_word + "'");
  std::vector<BYTE> bytes;
  // The data words are copied from after the configuration word, so "--type dword 1" yields the
  // bytes for the single word "1".
  if (!ParseValueData(type, std::vector<const char*>(words.begin() + 1, words.end()), &bytes)) {
    return UsageError("policy", std::string("cannot read the data as ") + type_word);
  }
  // The size limit is enforced here, so oversized data fails as a usage error and never reaches
  // the store.
  if (bytes.size() > CPolicyObj::kMaxValueSize) {
    return UsageError("policy", "the value holds " + std::to_string(bytes.size()) + " bytes; a policy holds at most " +
                                    std::to_string(CPolicyObj::kMaxValueSize));
  }
  return EditConfiguration("policy", args.Store(), words[0], kConfigurationKind,
                           [&](Resolved* resolved, EditResult* result) {
                             // The policy object is named by its value name, and every field is
                             // set before it joins the configuration.
                             auto* policy = new CPolicyObj(value_name, nullptr);
                             policy->m_Key = root;
                             policy->m_SubKey = sub_key.c_str();
                             policy->m_ValueName = value_name;
                             policy->m_ValueType = type;
                             policy->SetValue(bytes.data(), static_cast<DWORD>(bytes.size()));
                             resolved->config->AddPolicy(policy);
                             result->text = "added policy: " + root_name + "\\" + sub_key + " value '" + value_name +
                                            "' " + CPolicyObj::ValueTypeName(type);
                             result->made = policy;
                             return true;
                           });
}

// The second word names a policy by id or by value name. PickOne looks it up among the
// configuration's policies and explains in result->text when it picks none.
int Remove(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("policy", args.Error());
  if (args.Words().size() != 2) return UsageError("policy", "policy rm takes a configuration and a policy");
  const std::string which = args.Words()[1];
  return EditConfiguration("policy", args.Store(), args.Words()[0], kConfigurationKind,
                           [&](Resolved* resolved, EditResult* result) {
                             CObList* policies = resolved->config->GetPolicies();
                             auto* policy = PickOne<CPolicyObj>(
                                 policies, which, [](CPolicyObj* one) { return one->m_ValueName; }, "policy",
                                 resolved->config->GetName().str(), &result->text);
                             if (!policy) return false;
                             // The policy is unlinked from the list before it is deleted. The
                             // message is built while the object still exists, because it reads
                             // the policy's id, key and value name.
                             policies->RemoveAt(policies->Find(policy));
                             result->text = "removed policy " + std::to_string(policy->GetId()) + ": " +
                                            CPolicyObj::RootKeyName(policy->m_Key) + "\\" + policy->m_SubKey.str() +
                                            " value '" + policy->m_ValueName.str() + "'";
                             delete policy;
                             return true;
                           });
}

// Dispatches the five policy verbs by their first word.
int Run(const std::vector<const char*>& args) {
  return RunVerb("policy", args, {{"list", List}, {"add", Add}, {"rm", Remove}, {"apply", Apply}, {"revert", Revert}});
}

}  // namespace
}  // namespace tavctl

// Registers the "policy" command with its usage lines and examples.
TAVCTL_COMMAND(
    "policy", "a configuration's registry policies: list, add, remove; apply them with a journal, revert them",
    "list [--store FILE] [--json] CONFIG\n"
    "add [--store FILE] CONFIG --key ROOT\\PATH --value NAME [--type sz|expand_sz|dword|binary|multi_sz|none] DATA...\n"
    "rm [--store FILE] CONFIG ID|VALUE-NAME\n"
    "apply [--store FILE] CONFIG [--dry-run]    write them, journalling what each write replaces\n"
    "revert [--store FILE] CONFIG [--dry-run]   put back what the journal recorded",
    "tavctl policy add Sales --key 'HKCU\\Control Panel\\Desktop' --value Wallpaper stripes.bmp\n"
    "tavctl policy add Sales --key 'HKCU\\Control Panel\\Desktop' --value ScreenSaveActive --type dword 1\n"
    "tavctl policy rm Sales ScreenSaveActive\n"
    "tavctl policy apply Sales --dry-run\n"
    "tavctl policy revert Sales",
    tavctl::Run);
