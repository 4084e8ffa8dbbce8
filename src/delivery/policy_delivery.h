// Applying a configuration's policies with a journal of what each write replaces, and reverting
// them from that journal (delivery/policy_journal.h).
//
// Apply writes, for each policy in list order, a journal record of the value it is about to
// replace (its prior type and data, or that there was none) and of every key level it is about to
// create, makes the record durable, and only then applies the policy (CPolicyObj::Apply). So
// whenever the registry holds a policy's value, the journal knows what was there before, even after
// a crash in the middle. Applying again appends to the same journal; revert walks it backwards, so
// the oldest prior value is the one that stays.
//
// Revert puts back every prior value with its type, removes the values that did not exist and
// then the keys the apply created, each only when it is empty (a key someone else filled since
// stays). The journal is removed once everything was put back; after a failure it stays, and a
// second revert does again what is left (each step can be done twice).
//
// The journal names the registry value a policy addresses (root, subkey, value name). A policy
// taken by its enforcer component is journaled the same way; what an enforcer writes elsewhere is
// beyond the journal. A policy without a root key is only handed to its enforcer and journals
// nothing.
#ifndef TAVOBJ_DELIVERY_POLICY_DELIVERY_H_
#define TAVOBJ_DELIVERY_POLICY_DELIVERY_H_

#include <functional>
#include <string>

#include "tavobj/platform/types.h"

class CConfigurationObj;

namespace delivery {

struct PolicyChange {
  enum Action {
    kSetValue,      // apply: write a policy's value
    kEnforce,       // apply: hand a policy without a root key to its enforcer
    kRestoreValue,  // revert: put back a prior value
    kRemoveValue,   // revert: remove a value that was not there before
    kRemoveKey,     // revert: remove a key the apply created
  };
  enum Phase {
    kPlanned,    // a dry run: nothing is done
    kJournaled,  // apply: the journal holds the prior state; the write comes next
    kDone,
    kFailed,
  };
  Action action = kSetValue;
  Phase phase = kPlanned;
  DWORD root = 0;
  std::string sub_key;
  std::string value_name;  // empty: the key's default value
  DWORD type = 0;          // kSetValue: the new type; kRestoreValue: the prior type
  bool existed = false;    // kSetValue: a value was there (prior_type is its type)
  DWORD prior_type = 0;
  std::string note;  // why a step failed or was passed over
};

// One line that says what the change does, e.g.
//   set HKEY_CURRENT_USER\Software\Tav [Mode] REG_DWORD (replaces a REG_SZ value)
// and, for a planned change, what it would do ("would set ...").
std::string DescribeChange(const PolicyChange& change);

using PolicyObserver = std::function<void(const PolicyChange&)>;

// Applies every policy of `config` with the journal at `journal_path`; with `dry_run` only tells
// `observer` (when given) what it would do, and writes nothing, not even the journal. The observer
// hears of each change as planned, or as journaled and then done or failed. Returns true when every
// policy was applied; otherwise *error says what failed. A journal that cannot be written stops the
// walk before the policy it was to cover.
bool ApplyPolicies(CConfigurationObj* config, const std::string& journal_path, bool dry_run,
                   const PolicyObserver& observer, std::string* error);

// Puts back what the journal at `journal_path` records, newest first; with `dry_run` only tells
// `observer` what it would do. A missing or damaged journal changes nothing and gives false with
// *error. Returns true when every step succeeded (and, not in a dry run, the journal was removed).
bool RevertPolicies(const std::string& journal_path, bool dry_run, const PolicyObserver& observer,
                    std::string* error);

}  // namespace delivery

#endif  // TAVOBJ_DELIVERY_POLICY_DELIVERY_H_
