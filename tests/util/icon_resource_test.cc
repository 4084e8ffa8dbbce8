#include "util/icon_resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tavobj/platform/icon.h"
#include "util/pe_image.h"

namespace {

std::string Fixture(const char* name) {
  return test::TempDir::ReadFile(std::string(TAVOBJ_TEST_DATA_DIR) + "/exe/" + name);
}

std::string Sizes(const std::vector<util::IconEntry>& entries) {
  std::string text;
  for (const util::IconEntry& e : entries) {
    text += (text.empty() ? "" : " ") + std::to_string(e.width) + "x" + std::to_string(e.height) + "x" +
            std::to_string(e.bit_count);
  }
  return text;
}

// BGRA of pixel (x, y).
std::vector<int> Pixel(const util::IconPixels& pixels, int x, int y) {
  const std::uint8_t* p = &pixels.bgra[(y * pixels.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(IconResourceTest, IconFilesListAndDecodeAsAnIndependentReaderDoes) {
  // Directories as icotool -l lists them; pixels as icotool -x extracts them (RGBA there).
  struct Case {
    const char* file;
    const char* sizes;
    int image;
    int corner_x, corner_y;  // a transparent pixel
    int x, y;                // a drawn pixel
    std::vector<int> bgra;
  } cases[] = {
      {"app.ico", "32x32x32 16x16x4 48x48x8", 0, 3, 3, 4, 0, {0x10, 0x20, 0x30, 0xFF}},
      {"app.ico", "32x32x32 16x16x4 48x48x8", 1, 1, 0, 2, 0, {0x00, 0x00, 0x80, 0xFF}},
      {"app.ico", "32x32x32 16x16x4 48x48x8", 2, 5, 5, 47, 47, {0x00, 0x00, 0x80, 0xFF}},
      {"doc.ico", "32x32x24", 0, 7, 0, 8, 8, {0x40, 0x50, 0x60, 0xFF}},
      {"mono.ico", "32x32x1", 0, 15, 15, 16, 0, {0x00, 0x00, 0x80, 0xFF}},
  };
  for (const Case& c : cases) {
    const std::string bytes = Fixture(c.file);
    util::MemoryBytes file{util::ByteSpan(bytes)};
    std::vector<util::IconEntry> entries;
    ASSERT_TRUE(util::ParseIconFile(file, &entries)) << c.file;
    EXPECT_EQ(Sizes(entries), c.sizes);
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(util::IconFileImage(file, entries[c.image], &image));
    util::IconPixels pixels;
    ASSERT_TRUE(util::DecodeIconImage(util::ByteSpan(image), &pixels)) << c.file << " " << c.image;
    EXPECT_EQ(pixels.width, entries[c.image].width);
    EXPECT_EQ(Pixel(pixels, c.corner_x, c.corner_y)[3], 0) << c.file << " " << c.image;
    EXPECT_EQ(pixels.and_mask[c.corner_y * pixels.width + c.corner_x], 1);
    EXPECT_EQ(Pixel(pixels, c.x, c.y), c.bgra) << c.file << " " << c.image;
    EXPECT_EQ(pixels.and_mask[c.y * pixels.width + c.x], 0);
  }
}

TEST(IconResourceTest, GroupIconsOfExecutablesNameTheirImages) {
  // As wrestool -x -t14 piped into icotool -l reports them.
  struct Case {
    const char* file;
    std::uint16_t group;
    const char* sizes;
  } cases[] = {
      {"app32.exe", 1, "32x32x32 16x16x4 48x48x8"},
      {"app32.exe", 2, "32x32x24"},
      {"app64.exe", 1, "32x32x24"},
      {"named.dll", 5, "32x32x32 16x16x4 48x48x8"},
  };
  for (const Case& c : cases) {
    std::string bytes = Fixture(c.file);
    util::MemoryBytes file{util::ByteSpan(bytes)};
    util::PeResources resources;
    ASSERT_TRUE(resources.Open(file));
    std::vector<std::uint8_t> group;
    ASSERT_TRUE(resources.Find(util::kResourceGroupIcon, util::ResourceName::FromId(c.group), &group));
    std::vector<util::IconEntry> entries;
    ASSERT_TRUE(util::ParseGroupIcon(util::ByteSpan(group), &entries));
    EXPECT_EQ(Sizes(entries), c.sizes) << c.file << " " << c.group;
    for (const util::IconEntry& entry : entries) {
      std::vector<std::uint8_t> image;
      util::IconPixels pixels;
      ASSERT_TRUE(resources.Find(util::kResourceIcon, util::ResourceName::FromId(entry.location), &image));
      ASSERT_TRUE(util::DecodeIconImage(util::ByteSpan(image), &pixels));
      EXPECT_EQ(pixels.width, entry.width);
      EXPECT_EQ(pixels.height, entry.height);
    }
  }
}

TEST(IconResourceTest, ChoosesTheImageThatFitsTheSize) {
  auto entry = [](int size, int bits) {
    util::IconEntry e;
    e.width = e.height = size;
    e.bit_count = bits;
    return e;
  };
  std::vector<util::IconEntry> entries = {entry(48, 8), entry(32, 4), entry(32, 32), entry(16, 4)};
  EXPECT_EQ(util::ChooseIconEntry(entries, 32), 2);  // exact size, most colours
  EXPECT_EQ(util::ChooseIconEntry(entries, 16), 3);
  EXPECT_EQ(util::ChooseIconEntry(entries, 24), 2);  // the smallest larger one
  EXPECT_EQ(util::ChooseIconEntry(entries, 64), 0);  // the largest smaller one
  EXPECT_EQ(util::ChooseIconEntry({}, 32), -1);
}

TEST(IconResourceTest, ResamplesToTheRequestedSize) {
  const std::string bytes = Fixture("doc.ico");
  util::MemoryBytes file{util::ByteSpan(bytes)};
  std::vector<util::IconEntry> entries;
  std::vector<std::uint8_t> image;
  util::IconPixels pixels;
  ASSERT_TRUE(util::ParseIconFile(file, &entries));
  ASSERT_TRUE(util::IconFileImage(file, entries[0], &image));
  ASSERT_TRUE(util::DecodeIconImage(util::ByteSpan(image), &pixels));
  HICON small = util::MakeIconOfSize(pixels, kSmallIconSize);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->width, 16);
  // The 8x8 transparent corner of the 32x32 image is the 4x4 corner at half size.
  EXPECT_EQ(small->bgra[3], 0);
  EXPECT_EQ(small->and_mask[3 * 16 + 3], 1);
  EXPECT_EQ(small->and_mask[4 * 16 + 4], 0);
  const std::uint8_t* drawn = &small->bgra[(10 * 16 + 10) * 4];
  EXPECT_EQ(std::vector<int>(drawn, drawn + 4), (std::vector<int>{0x40, 0x50, 0x60, 0xFF}));
  HICON large = util::MakeIconOfSize(pixels, kLargeIconSize);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->bgra, pixels.bgra);
  DestroyIcon(small);
  DestroyIcon(large);
  EXPECT_EQ(util::MakeIconOfSize(util::IconPixels(), 16), nullptr);
}

TEST(IconResourceTest, RefusesDamagedOrUnsupportedImages) {
  const std::string bytes = Fixture("app.ico");
  util::MemoryBytes file{util::ByteSpan(bytes)};
  std::vector<util::IconEntry> entries;
  ASSERT_TRUE(util::ParseIconFile(file, &entries));
  std::vector<std::uint8_t> image;
  ASSERT_TRUE(util::IconFileImage(file, entries[1], &image));
  std::string bitmap(image.begin(), image.end());
  util::IconPixels pixels;
  // Each prefix short of the mask's last row is refused; none is read past.
  for (std::size_t length = 0; length < bitmap.size(); ++length) {
    std::string cut = bitmap.substr(0, length);
    EXPECT_FALSE(util::DecodeIconImage(util::ByteSpan(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size()), &pixels));
  }
  std::string png = "\x89PNG\r\n\x1a\n" + std::string(64, '\0');
  EXPECT_FALSE(util::DecodeIconImage(util::ByteSpan(png), &pixels));
  std::string huge = bitmap;
  huge[4] = 0x00;
  huge[5] = 0x10;  // 4096 pixels wide
  EXPECT_FALSE(util::DecodeIconImage(util::ByteSpan(huge), &pixels));
  // A directory whose entries run past the file, and images placed outside it.
  const std::string short_directory = bytes.substr(0, 6 + 16 * 2), cursor("\0\0\2\0\1\0", 6);
  EXPECT_FALSE(util::ParseIconFile(util::MemoryBytes(util::ByteSpan(short_directory)), &entries));
  util::IconEntry outside;
  outside.location = static_cast<std::uint32_t>(bytes.size()) - 4;
  outside.bytes = 0xFFFFFFFF;
  EXPECT_FALSE(util::IconFileImage(file, outside, &image));
  EXPECT_FALSE(util::ParseIconFile(util::MemoryBytes(util::ByteSpan(cursor)), &entries));  // a cursor file
}

}  // namespace
