#include "platform/user/image_list.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/kernel/resources.h"

namespace {

struct Image {
  HBITMAP bitmap = nullptr;
  HBITMAP mask = nullptr;
  COLORREF maskColour = 0;
  bool colourMask = false;
  HICON icon = nullptr;
  int column = 0;  // which image-wide slice of the bitmap
};

struct ImageList {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  std::vector<Image> images;
};

std::mutex g_mutex;
std::map<std::uintptr_t, ImageList> g_lists;
std::uintptr_t g_next = 0x10000;

ImageList* Find(HIMAGELIST himl) {
  auto it = g_lists.find(reinterpret_cast<std::uintptr_t>(himl));
  return it == g_lists.end() ? nullptr : &it->second;
}

// The images a bitmap holds at the list's width; 0 for a handle that is no bitmap.
int SlicesOf(const ImageList& list, HBITMAP bitmap) {
  auto image = qv::BitmapImage(bitmap);
  if (!image) return 0;
  return std::max<int>(1, static_cast<int>(image->Width() / list.cx));
}

int AddSlices(HIMAGELIST himl, HBITMAP bitmap, Image model) {
  std::lock_guard lock(g_mutex);
  ImageList* list = Find(himl);
  if (!list) return -1;
  int slices = SlicesOf(*list, bitmap);
  if (slices == 0) return -1;
  int first = static_cast<int>(list->images.size());
  for (int i = 0; i < slices; ++i) {
    model.bitmap = bitmap;
    model.column = i;
    list->images.push_back(model);
  }
  return first;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx < 1 || cy < 1 || cx > 0x7FFF || cy > 0x7FFF) return nullptr;
  std::lock_guard lock(g_mutex);
  std::uintptr_t id = g_next++;
  g_lists[id] = ImageList{cx, cy, flags & (ILC_MASK | ILC_COLOR32), {}};
  return reinterpret_cast<HIMAGELIST>(id);
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
  std::lock_guard lock(g_mutex);
  return g_lists.erase(reinterpret_cast<std::uintptr_t>(himl)) ? TRUE : FALSE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  if (hbmMask && !qv::BitmapImage(hbmMask)) return -1;
  Image model;
  model.mask = hbmMask;
  return AddSlices(himl, hbmImage, model);
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  Image model;
  model.colourMask = true;
  model.maskColour = crMask;
  return AddSlices(himl, hbmImage, model);
}

int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
  if (!qv::IconImageOf(hicon)) return -1;
  std::lock_guard lock(g_mutex);
  ImageList* list = Find(himl);
  if (!list) return -1;
  Image image;
  image.icon = hicon;
  if (i == -1) {
    list->images.push_back(image);
    return static_cast<int>(list->images.size()) - 1;
  }
  if (i < 0 || i >= static_cast<int>(list->images.size())) return -1;
  list->images[static_cast<std::size_t>(i)] = image;
  return i;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
  std::lock_guard lock(g_mutex);
  ImageList* list = Find(himl);
  if (!list) return FALSE;
  if (i == -1) {
    list->images.clear();
    return TRUE;
  }
  if (i < 0 || i >= static_cast<int>(list->images.size())) return FALSE;
  list->images.erase(list->images.begin() + i);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
  std::lock_guard lock(g_mutex);
  ImageList* list = Find(himl);
  return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  std::lock_guard lock(g_mutex);
  ImageList* list = Find(himl);
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int, int, UINT) {
  {
    std::lock_guard lock(g_mutex);
    ImageList* list = Find(himl);
    if (!list || i < 0 || i >= static_cast<int>(list->images.size())) return FALSE;
  }
  return qv::gdi::DcOf(hdcDst) ? TRUE : FALSE;
}

namespace qv::user {

std::size_t LiveImageListCount() {
  std::lock_guard lock(g_mutex);
  return g_lists.size();
}

bool IsImageList(HIMAGELIST himl) {
  std::lock_guard lock(g_mutex);
  return Find(himl) != nullptr;
}

}  // namespace qv::user
