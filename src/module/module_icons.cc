#include "module/module_icons.h"

#include <cstdint>
#include <vector>

#include "tavobj/platform/icon.h"
#include "tavobj/platform/resource.h"

namespace module {

namespace {

struct Color {
  std::uint8_t blue, green, red;
};

constexpr Color kBlack = {0x00, 0x00, 0x00};
constexpr Color kNavy = {0x80, 0x00, 0x00};
constexpr Color kTeal = {0x80, 0x80, 0x00};
constexpr Color kYellow = {0x40, 0xC8, 0xF0};
constexpr Color kGrey = {0xC0, 0xC0, 0xC0};
constexpr Color kWhite = {0xFF, 0xFF, 0xFF};

// A transparent canvas on which shapes are painted in units of 1/16 of the edge, so that one
// drawing serves both sizes.
class Canvas {
 public:
  explicit Canvas(int size)
      : size_(size), bgra_(static_cast<size_t>(size) * size * 4, 0), mask_(static_cast<size_t>(size) * size, 1) {}

  // Fills the rectangle [left, right) x [top, bottom), in sixteenths of the edge.
  void Fill(int left, int top, int right, int bottom, Color color) {
    for (int y = top * size_ / 16; y < bottom * size_ / 16; ++y) {
      for (int x = left * size_ / 16; x < right * size_ / 16; ++x) {
        size_t pixel = static_cast<size_t>(y) * size_ + x;
        bgra_[pixel * 4 + 0] = color.blue;
        bgra_[pixel * 4 + 1] = color.green;
        bgra_[pixel * 4 + 2] = color.red;
        bgra_[pixel * 4 + 3] = 0xFF;
        mask_[pixel] = 0;
      }
    }
  }
  // A rectangle with a one-sixteenth black border.
  void Box(int left, int top, int right, int bottom, Color inside) {
    Fill(left, top, right, bottom, kBlack);
    Fill(left + 1, top + 1, right - 1, bottom - 1, inside);
  }

  HICON Make() { return CreateIconFromPixels(size_, size_, bgra_, mask_); }

 private:
  int size_;
  std::vector<std::uint8_t> bgra_;
  std::vector<std::uint8_t> mask_;
};

void DrawMonitor(Canvas& canvas) {
  canvas.Box(1, 2, 15, 12, kTeal);
  canvas.Fill(6, 12, 10, 13, kBlack);
  canvas.Fill(4, 13, 12, 15, kGrey);
}

void DrawFolder(Canvas& canvas) {
  canvas.Box(1, 3, 7, 6, kYellow);
  canvas.Box(1, 5, 15, 14, kYellow);
}

void DrawOverlayArrow(Canvas& canvas) {
  canvas.Box(0, 9, 7, 16, kWhite);
  canvas.Fill(2, 11, 5, 12, kBlack);
  canvas.Fill(4, 11, 5, 14, kBlack);
  canvas.Fill(2, 13, 3, 14, kBlack);
}

void DrawApplicationWindow(Canvas& canvas) {
  canvas.Box(1, 2, 15, 14, kWhite);
  canvas.Fill(2, 3, 14, 5, kNavy);
}

void AddIcon(HMODULE module, int id, void (*draw)(Canvas&)) {
  Canvas large(kLargeIconSize), small(kSmallIconSize);
  draw(large);
  draw(small);
  AddIconResource(module, static_cast<UINT>(id), large.Make(), small.Make());
}

}  // namespace

void AddModuleIcons(HMODULE module) {
  AddIcon(module, kConfigurationIconId, DrawMonitor);
  AddIcon(module, kGroupIconId, DrawFolder);
  AddIcon(module, kOverlayIconId, DrawOverlayArrow);
  AddIcon(module, kItemIconId, DrawApplicationWindow);
}

}  // namespace module
