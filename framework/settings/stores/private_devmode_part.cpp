#include "framework/settings/stores/private_devmode_part.h"

#include "platform/base/byte_order.h"
#include "platform/kernel/locale_info.h"

namespace {

// Where the core drivers keep the WORD that gives the plug-in area's offset in the driver extra, and
// the driver-extra length from which they have one.
constexpr std::size_t kUnidrvOffsetField = 8;
constexpr std::size_t kUnidrvOffsetFrom = 11;
constexpr std::size_t kPscriptOffsetField = 114;
constexpr std::size_t kPscriptOffsetFrom = 117;

DWORD Dword(std::span<const BYTE> bytes, std::size_t offset) { return qv::LoadLE<DWORD>(bytes.data() + offset); }

template <typename Byte>
std::span<Byte> FindPart(std::span<Byte> devmode, DWORD hostKind) {
  if (hostKind != Qvpf::kCoreDriverKindUnidrv && hostKind != Qvpf::kCoreDriverKindPScript) return {};
  const qv::DevmodeView view(devmode.data(), devmode.size());
  if (!view.IsValid()) return {};
  const std::size_t extra = view.DriverExtra();
  std::span<Byte> area = devmode.subspan(view.PublicSize(), extra);
  const std::size_t field = hostKind == Qvpf::kCoreDriverKindUnidrv ? kUnidrvOffsetField : kPscriptOffsetField;
  const std::size_t from = hostKind == Qvpf::kCoreDriverKindUnidrv ? kUnidrvOffsetFrom : kPscriptOffsetFrom;
  const std::size_t offset = extra >= from ? qv::LoadLE<WORD>(area.data() + field) : 0;
  if (offset > extra || extra - offset < kPrivatePartHeaderSize) return {};
  std::span<Byte> part = area.subspan(offset);
  const DWORD size = qv::LoadLE<DWORD>(part.data());
  if (size < kPrivatePartHeaderSize || size > part.size()) return {};
  if (qv::LoadLE<DWORD>(part.data() + 4) != kPrivatePartSignature) return {};
  return part.first(size);
}

}  // namespace

std::optional<PrivatePartHeader> Qvpf::ReadPrivatePartHeader(std::span<const BYTE> bytes) {
  if (bytes.size() < kPrivatePartOldHeaderSize) return std::nullopt;
  PrivatePartHeader header;
  header.size = Dword(bytes, 0);
  header.signature = Dword(bytes, 4);
  header.version = Dword(bytes, 8);
  if (bytes.size() >= kPrivatePartLayoutHeaderSize && header.size >= kPrivatePartLayoutHeaderSize &&
      Dword(bytes, 16) == header.signature) {
    header.hasHeaderCopy = true;
    header.repeatedSize = Dword(bytes, 12);
    header.repeatedSignature = Dword(bytes, 16);
    header.repeatedVersion = Dword(bytes, 20);
  }
  return header;
}

DWORD Qvpf::PackDriverVersion(std::string_view text) {
  DWORD numbers[4] = {};
  std::size_t taken = 0;
  DWORD current = 0;
  for (char c : text) {
    if (taken == 4) break;
    if (c == '.') {
      numbers[taken++] = current;
      current = 0;
    } else if (c >= '0' && c <= '9') {
      current = current * 10 + static_cast<DWORD>(c - '0');
    }
  }
  return (numbers[0] & 0xF) << 28 | (numbers[1] & 0xF) << 24 | (numbers[2] & 0xFF) << 16 | (numbers[3] & 0xFFFF);
}

DWORD Qvpf::GetDriverVersionDword() { return PackDriverVersion(kDriverVersionText); }

bool Qvpf::IsUserLocalePaperLetter() {
  WCHAR value[2] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, value, 2) == 0) return false;
  return value[0] == u'1' && value[1] == u'\0';
}

std::span<BYTE> Qvpf::GetPrivateDevmodeBlock(std::span<BYTE> devmode, DWORD hostKind) {
  return FindPart(devmode, hostKind);
}

std::span<const BYTE> Qvpf::GetPrivateDevmodeBlock(std::span<const BYTE> devmode, DWORD hostKind) {
  return FindPart(devmode, hostKind);
}

POEM_DMEXTRAHEADER Qvpf::GetPrivateDevmodeBlock(PDEVMODEW devmode, DWORD hostKind) {
  if (!devmode) return nullptr;
  std::span<BYTE> part =
      FindPart(std::span<BYTE>(reinterpret_cast<BYTE*>(devmode), qv::DeclaredDevmodeLength(devmode)), hostKind);
  return part.empty() ? nullptr : reinterpret_cast<POEM_DMEXTRAHEADER>(part.data());
}

POEM_DMEXTRAHEADER Qvpf::GetPrivateDevmodeBlock(PDEVMODEW devmode) {
  return GetPrivateDevmodeBlock(devmode, Qvpf::GetCoreDriverKindFlag());
}

