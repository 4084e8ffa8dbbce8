// Text forms of store values for tavctl's store commands.
#ifndef TAVCTL_STORE_FORMAT_H_
#define TAVCTL_STORE_FORMAT_H_

#include <string>

#include "tavobj/engine/zeldb.h"

namespace tavctl {

// A short word for a field type code ("text", "long", ...), or "type N" for an unknown code.
std::string FieldTypeName(BYTE type);
// The value in a field's buffer, readable on one line: numbers in decimal, text quoted with
// non-printable bytes escaped, GUIDs in braces, other bytes in hex.
std::string FormatFieldValue(const tagSCHMFLDINFO& field);
// Opens a store for reading only, or prints why it cannot and returns null.
ZELDB* OpenStoreForReading(const char* path);
// Makes `table` (a name, or a number in decimal) current; prints why not and returns false.
bool SelectTable(ZELDB* handle, const char* table);

}  // namespace tavctl

#endif  // TAVCTL_STORE_FORMAT_H_
