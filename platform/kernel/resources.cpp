/*
 * Finds resources in a module's parsed resource file and turns their bytes into strings, bitmaps,
 * icons and dialog descriptions. A lookup yields an HRSRC holding just the module value and an
 * entry number, so later calls unpack it and ask ModuleResources for the file again. The string
 * and image loaders go through FindData, which keeps the file alive while they read. Loaded images
 * are moved into one mutex-guarded table and known from then on by an invented handle value.
 * Lookup and load failures go to the last error, while the parsers report through their error
 * pointer.
 */
#include "platform/kernel/resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/locale_info.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/res_reader.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/machine.h"

static_assert(sizeof(void*) == 8, "resource handles pack a module handle and an entry index");

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr WORD kRtBitmap = 2, kRtIcon = 3, kRtString = 6, kRtGroupIcon = 14;
constexpr DWORD kDsSetFont = 0x40;

// An HRSRC packs the module handle (a 64K-aligned 32-bit value) above the entry's index + 1.
HRSRC PackResource(HMODULE module, std::size_t index) {
  // Module 0x10000 with entry index 4 gives 0x100000005. The + 1 keeps the low 16 bits of entry 0
  // from being zero, which Unpack takes as "no resource".
  auto m = static_cast<std::uint64_t>(reinterpret_cast<uintptr_t>(module));
  return reinterpret_cast<HRSRC>(static_cast<uintptr_t>((m << 16) | (index + 1)));
}

// What an HRSRC stands for. `entry` points into `file`, so it must not be used after `file` is
// released; a null `entry` means the handle was refused.
struct Located {
  std::shared_ptr<const qv::ResFile> file;
  const qv::ResEntry* entry = nullptr;
  HMODULE module = nullptr;
};

Located Unpack(HRSRC resource) {
  auto v = static_cast<std::uint64_t>(reinterpret_cast<uintptr_t>(resource));
  Located out;
  if ((v & 0xFFFF) == 0) return out;
  out.module = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(v >> 16));
  std::size_t index = (v & 0xFFFF) - 1;
  DWORD error = 0;
  out.file = qv::ModuleResources(out.module, &error);
  // A handle is a plain number that a caller can make up or keep too long, so its index is
  // compared with the file found now before it is used.
  if (!out.file || index >= out.file->Entries().size()) {
    out.file.reset();
    return out;
  }
  out.entry = &out.file->Entries()[index];
  return out;
}

// MAKEINTRESOURCEW(id), "#123" or a text.
qv::ResId IdFromArg(LPCWSTR arg) {
  // This test has to come first: an ordinal is a small number in a pointer's place, and reading it
  // as a text would touch an invalid address.
  if (IS_INTRESOURCE(arg)) return qv::ResId::Ordinal(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(arg)));
  std::u16string text(arg);
  // At most six characters means '#' and up to five digits, so `value` cannot overflow. "#123"
  // builds 1, 12, 123 and becomes ordinal 123; "#70000" exceeds 0xFFFF and "#12a" has a letter, so
  // both stay texts, as does "#" alone.
  if (text.size() > 1 && text.size() <= 6 && text[0] == u'#') {
    DWORD value = 0;
    bool digits = true;
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i] < u'0' || text[i] > u'9') digits = false;
      else value = value * 10 + (text[i] - u'0');
    }
    if (digits && value <= 0xFFFF) return qv::ResId::Ordinal(static_cast<WORD>(value));
  }
  return qv::ResId::Named(std::move(text));
}

HRSRC Find(HMODULE module, LPCWSTR type, LPCWSTR name, std::optional<WORD> language) {
  if (!type || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD error = ERROR_RESOURCE_DATA_NOT_FOUND;
  auto file = qv::ModuleResources(module, &error);
  if (!file) {
    SetLastError(error);
    return nullptr;
  }
  qv::ResId typeId = IdFromArg(type);
  // The type is tested before the name so that a missing type gets its own error code.
  if (!file->HasType(typeId)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  qv::ResId nameId = IdFromArg(name);
  const qv::ResEntry* entry = file->Find(typeId, nameId, language, &GetUserDefaultUILanguage);
  if (!entry) {
    // The second search drops the language: if it finds something, the name exists and only the
    // asked language is absent.
    SetLastError(language && file->Find(typeId, nameId, std::nullopt) ? ERROR_RESOURCE_LANG_NOT_FOUND
                                                                      : ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  // Find returns a pointer into the Entries() vector, so subtracting its start gives the index
  // that Unpack later uses.
  return PackResource(module, static_cast<std::size_t>(entry - file->Entries().data()));
}

// The data of a resource found by ordinal, kept alive with its file.
struct FoundData {
  std::shared_ptr<const qv::ResFile> file;
  Bytes data;
};

// Finds an entry by type ordinal and returns its bytes with the file that owns them. The last
// error is set whenever this gives nullopt, so callers can simply return or pass on
// GetLastError().
std::optional<FoundData> FindData(HMODULE module, LPCWSTR name, WORD type) {
  HRSRC r = FindResourceW(module, name, MAKEINTRESOURCEW(type));
  if (!r) return std::nullopt;
  Located loc = Unpack(r);
  if (!loc.entry) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return std::nullopt;
  }
  return FoundData{loc.file, loc.file->Data(*loc.entry)};
}

// String `index` (0-15) of a string-table block; nullopt when the block ends early.
std::optional<Bytes> StringInBlock(Bytes block, unsigned index) {
  // Strings have no offsets, only a length word before each, so the earlier ones must be walked
  // over. With lengths 3 and 0 ahead of it, string 2 has its length word at byte 10 (2 + 6 + 2)
  // and its text at byte 12. An empty slot gives an empty span, not nullopt.
  qv::ResReader in(block);
  for (unsigned i = 0;; ++i) {
    WORD length;
    if (!in.Word(length)) return std::nullopt;
    std::size_t start = in.Pos();
    if (!in.Skip(std::size_t{length} * 2)) return std::nullopt;
    if (i == index) return block.subspan(start, std::size_t{length} * 2);
  }
}

// Handles of loaded bitmaps and icons.
struct ImageTable {
  // Guards the three maps and `next`; NewValue and StoreIcon expect the caller to hold it.
  std::mutex mutex;
  // Images are held by shared_ptr to const, so a reader that fetched one keeps it after its handle
  // is removed.
  std::map<uintptr_t, std::shared_ptr<const qv::DibImage>> bitmaps;
  std::map<uintptr_t, std::shared_ptr<const qv::IconImage>> icons;
  std::map<std::tuple<uintptr_t, WORD, int, int>, uintptr_t> sharedIcons;  // (module, group id, cx, cy)
  uintptr_t next = 0;

  // 32-bit values, distinct from module handles (which are 64K-aligned).
  uintptr_t NewValue() {
    // The counter runs from 1 to 0x3FFFFFFF and skips 0 on wrapping. The first handle is (1 << 2)
    // | 2 = 6 and the largest 0xFFFFFFFE, which still fits 32 bits; the set bit 1 is what a
    // 64K-aligned value cannot have.
    next = next >= 0x3FFFFFFF ? 1 : next + 1;
    return (next << 2) | 2;
  }
};

ImageTable& Images() {
  // The table is not deleted, so calls made while static objects are being destroyed at exit still
  // find it.
  static ImageTable* table = new ImageTable;
  return *table;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

HBITMAP AddBitmap(qv::DibImage image) {
  ImageTable& t = Images();
  std::lock_guard lock(t.mutex);
  uintptr_t v;
  // After the counter wraps, a value may belong to a live image, so values are drawn until neither
  // map holds it. Bitmaps and icons share one range of values, which keeps a handle from naming
  // both.
  do v = t.NewValue();
  while (t.bitmaps.count(v) || t.icons.count(v));
  t.bitmaps[v] = std::make_shared<const qv::DibImage>(std::move(image));
  return reinterpret_cast<HBITMAP>(v);
}

std::optional<std::vector<std::uint8_t>> ReadWindowsFile(LPCWSTR path, DWORD* error) {
  auto host = qv::Machine::IsOpen() ? qv::HostPathFromWindows(path) : std::nullopt;
  // Without an open machine there is no path to convert, and the file counts as not found;
  // otherwise the last error left by the conversion is passed on.
  if (!host) {
    *error = qv::Machine::IsOpen() ? GetLastError() : ERROR_FILE_NOT_FOUND;
    return std::nullopt;
  }
  std::ifstream in(*host, std::ios::binary);
  if (!in) {
    *error = ERROR_FILE_NOT_FOUND;
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes;
}

HANDLE LoadBitmapImage(HINSTANCE instance, LPCWSTR name, int cx, int cy, UINT flags) {
  DWORD error = ERROR_BAD_FORMAT;
  std::optional<qv::DibImage> image;
  if (flags & LR_LOADFROMFILE) {
    auto bytes = ReadWindowsFile(name, &error);
    if (!bytes) return Fail(error);
    // BITMAPFILEHEADER: "BM", file size, two reserved words, offset of the rows.
    qv::ResReader in(*bytes);
    WORD magic;
    DWORD fileSize, reserved, bitsOffset;
    // "BM" read as a little-endian word is 0x4D42, as 'B' (0x42) comes first.
    if (!in.Word(magic) || magic != 0x4D42 || !in.Dword(fileSize) || !in.Dword(reserved) || !in.Dword(bitsOffset))
      return Fail(ERROR_BAD_FORMAT);
    Bytes all(*bytes);
    // The reads above consumed 2 + 4 + 4 + 4 = 14 bytes, so the file is at least that long and the
    // subspan is in range.
    image = qv::ParseDib(all.subspan(14), &error);
    if (!image) return Fail(error);
    // The rows start where the file header says, which may be after a gap.
    std::size_t rowsSize = image->bits.size();
    // The offset is compared with the size before the subtraction, which would otherwise wrap to a
    // huge unsigned number and let the copy through.
    if (bitsOffset < 14 || bitsOffset > all.size() || all.size() - bitsOffset < rowsSize) return Fail(ERROR_BAD_FORMAT);
    // ParseDib took the bytes directly after the colour table as rows; they are replaced here by
    // those at the stated offset. The length is unchanged, so the buffer needs no resizing.
    std::memcpy(image->bits.data(), all.data() + bitsOffset, rowsSize);
  } else {
    auto found = FindData(instance, name, kRtBitmap);
    if (!found) return nullptr;
    image = qv::ParseDib(found->data, &error);
    if (!image) return Fail(error);
  }
  // Nothing is scaled: 0 accepts the picture's own size. Height() drops the sign, so a top-down
  // picture with height -20 is accepted for cy 20.
  if ((cx != 0 && cx != image->Width()) || (cy != 0 && cy != image->Height())) return Fail(ERROR_NOT_SUPPORTED);
  return AddBitmap(std::move(*image));
}

// A new icon handle for `icon`, kept as the shared one of `key` when given; t.mutex held.
HANDLE StoreIcon(ImageTable& t, qv::IconImage icon, const std::tuple<uintptr_t, WORD, int, int>* key) {
  uintptr_t v;
  do v = t.NewValue();
  while (t.bitmaps.count(v) || t.icons.count(v));
  t.icons[v] = std::make_shared<const qv::IconImage>(std::move(icon));
  // The key records only the handle; the image itself stays in `icons`, where lookups check that
  // it still exists.
  if (key) t.sharedIcons[*key] = v;
  return reinterpret_cast<HANDLE>(v);
}

// A system icon: one opaque colour square of the asked size.
HANDLE LoadSystemIcon(LPCWSTR name, int cx, int cy, UINT flags) {
  if (!IS_INTRESOURCE(name)) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
  const WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  RGBQUAD colour{};
  // RGBQUAD lists blue first, so this is red 0xFF, green 0xC8, blue 0x00: yellow.
  if (name == IDI_WARNING) colour = RGBQUAD{0x00, 0xC8, 0xFF, 0};
  else if (name == IDI_INFORMATION) colour = RGBQUAD{0xFF, 0x40, 0x00, 0};
  else return Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
  // The limit also bounds the allocation below, at most 256 x 256 x 4 = 262144 bytes.
  if (cx < 0 || cy < 0 || cx > 256 || cy > 256) return Fail(ERROR_INVALID_PARAMETER);
  const int width = cx > 0 ? cx : 32, height = cy > 0 ? cy : 32;
  // Module value 0 keeps these keys apart from those of LoadIconImage, which comes here whenever
  // its instance is null. The size goes in after the default is applied, so requests for 0 and 32
  // share one icon.
  auto key = std::make_tuple(uintptr_t{0}, id, width, height);
  const bool shared = (flags & LR_SHARED) != 0;
  ImageTable& t = Images();
  // Held from the search to the store, so two threads asking for the same shared system icon get
  // one handle.
  std::lock_guard lock(t.mutex);
  if (shared) {
    auto it = t.sharedIcons.find(key);
    if (it != t.sharedIcons.end() && t.icons.count(it->second)) return reinterpret_cast<HANDLE>(it->second);
  }
  qv::IconImage icon;
  icon.color.header.biSize = 40;
  icon.color.header.biWidth = width;
  icon.color.header.biHeight = height;
  icon.color.header.biPlanes = 1;
  icon.color.header.biBitCount = 32;
  icon.color.header.biCompression = BI_RGB;
  icon.color.bits.resize(static_cast<std::size_t>(icon.color.Stride()) * height);
  for (std::size_t at = 0; at + 4 <= icon.color.bits.size(); at += 4) {
    icon.color.bits[at] = colour.rgbBlue;
    icon.color.bits[at + 1] = colour.rgbGreen;
    icon.color.bits[at + 2] = colour.rgbRed;
  }
  // Zero mask bits mean opaque pixels. Mask rows are padded to 4 bytes: width 32 takes 4 bytes a
  // row and width 33 takes 8.
  icon.mask.assign(static_cast<std::size_t>((width + 31) / 32 * 4) * height, 0);
  return StoreIcon(t, std::move(icon), shared ? &key : nullptr);
}

HANDLE LoadIconImage(HINSTANCE instance, LPCWSTR name, int cx, int cy, UINT flags) {
  if (flags & LR_LOADFROMFILE) return Fail(ERROR_NOT_SUPPORTED);
  if (!instance) return LoadSystemIcon(name, cx, cy, flags);
  auto group = FindData(instance, name, kRtGroupIcon);
  if (!group) return nullptr;
  DWORD error = ERROR_BAD_FORMAT;
  auto entries = qv::ParseGroupIcon(group->data, &error);
  if (!entries) return Fail(error);
  if (entries->empty()) return Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
  int wantX = cx > 0 ? cx : 32, wantY = cy > 0 ? cy : 32;
  // Points into `entries`, which must stay unchanged for as long as `best` is read.
  const qv::GroupIconEntry* best = nullptr;
  long bestScore = 0;
  for (const auto& e : *entries) {
    int w = e.width ? e.width : 256, h = e.height ? e.height : 256;
    long score = std::labs(w - wantX) + std::labs(h - wantY);
    // The score is the sum of the width and height differences. For a wanted 40 x 40, images of 32
    // and 48 both score 16, and the greater bit count wins; at equal depth the earlier entry
    // stays.
    if (!best || score < bestScore || (score == bestScore && e.bitCount > best->bitCount)) {
      best = &e;
      bestScore = score;
    }
  }
  WORD groupId = IS_INTRESOURCE(name) ? static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)) : 0;
  // The key holds the id of the chosen image and the size as asked, so requests for 0 and 32 are
  // kept separately here even when they pick the same image.
  auto key = std::make_tuple(reinterpret_cast<uintptr_t>(instance), best->id, cx, cy);
  // Only groups named by a nonzero ordinal are shared; for a text name LR_SHARED has no effect and
  // each call makes a new handle.
  bool shared = (flags & LR_SHARED) && groupId != 0;
  if (shared) {
    ImageTable& t = Images();
    std::lock_guard lock(t.mutex);
    auto it = t.sharedIcons.find(key);
    if (it != t.sharedIcons.end() && t.icons.count(it->second)) return reinterpret_cast<HANDLE>(it->second);
  }
  // The group lists only sizes, depths and ids; the pixels are in a separate icon resource of the
  // same module.
  auto image = FindData(instance, MAKEINTRESOURCEW(best->id), kRtIcon);
  if (!image) return nullptr;
  static constexpr std::uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
  // ParseDib reads only DIB headers, so an image stored as PNG is refused here with a clearer
  // error than a bad format.
  if (image->data.size() >= 4 && std::memcmp(image->data.data(), kPng, 4) == 0) return Fail(ERROR_NOT_SUPPORTED);
  qv::IconImage icon;
  auto color = qv::ParseDib(image->data, &error, true, &icon.mask);
  if (!color) return Fail(error);
  icon.color = std::move(*color);
  ImageTable& t = Images();
  std::lock_guard lock(t.mutex);
  return StoreIcon(t, std::move(icon), shared ? &key : nullptr);
}

}  // namespace

// The two public functions take name and type in opposite orders, while Find wants the type first;
// the swap here is intended.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) { return Find(module, type, name, std::nullopt); }

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  return Find(module, type, name, language == LANG_NEUTRAL ? std::nullopt : std::optional<WORD>(language));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  Located loc = Unpack(resource);
  // A null module accepts the handle as it is; any other value must be the module packed into it.
  if (!loc.entry || (module && module != loc.module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The data stays with the module's resource file, as a mapped image's resources would.
  return const_cast<std::uint8_t*>(loc.file->Data(*loc.entry).data());
}

LPVOID LockResource(HGLOBAL resourceData) { return resourceData; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  Located loc = Unpack(resource);
  if (!loc.entry || (module && module != loc.module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(loc.entry->dataSize);
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  if (!buffer || bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Empties the result on failure. With bufferMax 0 the buffer is really the place of a pointer,
  // so a null pointer is stored there instead of a NUL character.
  auto clear = [&](DWORD error) {
    if (bufferMax > 0) buffer[0] = 0;
    else *reinterpret_cast<LPCWSTR*>(buffer) = nullptr;
    SetLastError(error);
    return 0;
  };
  // Checked before the cast to WORD below, which would otherwise turn id 0x10001 into another
  // string's block.
  if (id > 0xFFFF) return clear(ERROR_RESOURCE_NAME_NOT_FOUND);
  // String 100 is in block 100 / 16 + 1 = 7, at index 100 % 16 = 4.
  auto block = FindData(instance, MAKEINTRESOURCEW(static_cast<WORD>(id / 16 + 1)), kRtString);
  if (!block) return clear(GetLastError());
  auto text = StringInBlock(block->data, id % 16);
  if (!text) return clear(ERROR_BAD_FORMAT);
  std::size_t length = text->size() / 2;
  // A block has a slot for all 16 strings, and an unused one is just a zero length, so an empty
  // string counts as absent.
  if (length == 0) return clear(ERROR_RESOURCE_NAME_NOT_FOUND);
  SetLastError(ERROR_SUCCESS);
  if (bufferMax == 0) {
    // Entries and their texts are 2-byte aligned inside the DWORD-aligned data.
    *reinterpret_cast<LPCWSTR*>(buffer) = reinterpret_cast<LPCWSTR>(text->data());
    return static_cast<int>(length);
  }
  // bufferMax is at least 1 here, so the subtraction cannot wrap. A text of 10 characters with
  // bufferMax 5 copies 4 and the NUL; bufferMax 1 writes just the NUL and returns 0 with
  // ERROR_SUCCESS.
  std::size_t copied = std::min(length, static_cast<std::size_t>(bufferMax) - 1);
  for (std::size_t i = 0; i < copied; ++i) buffer[i] = qv::LoadLE<char16_t>(text->data() + 2 * i);
  buffer[copied] = 0;
  return static_cast<int>(copied);
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  constexpr UINT kSupported = LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_CREATEDIBSECTION | LR_SHARED;
  // LR_DEFAULTSIZE and LR_CREATEDIBSECTION are accepted but change nothing below, and LR_SHARED
  // matters only to icons. Bits outside kSupported are refused rather than ignored.
  if (!name || (flags & ~kSupported) || cx < 0 || cy < 0) return Fail(ERROR_INVALID_PARAMETER);
  // A file name must be a real text, since it is read as a path.
  if ((flags & LR_LOADFROMFILE) && IS_INTRESOURCE(name)) return Fail(ERROR_INVALID_PARAMETER);
  switch (type) {
    case IMAGE_BITMAP: return LoadBitmapImage(instance, name, cx, cy, flags);
    case IMAGE_ICON: return LoadIconImage(instance, name, cx, cy, flags);
    default: return Fail(ERROR_INVALID_PARAMETER);
  }
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

BOOL DestroyIcon(HICON icon) {
  ImageTable& t = Images();
  std::lock_guard lock(t.mutex);
  auto v = reinterpret_cast<uintptr_t>(icon);
  if (!t.icons.count(v)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The map is keyed by picture, not by handle, so it has to be walked. A shared icon must stay
  // because later loads with its key return the same handle.
  for (const auto& [key, shared] : t.sharedIcons)
    if (shared == v) return TRUE;
  t.icons.erase(v);
  return TRUE;
}

namespace qv {

std::optional<DibImage> ParseDib(std::span<const std::uint8_t> data, DWORD* error, bool halfHeight,
                                 std::vector<BYTE>* mask) {
  auto fail = [&]() -> std::optional<DibImage> {
    if (error) *error = ERROR_BAD_FORMAT;
    return std::nullopt;
  };
  DibImage image;
  BITMAPINFOHEADER& h = image.header;
  qv::ResReader in(data);
  // `h` refers to the header inside `image`, so these reads fill the result directly, field by
  // field in stored order.
  if (!in.Dword(h.biSize) || !in.Long(h.biWidth) || !in.Long(h.biHeight) || !in.Word(h.biPlanes) ||
      !in.Word(h.biBitCount) || !in.Dword(h.biCompression) || !in.Dword(h.biSizeImage) || !in.Long(h.biXPelsPerMeter) ||
      !in.Long(h.biYPelsPerMeter) || !in.Dword(h.biClrUsed) || !in.Dword(h.biClrImportant))
    return fail();
  // The V4 and V5 headers extend this one; their extra fields (masks, colour space) come next.
  if (h.biSize != 40 && h.biSize != 108 && h.biSize != 124) return fail();
  std::vector<DWORD> headerMasks;
  // The masks are read here because they sit inside the larger headers, but they are kept only for
  // BI_BITFIELDS. The 52 bytes are the basic 40 and three masks of 4, which leaves 56 to skip in a
  // 108-byte header and 72 in a 124-byte one.
  if (h.biSize > 40) {
    headerMasks.resize(3);
    for (auto& m : headerMasks)
      if (!in.Dword(m)) return fail();
    if (!in.Skip(h.biSize - 52)) return fail();
  }
  if (h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 0x8000) return fail();
  // The limits must precede Height(), where negating the lowest LONG would overflow. They also
  // keep the stride within a DWORD and the total row size within size_t.
  if (h.biHeight < -0x8000 || h.biHeight > 0x10000) return fail();
  // An icon's height counts colour and mask rows of equal number, so it must be positive and even.
  if (halfHeight && (h.biHeight < 0 || h.biHeight % 2 != 0)) return fail();
  WORD bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return fail();
  if (h.biCompression == BI_BITFIELDS) {
    if (bits != 16 && bits != 32) return fail();
    // After a 40-byte header the masks follow as separate data, before the colour table; reading
    // them here also moves the reader to that table.
    if (h.biSize == 40) {
      image.masks.resize(3);
      for (auto& m : image.masks)
        if (!in.Dword(m)) return fail();
    } else {
      image.masks = std::move(headerMasks);
    }
    // A picture whose pixels no mask reads would give a handle nothing can draw.
    if (std::find(image.masks.begin(), image.masks.end(), 0u) != image.masks.end()) return fail();
  } else if (h.biCompression != BI_RGB) {
    return fail();  // compressed rows are not used by any picture here
  }
  DWORD colors = h.biClrUsed;
  // Up to 8 bits a pixel is a table index and a count of 0 means the full table, 16 colours for 4
  // bits. Deeper pictures may still carry a table, which has to be read to reach the rows.
  if (bits <= 8) {
    if (colors == 0) colors = 1u << bits;
    if (colors > (1u << bits)) return fail();
  } else if (colors > 256) {
    return fail();
  }
  image.colors.resize(colors);
  for (auto& c : image.colors)
    if (!in.Byte(c.rgbBlue) || !in.Byte(c.rgbGreen) || !in.Byte(c.rgbRed) || !in.Byte(c.rgbReserved)) return fail();
  // Must come before the row sizes are computed. A 32 x 32 icon of 32 bits has height 64 in its
  // header: halved to 32, it gives 4096 bytes of colour rows and then 128 bytes of mask.
  if (halfHeight) h.biHeight /= 2;
  std::size_t rows = static_cast<std::size_t>(image.Height());
  std::size_t rowBytes = std::size_t{image.Stride()} * rows;
  // Copy compares the size with the bytes left before it allocates, so a huge claimed picture
  // fails cheaply.
  if (!in.Copy(rowBytes, image.bits)) return fail();
  if (halfHeight) {
    std::size_t maskBytes = ((static_cast<std::size_t>(h.biWidth) + 31) / 32) * 4 * rows;
    std::vector<BYTE> m;
    if (!in.Copy(maskBytes, m)) return fail();
    // The mask rows must be present even when the caller passes no place for them.
    if (mask) *mask = std::move(m);
    // The stored size may include the mask, so it is reset to the colour rows alone.
    h.biSizeImage = static_cast<DWORD>(rowBytes);
  }
  return image;
}

std::optional<std::vector<GroupIconEntry>> ParseGroupIcon(std::span<const std::uint8_t> data, DWORD* error) {
  qv::ResReader in(data);
  WORD reserved, type, count;
  // Type 1 marks icons; a cursor group has type 2 and is refused.
  if (!in.Word(reserved) || !in.Word(type) || !in.Word(count) || reserved != 0 || type != 1) {
    if (error) *error = ERROR_BAD_FORMAT;
    return std::nullopt;
  }
  // Zero entries is valid here and gives an empty list, which LoadIconImage reports as missing
  // data.
  std::vector<GroupIconEntry> entries(count);
  for (auto& e : entries) {
    BYTE skip;
    if (!in.Byte(e.width) || !in.Byte(e.height) || !in.Byte(e.colorCount) || !in.Byte(skip) || !in.Word(e.planes) ||
        !in.Word(e.bitCount) || !in.Dword(e.bytesInRes) || !in.Word(e.id)) {
      if (error) *error = ERROR_BAD_FORMAT;
      return std::nullopt;
    }
  }
  return entries;
}

std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> data, DWORD* error) {
  auto fail = [&]() -> std::optional<DialogTemplate> {
    if (error) *error = ERROR_BAD_FORMAT;
    return std::nullopt;
  };
  DialogTemplate dlg;
  qv::ResReader in(data);
  WORD version = 0, signature = 0, count = 0;
  // A second reader looks ahead because a classic template has no signature: its first four bytes
  // are already the style, and `in` must still be at byte 0 to read them.
  if (data.size() >= 4) {
    qv::ResReader peek(data);
    peek.Word(version);
    peek.Word(signature);
  }
  dlg.extended = version == 1 && signature == 0xFFFF;
  // The two layouts also order the fields differently: the extended one puts exStyle before style,
  // the classic one style first.
  if (dlg.extended) {
    if (!in.Skip(4) || !in.Dword(dlg.helpId) || !in.Dword(dlg.exStyle) || !in.Dword(dlg.style)) return fail();
  } else {
    if (!in.Dword(dlg.style) || !in.Dword(dlg.exStyle)) return fail();
  }
  if (!in.Word(count) || !in.Short(dlg.x) || !in.Short(dlg.y) || !in.Short(dlg.cx) || !in.Short(dlg.cy)) return fail();
  if (!in.SzOrOrd(dlg.menu) || !in.SzOrOrd(dlg.windowClass) || !in.Text(dlg.title)) return fail();
  if (dlg.style & kDsSetFont) {
    dlg.hasFont = true;
    if (!in.Word(dlg.pointSize)) return fail();
    if (dlg.extended && (!in.Word(dlg.weight) || !in.Byte(dlg.italic) || !in.Byte(dlg.charset))) return fail();
    if (!in.Text(dlg.typeface)) return fail();
  }
  for (WORD i = 0; i < count; ++i) {
    DialogItem item;
    // Each item starts at a multiple of 4 counted from the start of the data, so after a title or
    // creation data ending at byte 45 three bytes are skipped.
    if (!in.AlignDword()) return fail();
    if (dlg.extended) {
      if (!in.Dword(item.helpId) || !in.Dword(item.exStyle) || !in.Dword(item.style)) return fail();
    } else {
      if (!in.Dword(item.style) || !in.Dword(item.exStyle)) return fail();
    }
    if (!in.Short(item.x) || !in.Short(item.y) || !in.Short(item.cx) || !in.Short(item.cy)) return fail();
    if (dlg.extended) {
      if (!in.Dword(item.id)) return fail();
    } else {
      WORD id;
      if (!in.Word(id)) return fail();
      item.id = id;
    }
    std::optional<ResId> cls, text;
    // An item must have a class, while an empty text is allowed and becomes an empty name below.
    if (!in.SzOrOrd(cls) || !cls || !in.SzOrOrd(text)) return fail();
    item.windowClass = *cls;
    item.text = text ? *text : ResId::Named(u"");
    // The creation data's size: in an extended item the count of bytes that follow; in a classic
    // item the size of the data including the size word itself.
    WORD extra;
    if (!in.Word(extra)) return fail();
    // A size word of 6 means 6 bytes in an extended item and 4 in a classic one; a classic 0 or 1
    // gives no data instead of wrapping below zero.
    std::size_t dataBytes = dlg.extended ? extra : (extra >= 2 ? extra - 2u : 0u);
    if (!in.Copy(dataBytes, item.creationData)) return fail();
    dlg.items.push_back(std::move(item));
  }
  return dlg;
}

// The local hold on the file ends on return, so the span is usable only while the module's
// resource file stays alive elsewhere.
std::span<const std::uint8_t> ResourceBytes(HRSRC resource) {
  Located loc = Unpack(resource);
  if (!loc.entry) return {};
  return loc.file->Data(*loc.entry);
}

std::shared_ptr<const DibImage> BitmapImage(HBITMAP bitmap) {
  ImageTable& t = Images();
  std::lock_guard lock(t.mutex);
  auto it = t.bitmaps.find(reinterpret_cast<uintptr_t>(bitmap));
  // The shared_ptr is copied under the lock, so the image outlives a DeleteBitmapImage on another
  // thread.
  return it == t.bitmaps.end() ? nullptr : it->second;
}

std::shared_ptr<const IconImage> IconImageOf(HICON icon) {
  ImageTable& t = Images();
  std::lock_guard lock(t.mutex);
  auto it = t.icons.find(reinterpret_cast<uintptr_t>(icon));
  return it == t.icons.end() ? nullptr : it->second;
}

bool DeleteBitmapImage(HBITMAP bitmap) {
  ImageTable& t = Images();
  std::lock_guard lock(t.mutex);
  // Drops only the table's reference; the pixels are freed when the last holder from BitmapImage
  // lets go.
  return t.bitmaps.erase(reinterpret_cast<uintptr_t>(bitmap)) > 0;
}

}  // namespace qv
