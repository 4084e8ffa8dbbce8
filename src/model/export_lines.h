// Helpers for the text report that every model object writes of itself (Export).
//
// Labels and formats are texts of the module's string table, loaded by id when written. Every
// indented line goes through WriteLine: exactly `indent` spaces, then the text, in one write.
#ifndef TAVOBJ_MODEL_EXPORT_LINES_H_
#define TAVOBJ_MODEL_EXPORT_LINES_H_

#include "tavobj/platform/file.h"
#include "tavobj/string_ext.h"

namespace model {

// Writes `indent` spaces and `text` with one file write.
void WriteLine(CFile& file, int indent, const char* text);
// Writes `text` as it is, with no indent.
void WriteText(CFile& file, const char* text);
// The text of string `id`, formatted printf-style with the arguments.
CStringExt FormatLabel(UINT id, ...);
// "True" or "False" for a flag.
CStringExt BooleanWord(DWORD flag);

}  // namespace model

#endif  // TAVOBJ_MODEL_EXPORT_LINES_H_
