// The fixed images at the head of every image list that configurations fill: their places are
// fixed by the order in which CNodeObj::PopulateImageList adds them to a list that holds no image.
#ifndef TAVOBJ_DELIVERY_NODE_IMAGES_H_
#define TAVOBJ_DELIVERY_NODE_IMAGES_H_

namespace delivery {

enum FixedImage : int {
  kItemImage = 0,           // icon 14003: a node other than a group that has no icon of its own
  kGroupImage = 1,          // icon 14001: a group without an icon of its own, or icons not extracted
  kConfigurationImage = 2,  // icon 14000: for the caller
  kShortcutOverlayImage = 3,  // icon 14002: registered as overlay kShortcutOverlay
  kFixedImageCount = 4,
};

// The overlay number under which kShortcutOverlayImage is registered.
constexpr int kShortcutOverlay = 1;

}  // namespace delivery

#endif  // TAVOBJ_DELIVERY_NODE_IMAGES_H_
