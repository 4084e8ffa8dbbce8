#include "components/interface_texts.h"

#include <algorithm>
#include <cstring>

namespace components {

HRESULT CopyText(const std::string& text, char* buffer, int capacity) {
  if (buffer == nullptr || capacity < 1) return E_INVALIDARG;
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return S_OK;
}

HRESULT CopyCurrentFile(const std::u16string& current, const char16_t* pattern, LPOLESTR* file_name) {
  if (file_name == nullptr) return E_POINTER;
  *file_name = nullptr;
  const std::u16string name = current.empty() ? std::u16string(pattern) : current;
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
  if (copy == nullptr) return E_OUTOFMEMORY;
  std::memcpy(copy, name.c_str(), (name.size() + 1) * sizeof(OLECHAR));
  *file_name = copy;
  return current.empty() ? S_FALSE : S_OK;
}

}  // namespace components
