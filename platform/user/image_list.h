// Image lists: numbered images of one size, each a picture with an optional mask, as the list view
// shows them beside its items.
// - ImageList_Create(cx, cy, flags, initial, grow): ILC_COLOR32 and ILC_MASK are kept (the colour
//   depth bits otherwise mean nothing here); null for a size below 1 or above 0x7FFF, and with
//   ERROR_NOT_ENOUGH_MEMORY for images of more than 2^24 pixels. Memory running out in any call
//   fails it (-1 or FALSE, ERROR_NOT_ENOUGH_MEMORY) and changes nothing.
// - The list keeps its own copy of every picture: the bitmaps and icons given may be deleted after.
// - ImageList_Add(list, image, mask) cuts a bitmap (any the GDI knows, one no other DC holds) into
//   images of the list's width (a bitmap narrower than one image gives one) and answers the first
//   new index; the mask's white pixels are transparent. AddMasked makes the pixels of the colour
//   transparent; ReplaceIcon(list, -1, icon) adds an icon at the list's size, with an index replaces
//   that image. A list without ILC_MASK keeps no mask: its images draw whole. -1 for an unknown list,
//   bitmap or icon, or an index beyond the count.
// - A 32-bit bitmap with alpha in an ILC_COLOR32 list keeps its alpha and is drawn blended by it.
// - ImageList_Remove(list, -1) removes every image, else one; FALSE for an index beyond the count.
// - ImageList_Draw draws image i at (x, y) through the DC: ILD_NORMAL and ILD_TRANSPARENT draw it
//   over what is there through its mask (the list has no background colour), ILD_IMAGE without the
//   mask, ILD_MASK the mask alone (black where the image shows, white where it is transparent);
//   ILD_BLEND50 (ILD_SELECTED) and ILD_BLEND25 (ILD_FOCUS) mix the highlight colour into the image
//   by a half or a quarter. FALSE for an unknown list, index or DC.
// - ImageList_Destroy frees the list; its handle is refused afterwards.
#pragma once

#include "platform/base/win_types.h"

struct ImageListTag;
using HIMAGELIST = ImageListTag*;

inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR32 = 0x0020;
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr UINT ILD_BLEND25 = 0x0002;
inline constexpr UINT ILD_FOCUS = ILD_BLEND25;
inline constexpr UINT ILD_BLEND50 = 0x0004;
inline constexpr UINT ILD_SELECTED = ILD_BLEND50;
inline constexpr UINT ILD_MASK = 0x0010;
inline constexpr UINT ILD_IMAGE = 0x0020;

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
