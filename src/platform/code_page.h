// The system code page: conversion between the library's 8-bit texts and 16-bit wide texts.
//
// The host's character set is UTF-8, so the library's 8-bit texts are UTF-8 (the module's own
// string table keeps its registered sign that way). Wide texts are UTF-16 code units, as files of
// the desktop platform store them (shortcuts, version resources).
#ifndef TAVOBJ_PLATFORM_CODE_PAGE_H_
#define TAVOBJ_PLATFORM_CODE_PAGE_H_

#include <string>
#include <string_view>

namespace platform {

// Decodes UTF-8; each byte that does not begin a valid sequence becomes U+FFFD.
std::u16string AnsiToWide(std::string_view text);

// Encodes UTF-8; a lone surrogate becomes U+FFFD.
std::string WideToAnsi(std::u16string_view text);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_CODE_PAGE_H_
