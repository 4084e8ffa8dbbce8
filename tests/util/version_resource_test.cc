#include "util/version_resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "util/pe_image.h"

namespace {

// The version resource of a fixture executable, copied out.
std::string VersionBlock(const char* file) {
  // The fixture folder comes from the TAVOBJ_TEST_DATA_DIR macro, and executables live in its exe
  // subfolder.
  std::string bytes = test::TempDir::ReadFile(std::string(TAVOBJ_TEST_DATA_DIR) + "/exe/" + file);
  util::MemoryBytes source{util::ByteSpan(bytes)};
  util::PeResources resources;
  std::vector<std::uint8_t> data;
  // Either failure, opening the image or finding the resource, yields an empty string, which the
  // callers assert against before they query.
  if (!resources.Open(source) || !resources.Find(util::kResourceVersion, util::ResourceName::FromId(1), &data)) {
    return std::string();
  }
  return std::string(data.begin(), data.end());
}

std::string Text(const std::string& block, const char* path) {
  std::string text;
  return util::QueryVersionText(util::ByteSpan(block), path, &text) ? text : "<none>";
}

TEST(VersionResourceTest, ReadsTheStringsThatAnIndependentReaderReports) {
  // Expected values as exiftool and pefile print them for the fixtures.
  struct Case {
    const char* file;
    const char* path;
    const char* text;
  } cases[] = {
      {"app32.exe", "\\StringFileInfo\\040904E4\\ProductName", "Inventory Suite"},
      {"app32.exe", "\\StringFileInfo\\040904E4\\FileDescription", "Inventory viewer"},
      {"app32.exe", "\\StringFileInfo\\040904E4\\InternalName", "INVVIEW"},
      {"app32.exe", "\\StringFileInfo\\040904e4\\companyname", "Example Tools"},  // keys fold case
      {"app32.exe", "\\StringFileInfo\\040904E4\\Comments", "<none>"},
      {"app32.exe", "\\StringFileInfo\\04070000\\ProductName", "<none>"},
      {"app64.exe", "\\StringFileInfo\\040704B0\\FileDescription", "Datei\xC3\xBC" "berwachung"},  // UTF-8
      {"app64.exe", "\\StringFileInfo\\040704B0\\InternalName", "dateiwacht"},
      {"tool351.exe", "\\StringFileInfo\\040904E4\\ProductName", "<none>"},  // present, but empty
      {"tool351.exe", "\\StringFileInfo\\040904E4\\FileDescription", "Old tool"},
      {"named.dll", "\\StringFileInfo\\040704E4\\ProductName", "Not under the listed translation"},
  };
  for (const Case& c : cases) {
    std::string block = VersionBlock(c.file);
    // ASSERT stops the test at the first fixture whose version resource cannot be read, naming the
    // file.
    ASSERT_FALSE(block.empty()) << c.file;
    EXPECT_EQ(Text(block, c.path), c.text) << c.file << " " << c.path;
  }
}

TEST(VersionResourceTest, TranslationAndFixedInfo) {
  std::string block = VersionBlock("app64.exe");
  // 400 is the length that app64.exe's root node declares for the whole block.
  EXPECT_EQ(util::VersionBlockLength(util::ByteSpan(block)), 400u);
  util::ByteSpan value;
  ASSERT_TRUE(util::QueryVersionValue(util::ByteSpan(block), "\\VarFileInfo\\Translation", &value));
  // The Translation value is one pair of 16-bit numbers, read at offsets 0 and 2: the language,
  // then the code page.
  ASSERT_EQ(value.size(), 4u);
  std::uint16_t language = 0, code_page = 0;
  value.ReadU16(0, &language);
  value.ReadU16(2, &code_page);
  EXPECT_EQ(language, 0x407);
  EXPECT_EQ(code_page, 1200);
  // "\" is the fixed file information: its signature, then the file version 6.0.1.0.
  ASSERT_TRUE(util::QueryVersionValue(util::ByteSpan(block), "\\", &value));
  // 52 bytes is the size of the fixed file information; the file version's halves are its 32-bit
  // words at offsets 8 and 12, so 0x00060000 and 0x00010000 read as 6.0 and 1.0.
  ASSERT_EQ(value.size(), 52u);
  std::uint32_t signature = 0, version_high = 0, version_low = 0;
  value.ReadU32(0, &signature);
  value.ReadU32(8, &version_high);
  value.ReadU32(12, &version_low);
  EXPECT_EQ(signature, 0xFEEF04BDu);
  EXPECT_EQ(version_high, 0x00060000u);
  EXPECT_EQ(version_low, 0x00010000u);
}

// Builds a node of the 16-bit form: lengths, 8-bit key, value and children, each 4-byte aligned.
std::string NarrowNode(const std::string& key, const std::string& value, const std::string& children) {
  // Four header bytes are reserved here and filled in at the end: the total length in bytes 0 and
  // 1, the value length in byte 2, and byte 3 left zero.
  std::string node(4, '\0');
  node += key;
  node += '\0';
  while (node.size() % 4) node += '\0';
  node += value;
  while (node.size() % 4) node += '\0';
  node += children;
  // The length is written last because it counts the key, padding, value and children; for
  // ProductName the header with 12 bytes of key and terminator makes 16, the 10-byte value makes
  // 26, and padding makes 28.
  node[0] = static_cast<char>(node.size() & 0xFF);
  node[1] = static_cast<char>(node.size() >> 8);
  // Only the low byte of the value length is stored, and the values built in this file stay under
  // 256 bytes.
  node[2] = static_cast<char>(value.size());
  return node;
}

TEST(VersionResourceTest, ReadsTheFormOfSixteenBitPrograms) {
  // ProductName's value is built as a std::string of length 10 so that it keeps its terminating
  // NUL, which a plain literal would drop.
  std::string strings = NarrowNode("StringFileInfo", "",
                                   NarrowNode("040904E4", "", NarrowNode("ProductName", std::string("Old Suite\0", 10), "")));
  std::string translation = NarrowNode("VarFileInfo", "", NarrowNode("Translation", std::string("\x09\x04\xE4\x04", 4), ""));
  // The root carries a 52-byte zero value in the place of the fixed information, followed by the
  // two children concatenated.
  std::string block = NarrowNode("VS_VERSION_INFO", std::string(52, '\0'), strings + translation);
  // The root's length covers the whole string here, so the reported block length equals
  // block.size().
  EXPECT_EQ(util::VersionBlockLength(util::ByteSpan(block)), block.size());
  EXPECT_EQ(Text(block, "\\StringFileInfo\\040904E4\\ProductName"), "Old Suite");
  util::ByteSpan value;
  EXPECT_TRUE(util::QueryVersionValue(util::ByteSpan(block), "\\VarFileInfo\\Translation", &value));
  EXPECT_EQ(value.size(), 4u);
}

TEST(VersionResourceTest, DamagedBlocksGiveNoValue) {
  std::string good = VersionBlock("app32.exe");
  ASSERT_FALSE(good.empty());
  // A root that claims more bytes than there are.
  std::string longer = good;
  // Bytes 0 and 1 now give a length of 0x7FFF, more than the block holds, so the block length is 0
  // and no text is found.
  longer[0] = static_cast<char>(0xFF);
  longer[1] = static_cast<char>(0x7F);
  EXPECT_EQ(util::VersionBlockLength(util::ByteSpan(longer)), 0u);
  EXPECT_EQ(Text(longer, "\\StringFileInfo\\040904E4\\ProductName"), "<none>");
  // Not a version block at all.
  EXPECT_EQ(util::VersionBlockLength(util::ByteSpan(std::string("abc"))), 0u);
  EXPECT_EQ(util::VersionBlockLength(util::ByteSpan()), 0u);
  // Every prefix and every single-byte change is read without a fault, and any text found lies
  // inside the block (the sanitizers watch the reads).
  for (std::size_t length = 0; length <= good.size(); ++length) {
    // Each prefix, from empty to the whole block, is queried and the result is ignored: only the
    // absence of a faulting read is tested.
    std::string cut = good.substr(0, length);
    std::string text;
    util::QueryVersionText(util::ByteSpan(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size()),
                           "\\StringFileInfo\\040904E4\\ProductName", &text);
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    // Each byte position in turn is set to each of these four values, with one fresh copy per
    // change.
    for (int wild : {0x00, 0x01, 0x7F, 0xFF}) {
      std::string changed = good;
      changed[at] = static_cast<char>(wild);
      std::string text;
      util::QueryVersionText(util::ByteSpan(changed), "\\StringFileInfo\\040904E4\\ProductName", &text);
      util::ByteSpan value;
      if (util::QueryVersionValue(util::ByteSpan(changed), "\\VarFileInfo\\Translation", &value)) {
        // A Translation value found in a damaged copy must end no later than the copy's last byte.
        ASSERT_LE(value.data() + value.size(), reinterpret_cast<const std::uint8_t*>(changed.data()) + changed.size());
      }
    }
  }
}

}  // namespace
