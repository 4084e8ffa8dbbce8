// CRC-32 (the polynomial of zip and PNG) of a byte string: a check that stored bytes are still
// those that were written.
#ifndef TAVOBJ_UTIL_CRC32_H_
#define TAVOBJ_UTIL_CRC32_H_

#include <cstdint>
#include <string_view>

namespace util {

std::uint32_t Crc32(std::string_view bytes);

}  // namespace util

#endif  // TAVOBJ_UTIL_CRC32_H_
