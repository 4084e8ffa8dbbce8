#include "tavobj/module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tavobj/platform/icon.h"
#include "tavobj/platform/resource.h"

namespace {

// The resource module list lives as long as the process and is never emptied, and ctest runs each
// test in a process of its own while a plain run of the program shares one list: every test here
// holds whatever the list looks like when it starts.

int FilledSlots() {
  int filled = 0;
  while (filled < kTavResourceSlots && GetTavResourceModule(filled)) ++filled;
  return filled;
}

// A resource module with one icon of a single colour at both sizes.
HMODULE ModuleWithIcon(const char* name, int id, std::uint8_t blue) {
  HMODULE module = CreateResourceModule(name);
  auto solid = [blue](int size) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < size * size; ++i) pixels.insert(pixels.end(), {blue, 0, 0, 0xFF});
    return CreateIconFromPixels(size, size, pixels, std::vector<std::uint8_t>(size * size, 0));
  };
  AddIconResource(module, static_cast<UINT>(id), solid(kLargeIconSize), solid(kSmallIconSize));
  return module;
}

// Fills the list to the last slot with empty modules.
void FillAllSlots() {
  while (FilledSlots() < kTavResourceSlots) TavObjAddRes(CreateResourceModule("filler"));
}

TEST(ModuleTest, TheLibrarysOwnModuleIsInSlotZeroFromLoad) {
  HMODULE own = GetTavObjModule();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(GetTavResourceModule(0), own);
  EXPECT_STREQ(GetResourceModuleName(own), "TAVOBJ");
  EXPECT_EQ(GetTavResourceModule(-1), nullptr);
  EXPECT_EQ(GetTavResourceModule(kTavResourceSlots), nullptr);
}

TEST(ModuleTest, LoadTavIconSearchesTheListInSlotOrder) {
  constexpr int kHostIconId = 15500;
  const int filled_before = FilledSlots();
  if (filled_before > kTavResourceSlots - 2) GTEST_SKIP() << "the resource module list is already full";

  // Two host modules, both with the same id: the one in the lower slot wins. The second also
  // holds an icon id of the library's own, which is found in slot 0 first.
  HMODULE first = ModuleWithIcon("first", kHostIconId, 0x11);
  HMODULE second = ModuleWithIcon("second", kHostIconId, 0x22);
  AddIconResource(
      second, 14001,
      CreateIconFromPixels(32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 0x33), std::vector<std::uint8_t>(32 * 32, 0)),
      nullptr);
  TavObjAddRes(first);
  TavObjAddRes(second);

  HICON icon = LoadTavIcon(kHostIconId, 0);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 32);
  EXPECT_EQ(icon->bgra[0], 0x11);
  DestroyIcon(icon);
  icon = LoadTavIcon(kHostIconId, 1);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 16);
  EXPECT_EQ(icon->bgra[0], 0x11);
  DestroyIcon(icon);
  icon = LoadTavIcon(14001, 0);
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(icon->bgra[0], 0x33);
  DestroyIcon(icon);
}

TEST(ModuleTest, AddResFillsTheFreeSlotsInOrderAndIgnoresTheRest) {
  // With the library's own module in slot 0 (the module entry's call), eleven more calls make
  // twelve in all: slots 1..9 take the first nine, the last two are ignored.
  const int filled_before = FilledSlots();
  ASSERT_GE(filled_before, 1);
  std::vector<HMODULE> added;
  for (int i = 0; i < 11; ++i) {
    added.push_back(CreateResourceModule(("host " + std::to_string(i)).c_str()));
    TavObjAddRes(added.back());
  }
  EXPECT_EQ(FilledSlots(), kTavResourceSlots);
  EXPECT_EQ(GetTavResourceModule(0), GetTavObjModule());
  for (int slot = filled_before; slot < kTavResourceSlots; ++slot) {
    EXPECT_EQ(GetTavResourceModule(slot), added[static_cast<size_t>(slot - filled_before)]) << slot;
  }
  for (size_t i = static_cast<size_t>(kTavResourceSlots - filled_before); i < added.size(); ++i) {
    for (int slot = 0; slot < kTavResourceSlots; ++slot) EXPECT_NE(GetTavResourceModule(slot), added[i]);
  }
  // A full list ignores even a module that is already in it.
  HMODULE last = GetTavResourceModule(kTavResourceSlots - 1);
  TavObjAddRes(GetTavObjModule());
  EXPECT_EQ(GetTavResourceModule(kTavResourceSlots - 1), last);
}

TEST(ModuleTest, LoadTavIconGivesTheLibrarysIconsAtBothSizes) {
  struct Case {
    int id;
    int small;
    int edge;
  };
  const Case cases[] = {{14001, 1, 16}, {14001, 0, 32}, {14000, 1, 16}, {14002, 0, 32}, {14003, 7, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " small=" << c.small);
    HICON icon = LoadTavIcon(c.id, c.small);
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->stock);
    EXPECT_EQ(icon->width, c.edge);
    EXPECT_EQ(icon->height, c.edge);
    int drawn = 0;
    for (std::uint8_t transparent : icon->and_mask) drawn += transparent == 0;
    EXPECT_GT(drawn, 0);
    EXPECT_TRUE(DestroyIcon(icon));
  }
}

TEST(ModuleTest, AMissingIconGivesTheStockExclamationIcon) {
  const HICON stock = LoadStockIcon(IDI_EXCLAMATION);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(LoadTavIcon(31999, 0), stock);
  EXPECT_EQ(LoadTavIcon(31999, 1), stock);
  EXPECT_EQ(LoadTavIcon(-1, 0), stock);

  // Also with every slot in use, and for an icon that only a module left out of the list holds.
  FillAllSlots();
  TavObjAddRes(ModuleWithIcon("left out", 31998, 0x44));
  EXPECT_EQ(LoadTavIcon(31999, 0), stock);
  EXPECT_EQ(LoadTavIcon(31998, 1), stock);
  EXPECT_TRUE(DestroyIcon(LoadTavIcon(31998, 0)));  // destroying the stock icon leaves it alone
  EXPECT_EQ(stock->width, kLargeIconSize);

  // The library's own icons are still found.
  HICON own = LoadTavIcon(14001, 1);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, stock);
  EXPECT_EQ(own->width, kSmallIconSize);
  DestroyIcon(own);
}

TEST(ModuleTest, InitTavObjJoinsTheLibrarysTextsToTheFrameworkChain) {
  InitTavObj();
  InitTavObj();  // a second call changes nothing
  char buffer[64] = {};
  ASSERT_GT(AfxLoadStringFromChain(9000, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "DESKTOPS.TAV");
  ASSERT_GT(AfxLoadStringFromChain(11030, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Desktop");
  EXPECT_EQ(AfxLoadStringFromChain(8999, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");

  // A short buffer takes what fits and stays terminated.
  char small[5];
  EXPECT_EQ(AfxLoadStringFromChain(9000, small, sizeof small), 4);
  EXPECT_STREQ(small, "DESK");
}

}  // namespace
