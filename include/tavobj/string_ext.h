// CStringExt: the library's string, and CStringTokens: a text split into at most 100 tokens.
#ifndef TAVOBJ_STRING_EXT_H_
#define TAVOBJ_STRING_EXT_H_

#include "tavobj/platform/cstring.h"
#include "tavobj/platform/types.h"

// The platform string with two overridable edits (Append, Prepend) and helpers: texts loaded by
// resource id across the resource module list, a case-insensitive name hash that the store keeps
// as a key, number conversions, sentence casing, space filling and message boxes.
class CStringExt : public CString {
 public:
  CStringExt() = default;
  CStringExt(const char* text) : CString(text) {}  // NOLINT: implicit by design
  CStringExt(const CString& text) : CString(text) {}  // NOLINT: implicit by design
  CStringExt(const CStringExt&) = default;
  // Empty, then LoadString(id, module).
  CStringExt(UINT id, HMODULE module);

  CStringExt& operator=(const char* text) {
    CString::operator=(text);
    return *this;
  }
  CStringExt& operator=(const CString& text) {
    CString::operator=(text);
    return *this;
  }
  CStringExt& operator=(const CStringExt& text) = default;

  // Appends `text` at the end. Derived classes add their own joining rules.
  virtual void Append(const char* text);
  // Puts `text` in front of the current content.
  virtual void Prepend(const char* text);

  // 1 when `text` occurs anywhere in the string (case-sensitive); the empty text always occurs.
  int Contains(const char* text) const;

  // Loads string `id`. With a module: from that module alone (made current for the lookup).
  // Without: from the current resource module, then from each module of the resource module list
  // in slot order up to the first empty slot. Non-zero when found; the string is empty otherwise.
  int LoadString(UINT id, HMODULE module = nullptr);

  // First character upper case, all others lower case.
  void MakeSentence();
  // The leading whole number by the rules of atol (0 when none).
  LONG AsInt() const;
  // The leading number by the rules of atof, narrowed to float.
  float AsFloat() const;
  // The ELF hash of the upper-cased text: abc and ABC give 17763, the empty text 0.
  DWORD Hash() const;
  // Replaces the content by n spaces (empty when n <= 0).
  void SpacePad(int n);
  // Shows the text in a message box owned by the host's active pop-up and returns the button
  // chosen. A null caption takes the application's name.
  int MessageBox(UINT type = 0, const char* caption = nullptr) const;
  // Sends the text to the debugger output.
  void OutputDebug() const;
};

// At most 100 tokens, held by value in fixed slots.
class CStringTokens {
 public:
  static constexpr int kCapacity = 100;

  CStringTokens() = default;
  CStringTokens(const CStringTokens&) = default;
  CStringTokens& operator=(const CStringTokens&) = default;
  ~CStringTokens() { Clear(); }

  // Splits `text` at every run of `delimiter`; returns the count.
  int Parse(const char* text, char delimiter);
  // Splits `text` at every run of characters of `delimiters` (at most 259 of them are used).
  // Empty tokens never occur; tokens after the 100th are dropped. Returns the count; 0 for a null
  // or empty text or delimiter set.
  int Parse(const char* text, const char* delimiters);

  // Stores the text in the next slot; ignored when all 100 are in use.
  void Add(const char* text);
  // The same with the decimal text of n.
  void Add(int n);

  // A copy of token i, or an empty string when i is out of range.
  CStringExt operator[](int i) const;
  int GetCount() const { return m_nCount; }
  // Tokens 0 to count - 1 joined with `separator` between them.
  CStringExt Merge(char separator) const;
  void Clear();

 private:
  CStringExt m_Tokens[kCapacity];
  int m_nCount = 0;
};

#endif  // TAVOBJ_STRING_EXT_H_
