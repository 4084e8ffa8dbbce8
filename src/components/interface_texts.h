// Texts that the components hand across their interfaces: into a caller's buffer, and the current
// file of IPersistFile.
#ifndef TAVOBJ_COMPONENTS_INTERFACE_TEXTS_H_
#define TAVOBJ_COMPONENTS_INTERFACE_TEXTS_H_

#include <string>

#include "tavobj/platform/component.h"

namespace components {

// Copies `text` into `buffer` of `capacity` characters, cut to capacity - 1 and terminated.
// E_INVALIDARG for a null buffer or a capacity below 1.
HRESULT CopyText(const std::string& text, char* buffer, int capacity);

// What IPersistFile::GetCurFile answers: `current` with S_OK, or `pattern` (the default name
// pattern, "*.lnk") with S_FALSE when there is no current file; in a buffer from CoTaskMemAlloc
// that the caller frees.
HRESULT CopyCurrentFile(const std::u16string& current, const char16_t* pattern, LPOLESTR* file_name);

}  // namespace components

#endif  // TAVOBJ_COMPONENTS_INTERFACE_TEXTS_H_
