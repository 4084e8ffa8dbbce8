#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePageTest, ConvertsBetweenUtf8AndWideTexts) {
  const std::string text = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";  // e acute, euro sign, one character past 16 bits
  const std::u16string wide = u"caf\u00E9 \u20AC \U0001F600";
  EXPECT_EQ(platform::AnsiToWide(text), wide);
  EXPECT_EQ(platform::WideToAnsi(wide), text);
  EXPECT_EQ(platform::WideToAnsi(u"\xD800x"), "\xEF\xBF\xBDx");  // a lone surrogate
}

TEST(CodePageTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  struct Case {
    const char* bytes;
    std::u16string wide;
  } cases[] = {
      {"a\xE9z", u"a\uFFFDz"},          // a 1252 byte alone
      {"\xC0\xAF", u"\uFFFD\uFFFD"},     // overlong slash
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xE2\x82", u"\uFFFD\uFFFD"},     // cut short at the end
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(platform::AnsiToWide(c.bytes), c.wide) << c.bytes;
}

}  // namespace
