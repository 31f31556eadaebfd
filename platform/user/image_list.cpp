/*
 * Keeps image lists in one table guarded by a mutex and draws them through the GDI. A handle is a
 * number that keys the table, not a pointer. Adding copies the list's shape, reads and cuts the
 * bitmap or icon without the lock, then locks and finds the list again, since another thread may
 * have destroyed it meanwhile. Drawing likewise copies one image out before it touches the DC. The
 * entries that add or draw images run inside Guarded, so an exception becomes a failed answer.
 */
#include "platform/user/image_list.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/icons.h"
#include "platform/gdi/shapes.h"
#include "platform/kernel/resources.h"

namespace {

// An image as the list keeps it: its own copy, cx x cy pixels top-down as 0xAARRGGBB. A masked list
// keeps which pixels are transparent, and those pixels black, as the mask-then-paint drawing needs.
struct Image {
  std::vector<std::uint32_t> pixels;
  std::vector<bool> transparent;  // empty: every pixel shows
  bool alpha = false;             // 32-bit pixels whose alpha is used
};

// ImageList_Create lets in only sizes of at least 1, which Slices relies on when it divides by cx.
// The flags hold no bits but ILC_MASK and ILC_COLOR32.
struct ImageList {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  std::vector<Image> images;
};

// Guards g_lists and g_next. It is not recursive, so code holding it must not call Shape or
// AddImages, which lock it themselves.
std::mutex g_mutex;
std::map<std::uintptr_t, ImageList> g_lists;
// Counts up for each list and is not set back, so the handle of a destroyed list does not come to
// mean a newer one.
std::uintptr_t g_next = 0x10000;

// The caller holds g_mutex, and the pointer is good only until it lets go, because another thread
// may then erase the list.
ImageList* Find(HIMAGELIST himl) {
  auto it = g_lists.find(reinterpret_cast<std::uintptr_t>(himl));
  return it == g_lists.end() ? nullptr : &it->second;
}

// The negative height asks for top-down rows, so the first pixel in the buffer is the top left
// one. Rows of 32-bit pixels need no padding, so a plain array of width times height fits.
BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The pixels are held at 32 bits whatever the source was. The depth is the source bitmap's own,
// and Slices uses it to decide whether the top byte can be alpha.
struct Picture {
  int width = 0;
  int height = 0;
  int depth = 0;
  std::vector<std::uint32_t> pixels;
};

// A bitmap's pixels, top-down at 32 bits; nothing for a handle that is no bitmap or that another DC holds.
std::optional<Picture> PixelsOf(HBITMAP bitmap) {
  BITMAP bm{};
  // GetObjectW must fill exactly one BITMAP, which turns away handles to other kinds of object.
  if (!bitmap || GetObjectW(bitmap, sizeof(bm), &bm) != static_cast<int>(sizeof(bm)) || bm.bmWidth < 1 ||
      bm.bmHeight < 1)
    return std::nullopt;
  Picture picture{bm.bmWidth, bm.bmHeight, bm.bmBitsPixel, {}};
  picture.pixels.resize(static_cast<std::size_t>(bm.bmWidth) * static_cast<std::size_t>(bm.bmHeight));
  BITMAPINFO info = TopDown32(bm.bmWidth, bm.bmHeight);
  HDC dc = CreateCompatibleDC(nullptr);
  int lines =
      dc ? GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), picture.pixels.data(), &info, DIB_RGB_COLORS) : 0;
  if (dc) DeleteDC(dc);
  // Fewer rows than asked for counts as failure, so a half-read picture is not used.
  if (lines != bm.bmHeight) return std::nullopt;
  // GetDIBits gives colours only; a 32-bit DIB section's own bytes carry its alpha.
  DIBSECTION ds{};
  // Only a DIB section fills the whole DIBSECTION structure. Other bitmaps skip this step and keep
  // the colours alone.
  if (bm.bmBitsPixel == 32 && GetObjectW(bitmap, sizeof(ds), &ds) == static_cast<int>(sizeof(ds)) && ds.dsBm.bmBits &&
      ds.dsBmih.biCompression == BI_RGB) {
    const auto* bytes = static_cast<const std::uint8_t*>(ds.dsBm.bmBits);
    for (int y = 0; y < bm.bmHeight; ++y) {
      // A positive height means the bottom row comes first in memory: with 10 rows, y = 0 reads
      // row 9.
      const int row = ds.dsBmih.biHeight < 0 ? y : bm.bmHeight - 1 - y;
      const std::uint8_t* line = bytes + static_cast<std::size_t>(row) * static_cast<std::size_t>(ds.dsBm.bmWidthBytes);
      for (int x = 0; x < bm.bmWidth; ++x)
        picture
            .pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bm.bmWidth) + static_cast<std::size_t>(x)] |=
            static_cast<std::uint32_t>(line[4 * x + 3]) << 24;
    }
  }
  return picture;
}

// Cuts a picture into images of the list's size (a picture narrower than one image gives one);
// `clear` tells which of its pixels are transparent (null: none).
std::vector<Image> Slices(const ImageList& list, const Picture& picture, const std::vector<bool>* clear) {
  // Columns left over are dropped: a picture 50 wide in a list 16 wide gives 3 images and loses 2
  // columns. One only 10 wide gives a single image, filled up on the right.
  const int count = std::max(1, picture.width / list.cx);
  const bool masked = (list.flags & ILC_MASK) != 0;
  // A 32-bit picture whose top bytes are all zero counts as having no alpha, as blending by it
  // would show nothing. The choice is made once for the whole picture and shared by its slices.
  const bool alpha = (list.flags & ILC_COLOR32) && picture.depth == 32 &&
                     std::any_of(picture.pixels.begin(), picture.pixels.end(), [](std::uint32_t p) { return p >> 24; });
  std::vector<Image> out(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    Image& image = out[static_cast<std::size_t>(n)];
    image.alpha = alpha;
    image.pixels.assign(static_cast<std::size_t>(list.cx) * static_cast<std::size_t>(list.cy), 0);
    // This settles the area the picture does not reach: transparent when a mask or key was given,
    // otherwise opaque black.
    if (masked) image.transparent.assign(image.pixels.size(), clear != nullptr);
    for (int y = 0; y < std::min(list.cy, picture.height); ++y) {
      for (int x = 0; x < list.cx && n * list.cx + x < picture.width; ++x) {
        const std::size_t from = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                 static_cast<std::size_t>(n * list.cx + x);
        const std::size_t to =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(list.cx) + static_cast<std::size_t>(x);
        const bool hidden = masked && clear && (*clear)[from];
        if (masked) image.transparent[to] = hidden;
        // Hidden pixels become zero because drawing ORs the image onto the destination. Without
        // alpha the top byte is dropped as well.
        image.pixels[to] = hidden ? 0 : (alpha ? picture.pixels[from] : picture.pixels[from] & 0xFFFFFF);
      }
    }
  }
  return out;
}

// Appends the images in order and answers the index of the first, or -1 if the list has gone since
// its shape was read.
int AddImages(HIMAGELIST himl, std::vector<Image> images) {
  std::lock_guard lock(g_mutex);
  ImageList* list = Find(himl);
  if (!list) return -1;
  int first = static_cast<int>(list->images.size());
  for (auto& image : images) list->images.push_back(std::move(image));
  return first;
}

// A copy of the size and flags without the images, so the slow GDI work can go on without holding
// the lock.
std::optional<ImageList> Shape(HIMAGELIST himl) {
  std::lock_guard lock(g_mutex);
  const ImageList* list = Find(himl);
  if (!list) return std::nullopt;
  return ImageList{list->cx, list->cy, list->flags, {}};
}

// An icon at the list's size: its picture drawn on black, and its mask on white (white stays where
// the icon is transparent).
std::optional<Image> IconImage(const ImageList& shape, HICON icon) {
  BITMAPINFO info = TopDown32(shape.cx, shape.cy);
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  std::optional<Image> out;
  if (canvas && dc) {
    HGDIOBJ old = SelectObject(dc, canvas);
    const std::size_t count = static_cast<std::size_t>(shape.cx) * static_cast<std::size_t>(shape.cy);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // Both passes share one canvas. The mask is drawn on white first and must be read into `clear`
    // before the canvas is blackened for the picture.
    std::fill(pixels, pixels + count, 0xFFFFFFu);
    bool drawn = DrawIconEx(dc, 0, 0, icon, shape.cx, shape.cy, 0, nullptr, DI_MASK) != FALSE;
    std::vector<bool> clear(count);
    for (std::size_t i = 0; i < count; ++i) clear[i] = (pixels[i] & 0xFFFFFF) != 0;
    std::fill(pixels, pixels + count, 0u);
    drawn = drawn && DrawIconEx(dc, 0, 0, icon, shape.cx, shape.cy, 0, nullptr, DI_IMAGE);
    if (drawn) {
      // The depth of 24 makes Slices ignore alpha, so an icon is drawn through its mask and not
      // blended. The canvas is exactly one image in size, so front() is the whole icon.
      Picture picture{shape.cx, shape.cy, 24, std::vector<std::uint32_t>(pixels, pixels + count)};
      out = std::move(Slices(shape, picture, &clear).front());
    }
    // The canvas must leave the DC before DeleteObject, which fails for a bitmap still selected.
    SelectObject(dc, old);
  }
  if (dc) DeleteDC(dc);
  if (canvas) DeleteObject(canvas);
  return out;
}

BOOL Blit(HDC dc, int x, int y, int cx, int cy, const std::vector<std::uint32_t>& pixels, DWORD rop) {
  BITMAPINFO info = TopDown32(cx, cy);
  // StretchDIBits answers the number of rows copied, so 0 or an error value becomes FALSE.
  return StretchDIBits(dc, x, y, cx, cy, 0, 0, cx, cy, pixels.data(), &info, DIB_RGB_COLORS, rop) > 0;
}

// Per-pixel alpha over the destination, through a premultiplied 32-bit picture.
BOOL BlendOnto(HDC dc, int x, int y, int cx, int cy, const std::vector<std::uint32_t>& pixels) {
  BITMAPINFO info = TopDown32(cx, cy);
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC source = CreateCompatibleDC(nullptr);
  BOOL done = FALSE;
  if (canvas && source) {
    auto* out = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const std::uint32_t p = pixels[i], a = p >> 24;
      // AlphaBlend expects colours already multiplied by their alpha. A channel of 200 at alpha
      // 128 gives (25600 + 127) / 255 = 100.
      auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      out[i] = (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) | scale(p & 0xFF);
    }
    HGDIOBJ old = SelectObject(source, canvas);
    // The constant alpha of 255 leaves the pixels' own alpha as the only factor.
    done = AlphaBlend(dc, x, y, cx, cy, source, 0, 0, cx, cy, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    SelectObject(source, old);
  }
  if (source) DeleteDC(source);
  if (canvas) DeleteObject(canvas);
  return done;
}

// The highlight mixed into the image: half of it for ILD_BLEND50, a quarter for ILD_BLEND25.
void Blend(std::vector<std::uint32_t>& pixels, const std::vector<bool>& transparent, UINT style) {
  const COLORREF tint = GetSysColor(COLOR_HIGHLIGHT);
  const std::uint32_t share = (style & ILD_BLEND50) ? 2 : 1;  // quarters of the highlight
  // Ordered blue, green, red to match the shifts of 0, 8 and 16 bits in the loop below, since a
  // COLORREF holds its channels the other way round.
  const std::uint32_t parts[3] = {GetBValue(tint), GetGValue(tint), GetRValue(tint)};
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Transparent pixels must stay black, or the OR step in ImageList_Draw would tint the
    // background.
    if (!transparent.empty() && transparent[i]) continue;
    std::uint32_t p = pixels[i] & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t own = (pixels[i] >> (8 * c)) & 0xFF;
      // With an own value of 100 and a highlight of 200, the half mix gives (200 + 200) / 4 = 100
      // + 0, while a quarter gives (300 + 200) / 4 = 125.
      p |= ((own * (4 - share) + parts[c] * share) / 4) << (8 * c);
    }
    pixels[i] = p;
  }
}

// Runs an entry's work; memory running out answers `failed` instead of leaving the call.
template <class T, class Work>
T Guarded(T failed, Work work) {
  try {
    return work();
  } catch (const std::exception&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failed;
  }
}

constexpr long long kMostPixels = 1LL << 24;  // an image's pixels at the most

// An unreadable mask fails the whole call, so the image is not added without it.
int AddWithMask(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  auto shape = Shape(himl);
  auto picture = PixelsOf(hbmImage);
  if (!shape || !picture) return -1;
  std::vector<bool> clear;
  if (hbmMask) {
    auto mask = PixelsOf(hbmMask);
    if (!mask) return -1;
    // The mask's white pixels are transparent; where it is smaller than the image, the image shows.
    clear.assign(picture->pixels.size(), false);
    // Only the area both bitmaps share is read, which keeps the indexes inside each one's pixels.
    for (int y = 0; y < std::min(picture->height, mask->height); ++y)
      for (int x = 0; x < std::min(picture->width, mask->width); ++x)
        clear[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture->width) + static_cast<std::size_t>(x)] =
            (mask->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(mask->width) +
                          static_cast<std::size_t>(x)] &
             0xFFFFFF) != 0;
  }
  return AddImages(himl, Slices(*shape, *picture, hbmMask ? &clear : nullptr));
}

int AddWithKey(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  auto shape = Shape(himl);
  auto picture = PixelsOf(hbmImage);
  if (!shape || !picture) return -1;
  // The DIB's 0x00RRGGBB against the COLORREF's 0x00BBGGRR.
  const std::uint32_t key = (static_cast<std::uint32_t>(GetRValue(crMask)) << 16) |
                            (static_cast<std::uint32_t>(GetGValue(crMask)) << 8) | GetBValue(crMask);
  std::vector<bool> clear(picture->pixels.size());
  // The top byte is left out, so a pixel matches by colour whatever its alpha. For RGB(255, 128,
  // 0) the COLORREF is 0x0080FF and the key 0xFF8000.
  for (std::size_t i = 0; i < clear.size(); ++i) clear[i] = (picture->pixels[i] & 0xFFFFFF) == key;
  return AddImages(himl, Slices(*shape, *picture, &clear));
}

// Draws the icon before taking the lock, then stores it by appending or by replacing, and answers
// the index it went to.
int PutIcon(HIMAGELIST himl, int i, HICON hicon) {
  auto shape = Shape(himl);
  if (!shape || !qv::IconImageOf(hicon)) return -1;
  auto image = IconImage(*shape, hicon);
  if (!image) return -1;
  std::lock_guard lock(g_mutex);
  ImageList* list = Find(himl);
  if (!list) return -1;
  if (i == -1) {
    list->images.push_back(std::move(*image));
    return static_cast<int>(list->images.size()) - 1;
  }
  // Tested under the same lock as the assignment, because images may have been removed while the
  // icon was being drawn.
  if (i < 0 || i >= static_cast<int>(list->images.size())) return -1;
  list->images[static_cast<std::size_t>(i)] = std::move(*image);
  return i;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx < 1 || cy < 1 || cx > 0x7FFF || cy > 0x7FFF) return nullptr;
  // The bound is inclusive: 4096 x 4096 is exactly 2^24 and passes, 4097 x 4096 does not.
  if (static_cast<long long>(cx) * cy > kMostPixels) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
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
  return Guarded(-1, [&] { return AddWithMask(himl, hbmImage, hbmMask); });
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  return Guarded(-1, [&] { return AddWithKey(himl, hbmImage, crMask); });
}

int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
  return Guarded(-1, [&] { return PutIcon(himl, i, hicon); });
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
  // Later images move down by one, so indexes held by callers shift: after removing 1, the old
  // image 2 answers to 1.
  list->images.erase(list->images.begin() + i);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
  std::lock_guard lock(g_mutex);
  ImageList* list = Find(himl);
  // An unknown list answers 0, the same as an empty one. IsImageList tells them apart.
  return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  std::lock_guard lock(g_mutex);
  ImageList* list = Find(himl);
  // Both pointers are needed: if either is null, neither value is written.
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Image image;
    int cx, cy;
    {
      std::lock_guard lock(g_mutex);
      ImageList* list = Find(himl);
      if (!list || i < 0 || i >= static_cast<int>(list->images.size())) return FALSE;
      // Working on a copy lets the lock go before drawing and lets Blend change the pixels without
      // altering the list.
      image = list->images[static_cast<std::size_t>(i)];
      cx = list->cx;
      cy = list->cy;
    }
    if (!qv::gdi::DcOf(hdcDst)) return FALSE;
    // ILD_MASK is tested first, so it wins over the blend and image styles when they are combined.
    if (fStyle & ILD_MASK) {
      // Black where the image shows, white where it is transparent.
      std::vector<std::uint32_t> mask(image.pixels.size(), 0);
      for (std::size_t p = 0; p < mask.size(); ++p)
        if (!image.transparent.empty() && image.transparent[p]) mask[p] = 0xFFFFFF;
      return Blit(hdcDst, x, y, cx, cy, mask, SRCCOPY);
    }
    if (fStyle & (ILD_BLEND25 | ILD_BLEND50)) Blend(image.pixels, image.transparent, fStyle);
    // The mask is not needed on this path: Slices zeroed the alpha of hidden pixels too, so they
    // blend to nothing.
    if (image.alpha && !(fStyle & ILD_IMAGE)) return BlendOnto(hdcDst, x, y, cx, cy, image.pixels);
    if (image.transparent.empty() || (fStyle & ILD_IMAGE)) return Blit(hdcDst, x, y, cx, cy, image.pixels, SRCCOPY);
    // The mask clears where the image shows, then the image (black where transparent) is painted in.
    std::vector<std::uint32_t> mask(image.pixels.size());
    for (std::size_t p = 0; p < mask.size(); ++p) mask[p] = image.transparent[p] ? 0xFFFFFF : 0;
    // The order matters. The AND blackens the destination where the image shows and keeps the
    // rest; the OR then puts the colours into the black and adds nothing elsewhere. If the AND
    // fails, the OR is not tried.
    return Blit(hdcDst, x, y, cx, cy, mask, SRCAND) && Blit(hdcDst, x, y, cx, cy, image.pixels, SRCPAINT);
  });
}

namespace qv::user {

std::size_t LiveImageListCount() {
  std::lock_guard lock(g_mutex);
  return g_lists.size();
}

// Null answers false, because handles start at 0x10000.
bool IsImageList(HIMAGELIST himl) {
  std::lock_guard lock(g_mutex);
  return Find(himl) != nullptr;
}

}  // namespace qv::user
