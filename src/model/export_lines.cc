#include "model/export_lines.h"

#include <cstdarg>

namespace model {

void WriteLine(CFile& file, int indent, const char* text) {
  CStringExt line;
  line.SpacePad(indent);
  line.Append(text);
  file.Write(line.c_str(), static_cast<UINT>(line.GetLength()));
}

void WriteText(CFile& file, const char* text) {
  CString line(text);
  file.Write(line.c_str(), static_cast<UINT>(line.GetLength()));
}

CStringExt FormatLabel(UINT id, ...) {
  CStringExt format(id, nullptr);
  CStringExt result;
  va_list args;
  va_start(args, id);
  result.FormatV(format, args);
  va_end(args);
  return result;
}

CStringExt BooleanWord(DWORD flag) { return CStringExt(flag ? kTrueWord : kFalseWord, nullptr); }

}  // namespace model
