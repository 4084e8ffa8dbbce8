#include "util/ne_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "util/icon_resource.h"
#include "util/version_resource.h"

namespace {

std::string Win16() { return test::TempDir::ReadFile(std::string(TAVOBJ_TEST_DATA_DIR) + "/exe/win16.exe"); }

TEST(NeResourcesTest, FindsWhatAnIndependentReaderLists) {
  // wrestool -l win16.exe: icon 1 at 0xd0 (304 bytes), group icon 1 at 0x200 (32), version 1 at
  // 0x220 (304): lengths in whole alignment units.
  const std::string bytes = Win16();
  ASSERT_FALSE(bytes.empty());
  util::MemoryBytes file{util::ByteSpan(bytes)};
  util::ExeResources resources;
  ASSERT_TRUE(util::ExeResources::IsImage(file));
  ASSERT_TRUE(resources.Open(file));
  struct Case {
    std::uint16_t type;
    std::size_t offset, size;
  } cases[] = {{util::kResourceIcon, 0xd0, 304}, {util::kResourceGroupIcon, 0x200, 32}, {util::kResourceVersion, 0x220, 304}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(resources.Find(c.type, util::ResourceName::FromId(1), &data)) << c.type;
    EXPECT_EQ(std::string(data.begin(), data.end()), bytes.substr(c.offset, c.size));
    ASSERT_EQ(resources.Names(c.type).size(), 1u);
  }
  // The version resource is in the 16-bit form; its strings as wrestool --raw extracts them.
  std::vector<std::uint8_t> version;
  ASSERT_TRUE(resources.Find(util::kResourceVersion, util::ResourceName::FromId(1), &version));
  std::string text;
  ASSERT_TRUE(util::QueryVersionText(util::ByteSpan(version), "\\StringFileInfo\\040904E4\\FileDescription", &text));
  EXPECT_EQ(text, "Payroll for Windows");
  // The group icon names its image: 32x32 at 1 bit, as icotool lists it.
  std::vector<std::uint8_t> group;
  std::vector<util::IconEntry> entries;
  ASSERT_TRUE(resources.Find(util::kResourceGroupIcon, util::ResourceName::FromId(1), &group));
  ASSERT_TRUE(util::ParseGroupIcon(util::ByteSpan(group), &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].width, 32);
  EXPECT_EQ(entries[0].bit_count, 1);
  EXPECT_FALSE(resources.Find(util::kResourceVersion, util::ResourceName::FromId(2), &version));
}

TEST(NeResourcesTest, SurvivesTruncationAndWildValues) {
  const std::string bytes = Win16();
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    std::string cut = bytes.substr(0, length);
    util::MemoryBytes file{util::ByteSpan(cut)};
    util::ExeResources resources;
    resources.Open(file);
    std::vector<std::uint8_t> data;
    resources.Find(util::kResourceVersion, util::ResourceName::FromId(1), &data);
  }
  for (std::size_t at = 0; at + 2 <= bytes.size(); ++at) {
    for (unsigned wild : {0x0000u, 0x7FFFu, 0x8000u, 0xFFFFu, 0x0018u}) {
      std::string changed = bytes;
      changed[at] = static_cast<char>(wild & 0xFF);
      changed[at + 1] = static_cast<char>(wild >> 8);
      util::MemoryBytes file{util::ByteSpan(changed)};
      util::ExeResources resources;
      resources.Open(file);
      for (std::uint16_t type : {util::kResourceIcon, util::kResourceGroupIcon, util::kResourceVersion}) {
        for (const util::ResourceName& name : resources.Names(type)) {
          std::vector<std::uint8_t> data;
          if (resources.Find(type, name, &data)) {
            ASSERT_NE(changed.find(std::string(data.begin(), data.end())), std::string::npos);
          }
        }
      }
    }
  }
}

}  // namespace
