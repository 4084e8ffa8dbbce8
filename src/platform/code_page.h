// The system code page: conversion between the library's 8-bit texts and 16-bit wide texts.
//
// The 8-bit texts of the library are in the Western code page of the desktop platform (1252):
// bytes below 0x80 and from 0xA0 are the Latin-1 characters of the same value; 0x80 to 0x9F hold
// the typographic characters of that code page (the euro sign, quotes, dashes, the trade mark sign).
// Wide texts are UTF-16 code units, as files of the desktop platform store them.
#ifndef TAVOBJ_PLATFORM_CODE_PAGE_H_
#define TAVOBJ_PLATFORM_CODE_PAGE_H_

#include <string>
#include <string_view>

namespace platform {

// Every byte becomes one code unit.
std::u16string AnsiToWide(std::string_view text);

// Every code unit becomes one byte; a character that the code page lacks becomes '?' (a surrogate
// pair, one character, becomes one '?').
std::string WideToAnsi(std::u16string_view text);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_CODE_PAGE_H_
