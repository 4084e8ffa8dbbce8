#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePageTest, RoundTripsEveryByteAndMarksWhatTheCodePageLacks) {
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(platform::WideToAnsi(platform::AnsiToWide(all)), all);
  EXPECT_EQ(platform::AnsiToWide("\x80\x99\xAE"), u"\u20AC\u2122\u00AE");  // euro, trade mark, registered
  EXPECT_EQ(platform::WideToAnsi(u"a\u0100b"), "a?b");                    // outside the code page
  EXPECT_EQ(platform::WideToAnsi(u"x\U0001F600y"), "x?y");                // a pair is one character
  EXPECT_EQ(platform::WideToAnsi(u"\xD800"), "?");                        // a lone half
}

}  // namespace
