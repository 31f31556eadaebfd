// Image lists: numbered images of one size, each a picture with an optional mask, as the list view
// shows them beside its items.
// - ImageList_Create(cx, cy, flags, initial, grow): ILC_COLOR32 and ILC_MASK are kept (the colour
//   depth bits otherwise mean nothing here); null for a size below 1 or above 0x7FFF.
// - ImageList_Add(list, image, mask) cuts a bitmap from LoadImageW / LoadBitmapW into images of the
//   list's width (a bitmap narrower than one image gives one) and answers the first new index;
//   AddMasked takes the mask from the colour; ReplaceIcon(list, -1, icon) adds an icon, with an index
//   replaces that image. -1 for an unknown list, bitmap or icon, or an index beyond the count.
// - ImageList_Remove(list, -1) removes every image, else one; FALSE for an index beyond the count.
// - ImageList_Draw checks the list, the index and the DC and answers TRUE; the picture is drawn once
//   the DC can hold pixels (nothing is kept here). FALSE for an unknown list, index or DC.
// - ImageList_Destroy frees the list; its handle is refused afterwards.
#pragma once

#include "platform/base/win_types.h"

struct ImageListTag;
using HIMAGELIST = ImageListTag*;

inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR32 = 0x0020;
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL ImageList_Destroy(HIMAGELIST himl);
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
BOOL ImageList_Remove(HIMAGELIST himl, int i);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);

namespace qv::user {
// Image lists of this process that live now (tests check that nothing stayed created).
std::size_t LiveImageListCount();
// Whether a handle is a live image list.
bool IsImageList(HIMAGELIST himl);
}  // namespace qv::user
