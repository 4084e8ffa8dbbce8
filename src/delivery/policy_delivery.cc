// Policies applied with a journal of what they replace, and reverted from it.
#include "delivery/policy_delivery.h"

#include <vector>

#include "delivery/policy_journal.h"
#include "platform/file_system.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/policy_obj.h"
#include "tavobj/registry_key.h"

namespace delivery {
namespace {

// An empty value name becomes null, which makes the registry calls address the key's default
// value.
const char* ValueNameOrNull(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

// The key levels of `sub_key`: "a\b\c" gives "a", "a\b", "a\b\c". One trailing "\" is ignored.
std::vector<std::string> KeyLevels(const std::string& sub_key) {
  std::vector<std::string> levels;
  // For "a\b\c" the separators at 1 and 3 give "a" and "a\b", and the line after adds "a\b\c"; for
  // "a\b\" the whole string is not added again, and an empty string gives no levels.
  for (size_t at = sub_key.find('\\'); at != std::string::npos; at = sub_key.find('\\', at + 1)) {
    levels.push_back(sub_key.substr(0, at));
  }
  if (!sub_key.empty() && sub_key.back() != '\\') levels.push_back(sub_key);
  return levels;
}

bool KeyExists(DWORD root, const std::string& sub_key) {
  HKEY key = nullptr;
  // A key that cannot be opened for reading, for any reason, counts as missing.
  if (RegOpenKeyEx(RegKeyFromValue(root), sub_key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// What the registry holds at the policy's value now: the value (when there is one) and the key
// levels that do not exist yet.
struct PriorState {
  JournalEntry value;
  std::vector<JournalEntry> missing_keys;
};

PriorState ReadPriorState(const CPolicyObj& policy) {
  PriorState prior;
  prior.value.kind = JournalEntry::kValue;
  prior.value.root = policy.m_Key;
  prior.value.sub_key = policy.m_SubKey.str();
  prior.value.value_name = policy.m_ValueName.str();
  HKEY key = nullptr;
  if (RegOpenKeyEx(RegKeyFromValue(policy.m_Key), prior.value.sub_key.c_str(), 0, KEY_QUERY_VALUE, &key) ==
      ERROR_SUCCESS) {
    DWORD type = 0, size = 0;
    const char* name = ValueNameOrNull(prior.value.value_name);
    // The first query passes no buffer and only learns the type and size; the second fills a
    // buffer of that size, and any failure leaves existed false.
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      std::string data(size, '\0');
      if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS) {
        data.resize(size);
        prior.value.existed = true;
        prior.value.type = type;
        prior.value.data = std::move(data);
      }
    }
    RegCloseKey(key);
    // When the key opens it and all its parents exist, so no key level is recorded as missing.
    return prior;
  }
  for (const std::string& level : KeyLevels(prior.value.sub_key)) {
    // Once one level is missing every deeper level is recorded without a check, since it cannot
    // exist under a missing parent: for "a\b\c" with only "a" present, "a\b" and "a\b\c" are
    // recorded.
    if (!prior.missing_keys.empty() || !KeyExists(policy.m_Key, level)) {
      JournalEntry created;
      created.kind = JournalEntry::kKey;
      created.root = policy.m_Key;
      created.sub_key = level;
      prior.missing_keys.push_back(created);
    }
  }
  return prior;
}

void Tell(const PolicyObserver& observer, PolicyChange* change, PolicyChange::Phase phase) {
  change->phase = phase;
  // The same change object is told once per phase; with no observer only its phase changes.
  if (observer) observer(*change);
}

PolicyChange ChangeFor(const JournalEntry& entry) {
  PolicyChange change;
  change.root = entry.root;
  change.sub_key = entry.sub_key;
  change.value_name = entry.value_name;
  change.type = entry.type;
  // A key record always maps to a key removal; a value record restores when a value existed before
  // and removes otherwise.
  change.action = entry.kind == JournalEntry::kKey ? PolicyChange::kRemoveKey
                  : entry.existed                  ? PolicyChange::kRestoreValue
                                                   : PolicyChange::kRemoveValue;
  return change;
}

// Puts back what one journal record describes. True when the registry is as the record wants it.
bool Undo(const JournalEntry& entry, PolicyChange* change) {
  const char* name = ValueNameOrNull(entry.value_name);
  switch (change->action) {
    case PolicyChange::kRestoreValue: {
      CRegistryKey key;
      std::string data = entry.data;
      if (key.Open(RegKeyFromValue(entry.root), entry.sub_key.c_str(), nullptr) &&
          key.SetValue(name, data.data(), static_cast<unsigned long>(data.size()), entry.type)) {
        return true;
      }
      change->note = "registry error " + std::to_string(key.GetLastError());
      return false;
    }
    case PolicyChange::kRemoveValue: {
      // With the key gone the value is gone too, which counts as done, so a second revert passes
      // over it.
      if (!KeyExists(entry.root, entry.sub_key)) return true;
      CRegistryKey key;
      if (key.Open(RegKeyFromValue(entry.root), entry.sub_key.c_str(), nullptr) &&
          (key.DeleteValue(name) || key.GetLastError() == ERROR_FILE_NOT_FOUND)) {
        return true;
      }
      change->note = "registry error " + std::to_string(key.GetLastError());
      return false;
    }
    default: {  // kRemoveKey: only an empty key goes
      HKEY key = nullptr;
      // A key that cannot be opened counts as already removed.
      if (RegOpenKeyEx(RegKeyFromValue(entry.root), entry.sub_key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return true;
      }
      DWORD subkeys = 0, values = 0;
      const LONG info = RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                        nullptr, nullptr, nullptr);
      RegCloseKey(key);
      // A key with subkeys or values is kept and reported as success with a note; if its counts
      // cannot be read, the delete is tried anyway.
      if (info == ERROR_SUCCESS && (subkeys || values)) {
        change->note = "kept: it holds keys or values of its own";
        return true;
      }
      const long result = CRegistryKey::DeleteKey(RegKeyFromValue(entry.root), entry.sub_key.c_str());
      if (result == ERROR_SUCCESS) return true;
      change->note = "registry error " + std::to_string(result);
      return false;
    }
  }
}

}  // namespace

std::string DescribeChange(const PolicyChange& change) {
  // Indexed by PolicyChange::Action, so the order must match the enum: kSetValue, kEnforce,
  // kRestoreValue, kRemoveValue, kRemoveKey.
  static const char* const kVerbs[] = {"set", "enforce", "restore", "remove", "remove key"};
  std::string line = change.phase == PolicyChange::kPlanned ? "would " : "";
  line += kVerbs[change.action];
  line += " ";
  line += CPolicyObj::RootKeyName(change.root);
  if (!change.sub_key.empty()) line += "\\" + change.sub_key;
  if (change.action != PolicyChange::kRemoveKey) {
    line += " [" + (change.value_name.empty() ? std::string("(default)") : change.value_name) + "]";
  }
  if (change.action == PolicyChange::kSetValue || change.action == PolicyChange::kRestoreValue) {
    line += " ";
    line += CPolicyObj::ValueTypeName(change.type);
  }
  if (change.action == PolicyChange::kSetValue) {
    line += change.existed ? std::string(" (replaces a ") + CPolicyObj::ValueTypeName(change.prior_type) + " value)"
                           : std::string(" (new value)");
  }
  if (change.phase == PolicyChange::kFailed) line += ": FAILED";
  // A failure reads like "...: FAILED registry error 5", any other note like "...: kept: it holds
  // keys or values of its own".
  if (!change.note.empty()) line += (change.phase == PolicyChange::kFailed ? " " : ": ") + change.note;
  return line;
}

bool ApplyPolicies(CConfigurationObj* config, const std::string& journal_path, bool dry_run,
                   const PolicyObserver& observer, std::string* error) {
  PolicyJournalWriter journal;
  // A dry run never opens the journal, so no file is created or truncated.
  if (!dry_run && !journal.Open(journal_path, error)) return false;
  int failed = 0;
  CObList* policies = config->GetPolicies();
  for (POSITION position = policies->GetHeadPosition(); position;) {
    auto* policy = static_cast<CPolicyObj*>(policies->GetNext(position));
    PolicyChange change;
    change.root = policy->m_Key;
    change.sub_key = policy->m_SubKey.str();
    change.value_name = policy->m_ValueName.str();
    change.type = policy->m_ValueType;
    // A policy with root key 0 goes to its enforcer: no prior state is read and nothing is
    // journaled.
    if (policy->m_Key == 0) {
      change.action = PolicyChange::kEnforce;
    } else {
      PriorState prior = ReadPriorState(*policy);
      change.existed = prior.value.existed;
      change.prior_type = prior.value.type;
      if (!dry_run) {
        // The value record goes after the missing key levels, so for "a\b" with nothing present
        // the journal holds "a", "a\b", then the value; the backward revert removes the value,
        // then "a\b", then "a".
        prior.missing_keys.push_back(prior.value);
        for (const JournalEntry& entry : prior.missing_keys) {
          // A failed append returns at once, before Apply, so no policy is written without its
          // record; policies applied earlier in the walk stay applied and journaled.
          if (!journal.Append(entry, error)) return false;
        }
        Tell(observer, &change, PolicyChange::kJournaled);
      }
    }
    if (dry_run) {
      Tell(observer, &change, PolicyChange::kPlanned);
      continue;
    }
    // Only a result of exactly 1 from Apply counts as applied.
    const bool applied = policy->Apply() == 1;
    if (!applied) ++failed;
    Tell(observer, &change, applied ? PolicyChange::kDone : PolicyChange::kFailed);
  }
  // The count covers every policy, enforced ones included, e.g. "2 of 5 policies not applied".
  if (failed) *error = std::to_string(failed) + " of " + std::to_string(policies->GetCount()) + " policies not applied";
  return failed == 0;
}

bool RevertPolicies(const std::string& journal_path, bool dry_run, const PolicyObserver& observer,
                    std::string* error) {
  std::vector<JournalEntry> entries;
  // A journal that is missing or damaged stops here, before any registry change.
  if (!ReadPolicyJournal(journal_path, &entries, error)) return false;
  int failed = 0;
  // Every record is tried even after a failure, newest first.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    PolicyChange change = ChangeFor(*entry);
    if (dry_run) {
      Tell(observer, &change, PolicyChange::kPlanned);
      continue;
    }
    const bool undone = Undo(*entry, &change);
    if (!undone) ++failed;
    Tell(observer, &change, undone ? PolicyChange::kDone : PolicyChange::kFailed);
  }
  if (failed) {
    *error = std::to_string(failed) + " changes not reverted; the journal stays for another revert";
    return false;
  }
  // The journal is removed only after every step succeeded and never in a dry run; a removal
  // failure still returns false.
  if (!dry_run && platform::FileSystem::Default()->RemoveFile(journal_path) != 0) {
    *error = "reverted, but cannot remove the journal " + journal_path;
    return false;
  }
  return true;
}

}  // namespace delivery
