#include "util/pe_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

std::string Fixture(const char* name) {
  return test::TempDir::ReadFile(std::string(TAVOBJ_TEST_DATA_DIR) + "/exe/" + name);
}

std::string NameText(const util::ResourceName& name) {
  if (name.is_id) return std::to_string(name.id);
  return std::string(name.text.begin(), name.text.end());
}

TEST(PeResourcesTest, ListsGroupIconsInDirectoryOrder) {
  // Counted by the fixtures' build script and checked with wrestool -l.
  struct Case {
    const char* file;
    const char* names;
  } cases[] = {
      {"app32.exe", "1,2"},
      {"app64.exe", "1"},
      {"named.dll", "ZAPP,5"},  // named resources come before numbered ones
      {"tool310.exe", ""},
  };
  for (const Case& c : cases) {
    std::string bytes = Fixture(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    util::MemoryBytes file{util::ByteSpan(bytes)};
    util::PeResources resources;
    resources.Open(file);
    std::string names;
    for (const util::ResourceName& name : resources.Names(util::kResourceGroupIcon)) {
      names += (names.empty() ? "" : ",") + NameText(name);
    }
    EXPECT_EQ(names, c.names) << c.file;
  }
}

TEST(PeResourcesTest, FindsResourceBytesWhereAnIndependentReaderDoes) {
  // File offsets as pefile maps the resource entries of app32.exe (wrestool -l gives the same
  // sizes, with the offsets as addresses in memory: 0x5f18 for the version).
  std::string bytes = Fixture("app32.exe");
  util::MemoryBytes file{util::ByteSpan(bytes)};
  util::PeResources resources;
  ASSERT_TRUE(resources.Open(file));
  std::vector<std::uint8_t> data;
  ASSERT_TRUE(resources.Find(util::kResourceVersion, util::ResourceName::FromId(1), &data));
  EXPECT_EQ(std::string(data.begin(), data.end()), bytes.substr(0x3718, 560));
  ASSERT_TRUE(resources.Find(util::kResourceGroupIcon, util::ResourceName::FromId(2), &data));
  EXPECT_EQ(data.size(), 20u);
  EXPECT_FALSE(resources.Find(util::kResourceGroupIcon, util::ResourceName::FromId(3), &data));
  util::ResourceName zapp;
  zapp.is_id = false;
  zapp.text = u"zapp";  // names compare without regard to case
  std::string dll = Fixture("named.dll");
  util::MemoryBytes dll_file{util::ByteSpan(dll)};
  ASSERT_TRUE(resources.Open(dll_file));
  EXPECT_TRUE(resources.Find(util::kResourceGroupIcon, zapp, &data));
}

TEST(PeResourcesTest, RefusesWhatIsNotAnImageWithResources) {
  util::PeResources resources;
  const std::string mz("MZ"), tool = Fixture("tool310.exe");
  const util::MemoryBytes empty{util::ByteSpan()}, mz_only{util::ByteSpan(mz)}, tool_file{util::ByteSpan(tool)};
  EXPECT_FALSE(resources.Open(empty));
  EXPECT_FALSE(resources.Open(mz_only));
  EXPECT_FALSE(resources.Open(tool_file));  // no resource directory
  EXPECT_TRUE(resources.Names(util::kResourceGroupIcon).empty());
}

void Put16(std::string* bytes, std::size_t at, unsigned value) {
  (*bytes)[at] = static_cast<char>(value & 0xFF);
  (*bytes)[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string* bytes, std::size_t at, unsigned value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

// An image whose group-icon directory holds `count` entries that all share one name of `length`
// characters and one language directory: every entry points back at the same bytes.
std::string SharedNameImage(unsigned count, unsigned length) {
  const unsigned names_at = 0x18, languages_at = names_at + 16 + count * 8, data_at = languages_at + 24;
  const unsigned text_at = data_at + 16, section_size = text_at + 2 + length * 2;
  std::string section(section_size, '\0');
  Put16(&section, 14, 1);                              // root: one numbered type
  Put32(&section, 16, util::kResourceGroupIcon);
  Put32(&section, 20, 0x80000000u | names_at);
  Put16(&section, names_at + 12, count);               // names: all named
  for (unsigned i = 0; i < count; ++i) {
    Put32(&section, names_at + 16 + i * 8, 0x80000000u | text_at);
    Put32(&section, names_at + 20 + i * 8, 0x80000000u | languages_at);
  }
  Put16(&section, languages_at + 14, 1);               // one language, pointing at the data entry
  Put32(&section, languages_at + 16, 0x409);
  Put32(&section, languages_at + 20, data_at);
  Put32(&section, data_at, 0x1000 + text_at);          // the data: the name's own bytes
  Put32(&section, data_at + 4, 16);
  Put16(&section, text_at, length);
  for (unsigned i = 0; i < length; ++i) Put16(&section, text_at + 2 + i * 2, 'A');

  std::string image(0x200, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  Put32(&image, 0x3C, 0x40);
  image.replace(0x40, 4, std::string("PE\0\0", 4));
  Put16(&image, 0x44, 0x14C);
  Put16(&image, 0x46, 1);                              // one section
  Put16(&image, 0x54, 224);                            // optional header size
  Put16(&image, 0x58, 0x10B);
  Put32(&image, 0x58 + 92, 16);                        // data directories
  Put32(&image, 0x58 + 112, 0x1000);                   // resources at 0x1000
  Put32(&image, 0x58 + 116, section_size);
  Put32(&image, 0x138 + 12, 0x1000);                   // the section: address, size, file offset
  Put32(&image, 0x138 + 16, section_size);
  Put32(&image, 0x138 + 20, 0x200);
  return image + section;
}

TEST(PeResourcesTest, EntriesSharingOneLongNameStayCheap) {
  const std::string image = SharedNameImage(65535, 65535);
  util::MemoryBytes file{util::ByteSpan(image)};
  util::PeResources resources;
  ASSERT_TRUE(resources.Open(file));
  std::vector<util::ResourceName> names = resources.Names(util::kResourceGroupIcon);
  ASSERT_EQ(names.size(), 65535u);
  EXPECT_EQ(names.back().text.size(), util::kMaxListedNameLength);  // listed names are cut
  std::vector<std::uint8_t> data;
  ASSERT_TRUE(resources.FindAt(util::kResourceGroupIcon, 65534, &data));
  EXPECT_EQ(data.size(), 16u);
  util::ResourceName whole;
  whole.is_id = false;
  whole.text.assign(65535, u'a');  // lookups compare the whole name, without regard to case
  EXPECT_TRUE(resources.Find(util::kResourceGroupIcon, whole, &data));
  EXPECT_FALSE(resources.FindAt(util::kResourceGroupIcon, 65535, &data));
}

// Every prefix of a real image, and the image with each header field that locates something
// pointed far away, is read without a fault (the sanitizers watch the reads), and what is found
// comes from the file.
TEST(PeResourcesTest, SurvivesTruncationAndWildOffsets) {
  const std::string bytes = Fixture("named.dll");
  for (std::size_t length = 0; length < bytes.size(); length += length < 1024 ? 1 : 97) {
    std::string cut = bytes.substr(0, length);
    util::MemoryBytes file{util::ByteSpan(cut)};
    util::PeResources resources;
    resources.Open(file);
    for (const util::ResourceName& name : resources.Names(util::kResourceGroupIcon)) {
      std::vector<std::uint8_t> data;
      resources.Find(util::kResourceGroupIcon, name, &data);
    }
  }
  // Flip every 32-bit word of the headers and the resource directory to large values.
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    for (std::uint32_t wild : {0xFFFFFFF0u, 0x7FFFFFFFu, 0x80000000u, 0x00000010u}) {
      std::string changed = bytes;
      for (int i = 0; i < 4; ++i) changed[at + i] = static_cast<char>(wild >> (8 * i));
      util::MemoryBytes file{util::ByteSpan(changed)};
      util::PeResources resources;
      resources.Open(file);
      for (const util::ResourceName& name : resources.Names(util::kResourceGroupIcon)) {
        std::vector<std::uint8_t> data;
        if (resources.Find(util::kResourceGroupIcon, name, &data)) {
          ASSERT_NE(changed.find(std::string(data.begin(), data.end())), std::string::npos);
        }
      }
    }
  }
}

}  // namespace
