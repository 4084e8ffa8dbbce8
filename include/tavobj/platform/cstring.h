// CString: the platform's 8-bit character string with value semantics.
//
// Texts are bytes in the system code page; no operation interprets multi-byte sequences. Every
// operation that takes a const char* accepts null and treats it as the empty text. Positions are
// zero-based; a position or count outside the text is clamped, never read past the end.
#ifndef TAVOBJ_PLATFORM_CSTRING_H_
#define TAVOBJ_PLATFORM_CSTRING_H_

#include <cstdarg>
#include <string>
#include <string_view>

#include "tavobj/platform/types.h"

class CString {
 public:
  CString() = default;
  CString(const char* text) : text_(text ? text : "") {}  // NOLINT: implicit by design
  CString(const char* text, int length);
  CString(const std::string& text) : text_(text) {}  // NOLINT: implicit by design
  CString(std::string_view text) : text_(text) {}    // NOLINT: implicit by design
  CString(char ch, int repeat) : text_(repeat > 0 ? repeat : 0, ch) {}

  CString& operator=(const char* text) {
    text_ = text ? text : "";
    return *this;
  }
  CString& operator=(const std::string& text) {
    text_ = text;
    return *this;
  }
  CString& operator=(char ch) {
    text_.assign(1, ch);
    return *this;
  }

  int GetLength() const { return static_cast<int>(text_.size()); }
  BOOL IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }

  // The text, valid until the string next changes.
  operator const char*() const { return text_.c_str(); }  // NOLINT: implicit by design
  const char* c_str() const { return text_.c_str(); }
  const std::string& str() const { return text_; }

  // The character at `index`, or '\0' when index is outside the text.
  char GetAt(int index) const;
  // Replaces the character at `index`; does nothing when index is outside the text.
  void SetAt(int index, char ch);
  char operator[](int index) const { return GetAt(index); }

  CString& operator+=(const char* text);
  CString& operator+=(const CString& text);
  CString& operator+=(char ch);
  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, const char* b);
  friend CString operator+(const char* a, const CString& b);
  friend CString operator+(const CString& a, char b);

  friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
  friend bool operator==(const CString& a, const char* b) { return a.text_ == (b ? b : ""); }
  friend bool operator<(const CString& a, const CString& b) { return a.text_ < b.text_; }

  // strcmp-style comparisons: negative, zero or positive.
  int Compare(const char* text) const;
  int CompareNoCase(const char* text) const;

  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;

  // Position of the first match at or after `start`, or -1.
  int Find(char ch, int start = 0) const;
  int Find(const char* text, int start = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char* chars) const;

  // ASCII case mapping of the system code page (bytes above 127 are left as they are).
  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  void TrimLeft();
  void TrimRight();
  void Trim() {
    TrimRight();
    TrimLeft();
  }
  int Replace(const char* old_text, const char* new_text);
  int Remove(char ch);
  void Insert(int index, const char* text);
  void Delete(int index, int count = 1);
  void Truncate(int length);

  // printf-style formatting; the result replaces the content.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);

  // Writable buffer of at least `min_length` characters plus a terminator. After writing, call
  // ReleaseBuffer(): with -1 the text ends at the first '\0', otherwise at `new_length`.
  char* GetBuffer(int min_length);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int new_length = -1);

 private:
  std::string text_;
};

#endif  // TAVOBJ_PLATFORM_CSTRING_H_
