// Registered smart links: a smart link as the values of one registry key (the layout is
// documented in smart_link.h).
#ifndef TAVOBJ_COMPONENTS_SMART_LINK_REGISTRY_H_
#define TAVOBJ_COMPONENTS_SMART_LINK_REGISTRY_H_

#include <string>

#include "components/smart_link_data.h"
#include "tavobj/platform/registry.h"

namespace components {

// Writes `link` as the values of root\link_key, creating the key and its missing parents; the
// values the key held before are deleted first, so that no target of an earlier link is left
// behind. ERROR_SUCCESS or the registry's error.
LONG WriteSmartLinkKey(HKEY root, const std::string& link_key, const SmartLinkData& link);

// Reads the link that root\link_key holds. ERROR_SUCCESS; the registry's error when the key does
// not open; ERROR_BADDB when its values are not a link (a missing Name, a value of the wrong type
// or size, a text that cannot be a field, a missing target). `link` is changed only on success.
LONG ReadSmartLinkKey(HKEY root, const std::string& link_key, SmartLinkData* link);

}  // namespace components

#endif  // TAVOBJ_COMPONENTS_SMART_LINK_REGISTRY_H_
