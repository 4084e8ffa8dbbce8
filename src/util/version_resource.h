// Queries into a version resource (the platform's version-information block), read from its bytes.
//
// A version resource is a tree of nodes, each with a key, a value and children. The 32-bit form
// keeps keys and texts in wide characters; the 16-bit form (of 16-bit programs) keeps them in 8-bit
// characters. A query path names nodes from the root, separated by "\": "\" is the root's value
// (the fixed file information), "\VarFileInfo\Translation" the list of languages and code pages,
// "\StringFileInfo\040904E4\ProductName" a text. Keys are compared without regard to ASCII case.
// Every node's length is checked against its parent's, so a damaged block yields no value rather
// than a read outside it.
#ifndef TAVOBJ_UTIL_VERSION_RESOURCE_H_
#define TAVOBJ_UTIL_VERSION_RESOURCE_H_

#include <cstdint>
#include <string>

#include "util/byte_span.h"

namespace util {

// The length that the block's root node gives itself: the part of `block` that the queries read.
// 0 when `block` does not start with a version node (key "VS_VERSION_INFO") that fits inside it.
std::size_t VersionBlockLength(ByteSpan block);

// The value bytes of the node at `path`. False when there is no such node or it has no value.
bool QueryVersionValue(ByteSpan block, const char* path, ByteSpan* value);

// The text value of the node at `path`, in the system code page (UTF-8), up to its first terminator.
// False when there is no such node or its value is empty.
bool QueryVersionText(ByteSpan block, const char* path, std::string* text);

}  // namespace util

#endif  // TAVOBJ_UTIL_VERSION_RESOURCE_H_
