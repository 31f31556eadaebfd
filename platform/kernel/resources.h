// Resources of loaded modules: lookup, raw data, string tables, bitmaps, icons and dialog templates.
// Everything is read from the module's compiled resource file; every size inside a resource is
// checked before it is used, so a broken resource gives an error and never a read past its data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/kernel/res_file.h"

inline LPWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id)); }
inline bool IS_INTRESOURCE(const void* p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }

inline const LPCWSTR RT_BITMAP = MAKEINTRESOURCEW(2);
inline const LPCWSTR RT_ICON = MAKEINTRESOURCEW(3);
inline const LPCWSTR RT_DIALOG = MAKEINTRESOURCEW(5);
inline const LPCWSTR RT_STRING = MAKEINTRESOURCEW(6);
inline const LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);
inline const LPCWSTR RT_GROUP_ICON = MAKEINTRESOURCEW(14);
inline const LPCWSTR RT_VERSION = MAKEINTRESOURCEW(16);
inline const LPCWSTR RT_MANIFEST = MAKEINTRESOURCEW(24);

inline constexpr WORD LANG_NEUTRAL = 0;

// LoadImageW image kinds and flags the driver uses.
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_CREATEDIBSECTION = 0x2000;
inline constexpr UINT LR_SHARED = 0x8000;

// The system icons LoadImageW gives without a module (instance NULL).
inline const LPCWSTR IDI_WARNING = MAKEINTRESOURCEW(32515);
inline const LPCWSTR IDI_INFORMATION = MAKEINTRESOURCEW(32516);

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

// Module-relative lookup. A name or type is MAKEINTRESOURCEW(id), a text, or "#123" for id 123.
// FindResourceW (and FindResourceExW with LANG_NEUTRAL) takes the language-neutral resource, else
// the one in the user's interface language, else US English, else the first one.
// Errors: ERROR_INVALID_HANDLE (not a loaded module), ERROR_RESOURCE_DATA_NOT_FOUND (the module has
// no resources), ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND,
// ERROR_RESOURCE_LANG_NOT_FOUND (FindResourceExW with a language the resource lacks).
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
// The resource's data (valid while its module stays loaded); LockResource gives the same pointer.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resourceData);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Resources need no freeing; FALSE, as on Windows.
BOOL FreeResource(HGLOBAL resourceData);

// String `id` of the module's string tables (16 strings per block, block id/16 + 1). Copies at
// most bufferMax-1 characters and a NUL and returns the count copied; bufferMax 0 stores a
// read-only pointer to the text (not NUL-terminated) in *(LPCWSTR*)buffer and returns its length.
// An absent string gives 0 and an empty buffer.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);

// IMAGE_BITMAP from an RT_BITMAP resource or, with LR_LOADFROMFILE, from a .bmp file named by a
// Windows path; IMAGE_ICON from an RT_GROUP_ICON resource, picking the image nearest the asked
// size (32 x 32 when 0 is asked). Sizes other than 0 or the bitmap's own are not supported.
// Without a module (instance NULL) IMAGE_ICON gives the system icons IDI_WARNING (a yellow square)
// and IDI_INFORMATION (a blue one) at the asked size (32 x 32 for 0), opaque; any other id
// ERROR_RESOURCE_NAME_NOT_FOUND.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
// Frees an icon from LoadImageW; shared icons (LR_SHARED) stay and the call still succeeds.
BOOL DestroyIcon(HICON icon);

namespace qv {

// A device-independent bitmap as read from a resource or a file: its header, colour table and
// pixel rows (bottom-up unless the height is negative), each row `Stride()` bytes.
struct DibImage {
  BITMAPINFOHEADER header{};
  std::vector<RGBQUAD> colors;
  std::vector<DWORD> masks;  // the three BI_BITFIELDS masks, when present
  std::vector<BYTE> bits;

  LONG Width() const { return header.biWidth; }
  LONG Height() const { return header.biHeight < 0 ? -header.biHeight : header.biHeight; }
  DWORD Stride() const { return ((static_cast<DWORD>(header.biWidth) * header.biBitCount + 31) / 32) * 4; }
};

// Parses a packed DIB (header, masks, colours, then rows). `halfHeight` reads an icon image,
// whose header counts the colour rows and the mask rows together; the mask then goes to *mask.
// ERROR_BAD_FORMAT for a header that is short, of an unknown size, or whose rows lie outside.
std::optional<DibImage> ParseDib(std::span<const std::uint8_t> data, DWORD* error, bool halfHeight = false,
                                 std::vector<BYTE>* mask = nullptr);

struct IconImage {
  DibImage color;
  std::vector<BYTE> mask;  // 1 bit per pixel, rows padded to 4 bytes, same order as the colour rows
};

// The bitmap or icon behind a handle from LoadImageW / LoadBitmapW; null for any other value.
std::shared_ptr<const DibImage> BitmapImage(HBITMAP bitmap);
std::shared_ptr<const IconImage> IconImageOf(HICON icon);
// Forgets a bitmap handle (what DeleteObject does for a bitmap); false for an unknown one.
bool DeleteBitmapImage(HBITMAP bitmap);

struct GroupIconEntry {
  BYTE width = 0;  // 0 means 256
  BYTE height = 0;
  BYTE colorCount = 0;
  WORD planes = 0;
  WORD bitCount = 0;
  DWORD bytesInRes = 0;
  WORD id = 0;  // the RT_ICON resource holding the image
};
// A GRPICONDIR resource: the images of one icon at their sizes and depths.
std::optional<std::vector<GroupIconEntry>> ParseGroupIcon(std::span<const std::uint8_t> data, DWORD* error);

struct DialogItem {
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  ResId windowClass;  // ordinal 0x80 Button, 0x81 Edit, 0x82 Static, 0x83 ListBox, 0x84 ScrollBar,
                      // 0x85 ComboBox, or a class name
  ResId text;         // a text, or an ordinal (the image of an ICON control)
  std::vector<BYTE> creationData;
};

struct DialogTemplate {
  bool extended = false;  // DLGTEMPLATEEX
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  std::optional<ResId> menu;
  std::optional<ResId> windowClass;
  std::u16string title;
  bool hasFont = false;  // DS_SETFONT
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::u16string typeface;
  std::vector<DialogItem> items;
};

// Parses an RT_DIALOG resource (DLGTEMPLATE or DLGTEMPLATEEX); ERROR_BAD_FORMAT when any field
// or control lies outside the data.
std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> data, DWORD* error);

// The data of a resource found by FindResourceW, as a span (empty for a bad handle).
std::span<const std::uint8_t> ResourceBytes(HRSRC resource);

}  // namespace qv
