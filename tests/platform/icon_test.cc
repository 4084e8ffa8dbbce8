#include "tavobj/platform/icon.h"

#include <gtest/gtest.h>

namespace {

TEST(IconTest, CreateChecksSizesAgainstBuffers) {
  EXPECT_EQ(CreateIconFromPixels(0, 16, {}, {}), nullptr);
  EXPECT_EQ(CreateIconFromPixels(2, 2, std::vector<std::uint8_t>(15), std::vector<std::uint8_t>(4)), nullptr);
  EXPECT_EQ(CreateIconFromPixels(2, 2, std::vector<std::uint8_t>(16), std::vector<std::uint8_t>(3)), nullptr);
  HICON icon = CreateIconFromPixels(2, 2, std::vector<std::uint8_t>(16, 7), std::vector<std::uint8_t>(4, 1));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 2);
  EXPECT_EQ(icon->bgra[15], 7);
  HICON copy = CopyIcon(icon);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, icon);
  EXPECT_EQ(copy->bgra, icon->bgra);
  EXPECT_EQ(copy->and_mask, icon->and_mask);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_TRUE(DestroyIcon(copy));
  EXPECT_FALSE(DestroyIcon(nullptr));
}

TEST(IconTest, StockExclamationSurvivesDestroy) {
  HICON stock = LoadStockIcon(IDI_EXCLAMATION);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(stock->width, kLargeIconSize);
  EXPECT_EQ(stock->height, kLargeIconSize);
  EXPECT_TRUE(stock->stock);
  EXPECT_TRUE(DestroyIcon(stock));
  // Still the same, still readable: the destroy above left it alone.
  EXPECT_EQ(LoadStockIcon(IDI_EXCLAMATION), stock);
  int drawn = 0;
  for (std::uint8_t transparent : stock->and_mask) drawn += transparent == 0;
  EXPECT_GT(drawn, 100);
  EXPECT_EQ(LoadStockIcon(32512), nullptr);
  // A copy of a stock icon is the caller's own.
  HICON copy = CopyIcon(stock);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->stock);
  DestroyIcon(copy);
}

}  // namespace
