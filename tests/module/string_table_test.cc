#include "module/string_table.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

using module::kModuleStringCount;
using module::kModuleStrings;
using module::StringResource;

// Finds a text by bisection, as a lookup by id does; null when the id is absent.
const char* Find(unsigned id) {
  const StringResource* end = kModuleStrings + kModuleStringCount;
  const StringResource* it = std::lower_bound(
      kModuleStrings, end, id, [](const StringResource& r, unsigned key) { return r.id < key; });
  return (it != end && it->id == id) ? it->text : nullptr;
}

TEST(ModuleStringTable, IdsAscendUniqueAndInRange) {
  ASSERT_GT(kModuleStringCount, 0);
  for (int i = 0; i < kModuleStringCount; ++i) {
    SCOPED_TRACE(kModuleStrings[i].id);
    EXPECT_GE(kModuleStrings[i].id, 9000u);
    EXPECT_LE(kModuleStrings[i].id, 12078u);
    ASSERT_NE(kModuleStrings[i].text, nullptr);
    EXPECT_GT(std::strlen(kModuleStrings[i].text), 0u);
    if (i > 0) {
      EXPECT_LT(kModuleStrings[i - 1].id, kModuleStrings[i].id);
    }
  }
}

// Texts that stored names, group lookups, registry keys and user messages rely on byte for byte.
TEST(ModuleStringTable, TextsTheSystemMatchesExactly) {
  struct Case {
    unsigned id;
    const char* text;
  };
  const Case cases[] = {
      {9000, "DESKTOPS.TAV"},
      {9100, "Desktops"},
      {9101, "Policies"},
      {9102, "Rights"},
      {9103, "Nodes"},
      {9104, "Groups"},
      {9105, "Items"},
      {9106, "AppPool"},
      {9107, "Links"},
      {9108, "Targets"},
      {11002, "Unable to launch item.\nNone of the specified targets could be opened."},
      {11030, "Desktop"},
      {11031, "SOFTWARE\\Corvane\\PLX\\4.0\\Desktop Configuration"},
      {11050, "Personal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const char* text = Find(c.id);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), c.text);
  }
}

}  // namespace
