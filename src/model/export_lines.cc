/*
 * Writes the report's lines to a CFile. Each line is built in memory first, so it reaches the file
 * in one write. Labels come from the string table by id before they are formatted.
 */
#include "model/export_lines.h"

#include <cstdarg>

#include "tavobj/browsable_obj.h"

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
  // FormatV consumes the arguments after `id`, so callers must pass types that match the loaded
  // format, as group export does by casting to long.
  result.FormatV(format, args);
  va_end(args);
  return result;
}

CStringExt BooleanWord(DWORD flag) { return CStringExt(flag ? kTrueWord : kFalseWord, nullptr); }

void ExportAll(CObList* list, CFile& file, int indent) {
  for (POSITION position = list->GetHeadPosition(); position;) {
    // Each object must be a CBrowsableObj, and each one gets the same indent.
    static_cast<CBrowsableObj*>(list->GetNext(position))->Export(file, indent);
  }
}

}  // namespace model
