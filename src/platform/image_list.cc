#include "tavobj/platform/image_list.h"

#include "tavobj/platform/icon.h"

IMPLEMENT_DYNAMIC(CImageList, CObject)

CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  if (m_bCreated || cx <= 0 || cy <= 0) return FALSE;
  m_bCreated = TRUE;
  m_cx = cx;
  m_cy = cy;
  if (initial > 0) m_Images.reserve(static_cast<size_t>(initial));
  return TRUE;
}

BOOL CImageList::DeleteImageList() {
  if (!m_bCreated) return FALSE;
  for (HICON image : m_Images) DestroyIcon(image);
  m_Images.clear();
  for (int& overlay : m_Overlays) overlay = 0;
  m_bCreated = FALSE;
  return TRUE;
}

BOOL CImageList::GetIconSize(int* cx, int* cy) const {
  if (!m_bCreated) return FALSE;
  *cx = m_cx;
  *cy = m_cy;
  return TRUE;
}

int CImageList::GetImageCount() const { return static_cast<int>(m_Images.size()); }

int CImageList::Add(HICON icon) {
  if (!m_bCreated || !icon) return -1;
  HICON copy = CopyIcon(icon);
  if (!copy) return -1;
  m_Images.push_back(copy);
  return static_cast<int>(m_Images.size()) - 1;
}

BOOL CImageList::SetOverlayImage(int image, int overlay) {
  if (image < 0 || image >= GetImageCount() || overlay < 1 || overlay > kMaxOverlays) return FALSE;
  m_Overlays[overlay] = image + 1;
  return TRUE;
}

int CImageList::GetOverlayImage(int overlay) const {
  if (overlay < 1 || overlay > kMaxOverlays) return -1;
  return m_Overlays[overlay] - 1;
}

HICON CImageList::ExtractIcon(int image) const {
  if (image < 0 || image >= GetImageCount()) return nullptr;
  return CopyIcon(m_Images[static_cast<size_t>(image)]);
}
