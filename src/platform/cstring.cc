#include "tavobj/platform/cstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/ascii.h"

CString::CString(const char* text, int length) {
  if (text && length > 0) text_.assign(text, strnlen(text, static_cast<size_t>(length)));
}

char CString::GetAt(int index) const {
  if (index < 0 || index >= GetLength()) return '\0';
  return text_[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch) {
  if (index < 0 || index >= GetLength()) return;
  text_[static_cast<size_t>(index)] = ch;
}

CString& CString::operator+=(const char* text) {
  if (text) text_ += text;
  return *this;
}
CString& CString::operator+=(const CString& text) {
  text_ += text.text_;
  return *this;
}
CString& CString::operator+=(char ch) {
  text_ += ch;
  return *this;
}

CString operator+(const CString& a, const CString& b) { return CString(a.text_ + b.text_); }
CString operator+(const CString& a, const char* b) {
  CString result(a);
  result += b;
  return result;
}
CString operator+(const char* a, const CString& b) {
  CString result(a);
  result += b;
  return result;
}
CString operator+(const CString& a, char b) {
  CString result(a);
  result += b;
  return result;
}

int CString::Compare(const char* text) const { return std::strcmp(text_.c_str(), text ? text : ""); }

int CString::CompareNoCase(const char* text) const {
  return platform::CompareNoCase(text_.c_str(), text ? text : "");
}

CString CString::Left(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(text_.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(text_.substr(static_cast<size_t>(GetLength() - count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  first = std::clamp(first, 0, GetLength());
  count = std::clamp(count, 0, GetLength() - first);
  return CString(text_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(char ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t pos = text_.find(ch, static_cast<size_t>(start));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char* text, int start) const {
  if (start < 0 || start > GetLength()) return -1;
  size_t pos = text_.find(text ? text : "", static_cast<size_t>(start));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const {
  size_t pos = text_.rfind(ch);
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const char* chars) const {
  if (!chars || !*chars) return -1;
  size_t pos = text_.find_first_of(chars);
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

void CString::MakeUpper() {
  for (char& c : text_) c = platform::ToUpper(c);
}
void CString::MakeLower() {
  for (char& c : text_) c = platform::ToLower(c);
}
void CString::MakeReverse() { std::reverse(text_.begin(), text_.end()); }

void CString::TrimLeft() {
  size_t first = 0;
  while (first < text_.size() && platform::IsSpace(text_[first])) ++first;
  text_.erase(0, first);
}

void CString::TrimRight() {
  size_t end = text_.size();
  while (end > 0 && platform::IsSpace(text_[end - 1])) --end;
  text_.erase(end);
}

int CString::Replace(const char* old_text, const char* new_text) {
  if (!old_text || !*old_text) return 0;
  const std::string from(old_text), to(new_text ? new_text : "");
  int count = 0;
  for (size_t pos = text_.find(from); pos != std::string::npos; pos = text_.find(from, pos + to.size())) {
    text_.replace(pos, from.size(), to);
    ++count;
  }
  return count;
}

int CString::Remove(char ch) {
  size_t before = text_.size();
  text_.erase(std::remove(text_.begin(), text_.end(), ch), text_.end());
  return static_cast<int>(before - text_.size());
}

void CString::Insert(int index, const char* text) {
  index = std::clamp(index, 0, GetLength());
  text_.insert(static_cast<size_t>(index), text ? text : "");
}

void CString::Delete(int index, int count) {
  if (index < 0 || index >= GetLength() || count <= 0) return;
  text_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
}

void CString::Truncate(int length) {
  if (length >= 0 && length < GetLength()) text_.resize(static_cast<size_t>(length));
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
  if (!format) {
    text_.clear();
    return;
  }
  va_list measure;
  va_copy(measure, args);
  int needed = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (needed < 0) {
    text_.clear();
    return;
  }
  std::string result(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(result.data(), result.size(), format, args);
  result.resize(static_cast<size_t>(needed));
  text_ = std::move(result);
}

char* CString::GetBuffer(int min_length) {
  size_t wanted = static_cast<size_t>(std::max(min_length, GetLength()));
  text_.resize(wanted);
  return text_.data();
}

char* CString::GetBufferSetLength(int length) {
  text_.resize(static_cast<size_t>(std::max(length, 0)));
  return text_.data();
}

void CString::ReleaseBuffer(int new_length) {
  if (new_length < 0) {
    text_.resize(std::strlen(text_.c_str()));
  } else if (static_cast<size_t>(new_length) <= text_.size()) {
    text_.resize(static_cast<size_t>(new_length));
  }
}
