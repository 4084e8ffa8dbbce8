// The sample policy enforcer: a component that answers IPolicyEnforcer (tavobj/platform/
// policy_enforcer.h), so that a configuration's policies can be applied through an enforcer.
//
// Enforce writes the policy's value under root \ subkey (missing levels created) as the value
// named "Policy <ordinal>", whatever the policy's own value name (the interface does not pass it),
// and appends one line for each call to the journal <platform root>/enforcer/journal.log:
//   ordinal=<n> state=<n> root=<hex> subkey=<text> type=<n> bytes=<n> result=<hex>
// It takes texts (REG_SZ, REG_EXPAND_SZ, each up to its terminating zero), numbers (REG_DWORD) and
// string lists (REG_MULTI_SZ, up to the empty string that ends them), at most 32 KiB; for any
// other type it cannot tell the value's size and answers E_INVALIDARG, and so does a value without
// its end within that bound. A state other than 0 turns the policy off: the value is deleted
// instead (a value that is not there counts as deleted).
#ifndef TAVOBJ_COMPONENTS_SAMPLE_ENFORCER_H_
#define TAVOBJ_COMPONENTS_SAMPLE_ENFORCER_H_

#include <string>

#include "tavobj/platform/component.h"

inline constexpr CLSID CLSID_SampleEnforcer = {
    0x7E2B9C41, 0x6A0D, 0x4C3F, {0xB5, 0x18, 0x2F, 0x90, 0xD4, 0x6E, 0x0C, 0x73}};

namespace components {

// Makes CLSID_SampleEnforcer creatable in this process (once; later calls do nothing). S_OK, or
// the runtime's failure.
HRESULT RegisterSampleEnforcerClass();

// The class factory of CLSID_SampleEnforcer; it lives as long as the process.
IClassFactory* SampleEnforcerClassFactory();

// The journal's path under the current platform root; empty when its folder cannot be made.
std::string SampleEnforcerJournalPath();

}  // namespace components

#endif  // TAVOBJ_COMPONENTS_SAMPLE_ENFORCER_H_
