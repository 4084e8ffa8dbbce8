#include <cstring>
#include <string>

#include "tavobj/string_ext.h"

namespace {

// The delimiter set is cut to this many characters, as the fixed buffer of the original splitter.
constexpr size_t kMaxDelimiters = 259;

}  // namespace

int CStringTokens::Parse(const char* text, char delimiter) {
  const char delimiters[2] = {delimiter, '\0'};
  return Parse(text, delimiters);
}

int CStringTokens::Parse(const char* text, const char* delimiters) {
  Clear();
  if (!delimiters || !*delimiters || !text || !*text) return 0;
  const std::string delimiter_set(delimiters, strnlen(delimiters, kMaxDelimiters));
  const std::string source(text);
  size_t position = source.find_first_not_of(delimiter_set);
  while (position != std::string::npos && m_nCount < kCapacity) {
    size_t end = source.find_first_of(delimiter_set, position);
    m_Tokens[m_nCount++] = source.substr(position, end == std::string::npos ? std::string::npos : end - position);
    if (end == std::string::npos) break;
    position = source.find_first_not_of(delimiter_set, end);
  }
  return m_nCount;
}

void CStringTokens::Add(const char* text) {
  if (m_nCount < kCapacity) m_Tokens[m_nCount++] = text;
}

void CStringTokens::Add(int n) { Add(std::to_string(n).c_str()); }

CStringExt CStringTokens::operator[](int i) const {
  return i >= 0 && i < m_nCount ? m_Tokens[i] : CStringExt();
}

CStringExt CStringTokens::Merge(char separator) const {
  CStringExt merged;
  for (int i = 0; i < m_nCount; ++i) {
    if (i > 0) merged += separator;
    merged += m_Tokens[i];
  }
  return merged;
}

void CStringTokens::Clear() {
  for (int i = 0; i < m_nCount; ++i) m_Tokens[i].Empty();
  m_nCount = 0;
}
