// CImageList: a numbered list of images, shared by tree and list controls that show them by index.
//
// The operations are virtual: a host with real controls derives from it and forwards them to its
// platform image list; the base keeps each image in memory, which is what tests and tavctl use.
// A list holds images only between Create and DeleteImageList (or its destructor). Add takes a copy
// of the icon, so the caller keeps its icon and destroys it when it likes.
#ifndef TAVOBJ_PLATFORM_IMAGE_LIST_H_
#define TAVOBJ_PLATFORM_IMAGE_LIST_H_

#include <vector>

#include "tavobj/platform/object.h"
#include "tavobj/platform/types.h"

// Creation flags, with the platform's values.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR32 = 0x0020;

class CImageList : public CObject {
  DECLARE_DYNAMIC(CImageList)

 public:
  // Overlay images are numbered 1 to this.
  static constexpr int kMaxOverlays = 15;

  CImageList() = default;
  // Destroys the images it holds.
  ~CImageList() override;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  // Makes an empty list of `cx` x `cy` images (`initial` and `grow` are room hints). FALSE when the
  // list exists already or a size is not positive.
  virtual BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // Destroys the list and its images; FALSE when there was none.
  virtual BOOL DeleteImageList();
  // Whether Create made the list and DeleteImageList has not destroyed it.
  BOOL IsCreated() const { return m_bCreated; }
  // The image size given to Create; FALSE, with nothing set, for a list not created.
  virtual BOOL GetIconSize(int* cx, int* cy) const;

  virtual int GetImageCount() const;
  // Adds a copy of `icon` at the end; its index, or -1 for a null icon or a list not created.
  virtual int Add(HICON icon);
  // Makes image `image` overlay `overlay` (1 to kMaxOverlays); FALSE for an index out of range.
  virtual BOOL SetOverlayImage(int image, int overlay);
  // The image registered as overlay `overlay`, or -1 when none is.
  virtual int GetOverlayImage(int overlay) const;
  // A new icon (the caller owns it) with the image at `image`; null out of range.
  virtual HICON ExtractIcon(int image) const;

 private:
  BOOL m_bCreated = FALSE;
  int m_cx = 0;
  int m_cy = 0;
  std::vector<HICON> m_Images;            // owned copies
  int m_Overlays[kMaxOverlays + 1] = {};  // image index + 1 of each overlay; 0 = none
};

#endif  // TAVOBJ_PLATFORM_IMAGE_LIST_H_
