#include "platform/base/devmode.h"

#include <algorithm>
#include <type_traits>

#include "platform/base/byte_order.h"

namespace qv {
namespace {

constexpr std::size_t kSizeOffset = offsetof(DEVMODEW, dmSize);
constexpr std::size_t kExtraOffset = offsetof(DEVMODEW, dmDriverExtra);

// Calls f(offset, field) for every field of the stored form, in order. The two names are arrays.
template <class Devmode, class F>
void ForEachField(Devmode& dm, F&& f) {
#define QV_FIELD(name) f(offsetof(DEVMODEW, name), dm.name)
  QV_FIELD(dmDeviceName);
  QV_FIELD(dmSpecVersion);
  QV_FIELD(dmDriverVersion);
  QV_FIELD(dmSize);
  QV_FIELD(dmDriverExtra);
  QV_FIELD(dmFields);
  QV_FIELD(dmOrientation);
  QV_FIELD(dmPaperSize);
  QV_FIELD(dmPaperLength);
  QV_FIELD(dmPaperWidth);
  QV_FIELD(dmScale);
  QV_FIELD(dmCopies);
  QV_FIELD(dmDefaultSource);
  QV_FIELD(dmPrintQuality);
  QV_FIELD(dmColor);
  QV_FIELD(dmDuplex);
  QV_FIELD(dmYResolution);
  QV_FIELD(dmTTOption);
  QV_FIELD(dmCollate);
  QV_FIELD(dmFormName);
  QV_FIELD(dmLogPixels);
  QV_FIELD(dmBitsPerPel);
  QV_FIELD(dmPelsWidth);
  QV_FIELD(dmPelsHeight);
  QV_FIELD(dmNup);
  QV_FIELD(dmDisplayFrequency);
  QV_FIELD(dmICMMethod);
  QV_FIELD(dmICMIntent);
  QV_FIELD(dmMediaType);
  QV_FIELD(dmDitherType);
  QV_FIELD(dmReserved1);
  QV_FIELD(dmReserved2);
  QV_FIELD(dmPanningWidth);
  QV_FIELD(dmPanningHeight);
#undef QV_FIELD
}

template <class T>
constexpr std::size_t StoredSize() {
  if constexpr (std::is_array_v<T>) return sizeof(std::remove_extent_t<T>) * std::extent_v<T>;
  else return sizeof(T);
}

}  // namespace

DevmodeView::DevmodeView(const void* data, std::size_t length)
    : data_(static_cast<const BYTE*>(data)), length_(data ? length : 0) {
  if (!data_ || length_ < kExtraOffset + sizeof(WORD)) return;
  publicSize_ = LoadLE<WORD>(data_ + kSizeOffset);
  driverExtra_ = LoadLE<WORD>(data_ + kExtraOffset);
  valid_ = publicSize_ >= kDevmodeMinPublicSize && std::size_t{publicSize_} + driverExtra_ <= length_;
}

std::optional<WORD> DevmodeView::Word(std::size_t offset) const {
  if (!valid_ || offset > publicSize_ || publicSize_ - offset < sizeof(WORD)) return std::nullopt;
  return LoadLE<WORD>(data_ + offset);
}

std::optional<SHORT> DevmodeView::Short(std::size_t offset) const {
  auto w = Word(offset);
  if (!w) return std::nullopt;
  return static_cast<SHORT>(*w);
}

std::optional<DWORD> DevmodeView::Dword(std::size_t offset) const {
  if (!valid_ || offset > publicSize_ || publicSize_ - offset < sizeof(DWORD)) return std::nullopt;
  return LoadLE<DWORD>(data_ + offset);
}

std::optional<std::u16string> DevmodeView::Text(std::size_t offset) const {
  if (!valid_ || offset + 2 * CCHDEVICENAME > publicSize_) return std::nullopt;
  std::u16string text;
  for (int i = 0; i < CCHDEVICENAME; ++i) {
    char16_t c = static_cast<char16_t>(LoadLE<WORD>(data_ + offset + 2 * i));
    if (c == u'\0') break;
    text.push_back(c);
  }
  return text;
}

std::optional<std::u16string> DevmodeView::DeviceName() const { return Text(offsetof(DEVMODEW, dmDeviceName)); }
std::optional<std::u16string> DevmodeView::FormName() const { return Text(offsetof(DEVMODEW, dmFormName)); }

std::span<const BYTE> DevmodeView::DriverExtraBytes() const {
  if (!valid_) return {};
  return {data_ + publicSize_, driverExtra_};
}

DEVMODEW DevmodeView::Public() const {
  DEVMODEW dm{};
  if (!valid_) return dm;
  ForEachField(dm, [&](std::size_t offset, auto& field) {
    using T = std::remove_reference_t<decltype(field)>;
    if (offset + StoredSize<T>() > publicSize_) return;
    if constexpr (std::is_array_v<T>) {
      for (std::size_t i = 0; i < std::extent_v<T>; ++i)
        field[i] = static_cast<char16_t>(LoadLE<WORD>(data_ + offset + 2 * i));
    } else {
      field = LoadLE<T>(data_ + offset);
    }
  });
  return dm;
}

bool MutableDevmodeView::SetWord(std::size_t offset, WORD value) {
  if (!Word(offset)) return false;
  StoreLE(Bytes() + offset, value);
  return true;
}

bool MutableDevmodeView::SetDword(std::size_t offset, DWORD value) {
  if (!Dword(offset)) return false;
  StoreLE(Bytes() + offset, value);
  return true;
}

bool MutableDevmodeView::SetText(std::size_t offset, std::u16string_view text) {
  if (!Text(offset)) return false;
  for (int i = 0; i < CCHDEVICENAME; ++i) {
    char16_t c = i < CCHDEVICENAME - 1 && static_cast<std::size_t>(i) < text.size() ? text[i] : u'\0';
    StoreLE(Bytes() + offset + 2 * i, static_cast<WORD>(c));
  }
  return true;
}

bool MutableDevmodeView::SetDeviceName(std::u16string_view name) {
  return SetText(offsetof(DEVMODEW, dmDeviceName), name);
}
bool MutableDevmodeView::SetFormName(std::u16string_view name) { return SetText(offsetof(DEVMODEW, dmFormName), name); }

std::span<BYTE> MutableDevmodeView::DriverExtraBytes() {
  if (!valid_) return {};
  return {Bytes() + publicSize_, driverExtra_};
}

void StoreDevmode(const DEVMODEW& dm, std::span<BYTE> out) {
  std::size_t limit = std::min(out.size(), sizeof(DEVMODEW));
  BYTE stored[sizeof(DEVMODEW)] = {};
  ForEachField(dm, [&](std::size_t offset, const auto& field) {
    using T = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_array_v<T>) {
      for (std::size_t i = 0; i < std::extent_v<T>; ++i) StoreLE(stored + offset + 2 * i, static_cast<WORD>(field[i]));
    } else {
      StoreLE(stored + offset, field);
    }
  });
  std::copy_n(stored, limit, out.begin());
}

std::size_t DeclaredDevmodeLength(const DEVMODEW* devmode) {
  if (!devmode) return 0;
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  return std::size_t{LoadLE<WORD>(bytes + kSizeOffset)} + LoadLE<WORD>(bytes + kExtraOffset);
}

}  // namespace qv
