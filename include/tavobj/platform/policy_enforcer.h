// The policy enforcer interface: what a component object offers to enforce a configuration's
// registry policies (CPolicyObj::Apply) in its own way.
//
// Every enforcer answers IID_IPolicyEnforcer, one interface id that all enforcers share. A policy
// names its provider's class id; the registry may name another class as the provider's enforcer:
//   HKEY_CLASSES_ROOT\CLSID\{provider}   value "Enforcer" = "{enforcer class id}"
// The library creates the enforcer in process (CoCreateInstance with CLSCTX_INPROC_SERVER), so its
// server is found through the registry or registered in the process like any other component.
#ifndef TAVOBJ_PLATFORM_POLICY_ENFORCER_H_
#define TAVOBJ_PLATFORM_POLICY_ENFORCER_H_

#include "tavobj/platform/component.h"
#include "tavobj/platform/registry.h"
#include "tavobj/platform/types.h"

inline constexpr IID IID_IPolicyEnforcer = {0x5D1C7A02, 0x3B8E, 0x4F61, {0x9A, 0x27, 0xC4, 0x0E, 0x71, 0xB3, 0x58, 0xD6}};

struct IPolicyEnforcer : IUnknown {
  // Slot 3. Enforces one policy: its ordinal in the configuration, its state (the enforcer's own
  // meaning), the root key, the subkey, the value's bytes (the registry form of the policy's type:
  // a text with its terminating zero, a little-endian 32-bit number, strings each with its zero and
  // a final zero, or raw bytes) and the value type. The value's name and size are not passed. A
  // negative result means failure; the library then writes the value itself.
  virtual HRESULT Enforce(DWORD ordinal, DWORD state, HKEY root, const char* sub_key, const BYTE* value,
                          DWORD type) = 0;

 protected:
  ~IPolicyEnforcer() = default;
};

#endif  // TAVOBJ_PLATFORM_POLICY_ENFORCER_H_
