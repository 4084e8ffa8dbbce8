// Registry keys as tavctl prints them (tavctl reg tree, tavctl deliver).
#ifndef TAVCTL_REGISTRY_REPORT_H_
#define TAVCTL_REGISTRY_REPORT_H_

#include <string>

#include "tavobj/platform/registry.h"

namespace tavctl {

// Prints the values of the open key `key` and, below each of its subkeys ("name\"), the subkey's
// values and subkeys, each level indented two more blanks than `indent`.
void PrintRegistryTree(HKEY key, const std::string& indent);

}  // namespace tavctl

#endif  // TAVCTL_REGISTRY_REPORT_H_
