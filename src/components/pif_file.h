// Program information files (.pif): the start settings of a DOS program, read from their bytes.
//
// The basic section, which every such file has, fills the first 0x171 bytes: the window title,
// the program, its start folder and its parameters, each a fixed field of 8-bit characters ended
// by a terminator (the title is padded with blanks instead).
#ifndef TAVOBJ_COMPONENTS_PIF_FILE_H_
#define TAVOBJ_COMPONENTS_PIF_FILE_H_

#include <string>

#include "util/byte_span.h"

namespace components {

struct PifData {
  std::string title;
  std::string program;
  std::string working_dir;
  std::string parameters;
};

// Fills `pif` from the file's bytes. False when they are shorter than the basic section or name
// no program.
bool ParsePif(util::ByteSpan bytes, PifData* pif);

}  // namespace components

#endif  // TAVOBJ_COMPONENTS_PIF_FILE_H_
