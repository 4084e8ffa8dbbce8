// Registry keys and values as tavctl prints them (tavctl reg tree, tavctl deliver) and reads them
// from its command line (tavctl reg set, tavctl policy add).
#ifndef TAVCTL_REGISTRY_REPORT_H_
#define TAVCTL_REGISTRY_REPORT_H_

#include <string>
#include <vector>

#include "tavobj/platform/registry.h"

namespace tavctl {

// Prints the values of the open key `key` and, below each of its subkeys ("name\"), the subkey's
// values and subkeys, each level indented two more blanks than `indent`.
void PrintRegistryTree(HKEY key, const std::string& indent);

// Splits "HKLM\\path" (or a long root name, HKEY_LOCAL_MACHINE\\path) into the root's value
// (0x80000002), the path below it and the root's long name. False with *error for an unknown root.
bool ParseRegistryKey(const char* text, DWORD* root, std::string* path, std::string* root_name, std::string* error);
// A value type from its word: sz, expand_sz, dword, binary, multi_sz, none (or REG_SZ...).
bool ParseValueType(const char* word, DWORD* type);
// The bytes of a value of `type` from the command line: one text for sz and expand_sz, a number
// for dword (0x... for hex), hexadecimal bytes for binary, one word per string for multi_sz,
// nothing for none. False when they do not parse.
bool ParseValueData(DWORD type, const std::vector<const char*>& data, std::vector<BYTE>* bytes);

}  // namespace tavctl

#endif  // TAVCTL_REGISTRY_REPORT_H_
