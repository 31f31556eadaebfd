#include "platform/spooler/spooler_devmode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/base/devmode.h"
#include "platform/kernel/codepage.h"

namespace qv::spooler {

std::optional<std::vector<std::uint8_t>> CopyCallerDevmode(const DEVMODEW* devmode) {
  if (!devmode) return std::nullopt;
  // The caller's buffer has no length of its own: read only the size fields before trusting them.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(devmode);
  WORD size = 0;
  std::memcpy(&size, bytes + offsetof(DEVMODEW, dmSize), sizeof size);
  if (size < kDevmodeMinPublicSize || size > sizeof(DEVMODEW)) return std::nullopt;
  return std::vector<std::uint8_t>(bytes, bytes + DeclaredDevmodeLength(devmode));
}

std::optional<std::vector<std::uint8_t>> StoredDevmode(std::vector<std::uint8_t> stored) {
  DevmodeView view(stored.data(), stored.size());
  if (!view.IsValid() || view.PublicSize() > sizeof(DEVMODEW)) return std::nullopt;
  stored.resize(view.TotalSize());
  return stored;
}

std::vector<std::uint8_t> DevmodeWideToAnsi(const std::vector<std::uint8_t>& w) {
  DevmodeView view(w.data(), w.size());
  if (!view.IsValid()) return {};
  const std::size_t sizeW = view.PublicSize(), extra = view.DriverExtra();
  constexpr std::size_t kNameW = 32 * sizeof(char16_t), kNameA = 32;
  constexpr std::size_t kFormW = offsetof(DEVMODEW, dmFormName), kFormA = kFormW - kNameA;
  // Older, shorter DEVMODEs may end before the form name; none ends inside it.
  const bool hasForm = sizeW > kFormW;
  if (hasForm && sizeW < kFormW + kNameW) return {};
  const std::size_t sizeA = sizeW - (hasForm ? 2 * kNameA : kNameA);
  std::vector<std::uint8_t> a(sizeA + extra, 0);
  // A name that does not fit 31 bytes in the code page is cut; the rest stays zero.
  auto putName = [&](const std::optional<std::u16string>& text, std::size_t to) {
    std::string narrow = WideToMultiByte(CP_ACP, text.value_or(u"")).value_or(std::string());
    std::memcpy(a.data() + to, narrow.data(), std::min(narrow.size(), kNameA - 1));
  };
  putName(view.DeviceName(), 0);
  std::memcpy(a.data() + kNameA, w.data() + kNameW, std::min(sizeW, kFormW) - kNameW);
  if (hasForm) {
    putName(view.FormName(), kFormA);
    std::memcpy(a.data() + kFormA + kNameA, w.data() + kFormW + kNameW, sizeW - kFormW - kNameW);
  }
  auto tail = view.DriverExtraBytes();
  if (!tail.empty()) std::memcpy(a.data() + sizeA, tail.data(), tail.size());
  const WORD dmSizeA = static_cast<WORD>(sizeA);
  std::memcpy(a.data() + offsetof(DEVMODEW, dmSize) - kNameA, &dmSizeA, sizeof dmSizeA);
  return a;
}

}  // namespace qv::spooler
