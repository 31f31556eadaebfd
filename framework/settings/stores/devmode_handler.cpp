#include "framework/settings/stores/devmode_handler.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/log.h"
#include "framework/description/support/printer_identity.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/locale_info.h"
#include "platform/kernel/modules.h"
#include "platform/spooler/printer_data.h"

using Qvpf::FindDriverFileByExtension;
using Qvpf::GetDriverVersionDword;
using Qvpf::IsUserLocalePaperLetter;
using Qvpf::ReadPrivatePartHeader;
using Qvpf::ToUpperAsciiA;
using Qvpf::WideToUtf8;

namespace {

// Where the core drivers keep the WORD that gives the plug-in area's offset in the driver extra, and
// the driver-extra length from which they have one.
constexpr std::size_t kUnidrvOffsetField = 8;
constexpr std::size_t kUnidrvOffsetFrom = 11;
constexpr std::size_t kPscriptOffsetField = 114;
constexpr std::size_t kPscriptOffsetFrom = 117;

// Parts older than this repeated version carry only their state bytes over.
constexpr DWORD kStateOnlyVersion = 0x10000000;
// Repeated versions below this kept the high-resolution models' media types one lower.
constexpr DWORD kMediaTypeShiftVersion = 0x64070000;
constexpr DWORD kShiftedMediaTypeFirst = 263;
constexpr DWORD kShiftedMediaTypeLast = 499;
// Marks the end of the content in a default part; the bytes from the last one on are not content.
constexpr BYTE kTrailerMark = 0xA5;

// -1 not decided yet, 0 no, 1 the plug-in is one of the high-resolution models' modules.
std::atomic<int> g_oldLayoutModule{-1};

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

bool IsOldLayoutModule(HANDLE module) {
  int known = g_oldLayoutModule.load();
  if (known < 0) {
    WCHAR path[1024] = {};
    const DWORD length = GetModuleFileNameW(reinterpret_cast<HMODULE>(module), path, 1024);
    const std::string upper = ToUpperAsciiA(WideToUtf8(std::u16string_view(path, std::min<DWORD>(length, 1023))));
    known = upper.find("QVLHR") != std::string::npos || upper.find("QV6HR") != std::string::npos ? 1 : 0;
    g_oldLayoutModule.store(known);
  }
  return known == 1;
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

CDevmodeHandler::CDevmodeHandler(HANDLE printer, DWORD callerKind, DWORD hostKind,
                                 std::function<DWORD()> featureBytesSize)
    : printer_(printer), callerKind_(callerKind), hostKind_(hostKind), featureBytesSize_(std::move(featureBytesSize)) {
  // The support log reads its switch from the driver's ".cfg" at its first line; the handler is
  // made at each plug-in's first DevMode request, before any entry point writes a line.
  if (printer_) {
    const std::u16string config = Qvpf::FindDriverFileByExtension(printer_, u".cfg");
    if (!config.empty()) Qvpf::SetLogConfigPath(config.c_str());
  }
}

void CDevmodeHandler::ForgetModuleCheck() { g_oldLayoutModule.store(-1); }

const BYTE* CDevmodeHandler::AcceptDefault(DWORD read) {
  if (read <= kPrivatePartHeaderSize || read > defaultCache_.size()) return nullptr;
  const std::span<const BYTE> bytes(defaultCache_.data(), read);
  const DWORD size = Dword(bytes, 0);
  if (size <= kPrivatePartHeaderSize || size > read) return nullptr;
  if (Dword(bytes, 4) != kPrivatePartSignature) return nullptr;
  if (!IsSameDriverVersion(Dword(bytes, 8), GetDriverVersionDword())) return nullptr;
  defaultCached_ = true;
  return defaultCache_.data();
}

const BYTE* CDevmodeHandler::ReadDefaultFromPrinterData() {
  if (!printer_) return nullptr;
  defaultCache_.assign(kPrivatePartMaxDefaultSize, 0);
  defaultCached_ = false;
  DWORD type = 0;
  DWORD needed = 0;
  if (GetPrinterDataExW(printer_, u"PrinterDriverData", u"Default OEM DevMode", &type, defaultCache_.data(),
                        kPrivatePartMaxDefaultSize, &needed) != ERROR_SUCCESS)
    return nullptr;
  return AcceptDefault(needed);
}

const BYTE* CDevmodeHandler::ReadDefaultFromFile() {
  if (!printer_) return nullptr;
  const std::u16string path = FindDriverFileByExtension(printer_, u".dxdm");
  if (path.empty()) return nullptr;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  defaultCache_.assign(kPrivatePartMaxDefaultSize, 0);
  defaultCached_ = false;
  DWORD read = 0;
  const BOOL ok = ReadFile(file, defaultCache_.data(), kPrivatePartMaxDefaultSize, &read, nullptr);
  CloseHandle(file);
  return ok ? AcceptDefault(read) : nullptr;
}

const BYTE* CDevmodeHandler::FindStoredDefault() {
  if (defaultCached_) return defaultCache_.data();
  if (const BYTE* part = ReadDefaultFromPrinterData()) return part;
  return ReadDefaultFromFile();
}

DWORD CDevmodeHandler::GetPrivateDevmodeSize() {
  if (const BYTE* part = FindStoredDefault()) return qv::LoadLE<DWORD>(part);
  const DWORD features = featureBytesSize_ ? featureBytesSize_() : 0;
  return features > 0xFFFFFFFF - kPrivatePartHeaderSize ? 0 : features + kPrivatePartHeaderSize;
}

bool CDevmodeHandler::WriteHeader(std::span<BYTE> part) {
  if (part.size() < kPrivatePartLayoutHeaderSize) return false;
  const DWORD size = GetPrivateDevmodeSize();
  for (std::size_t at : {std::size_t{0}, std::size_t{12}}) {
    qv::StoreLE<DWORD>(part.data() + at, size);
    qv::StoreLE<DWORD>(part.data() + at + 4, kPrivatePartSignature);
    qv::StoreLE<DWORD>(part.data() + at + 8, GetDriverVersionDword());
  }
  return true;
}

bool CDevmodeHandler::WriteStateBytes(std::span<BYTE> part) {
  if (part.size() <= kPrivatePartLetterFlag) return false;
  part[kPrivatePartFreshFlag] = 1;
  part[kPrivatePartLetterFlag] = IsUserLocalePaperLetter() ? 1 : 0;
  return true;
}

HRESULT CDevmodeHandler::ConvertDevmode(OEMDMPARAM* param) {
  if (!param || !param->pOEMDMOut) return E_FAIL;
  // The input part is readable only as far as the input DEVMODE's driver extra reaches.
  std::span<const BYTE> in;
  if (param->pPublicDMIn && param->pOEMDMIn) {
    const BYTE* base = reinterpret_cast<const BYTE*>(param->pPublicDMIn);
    const std::size_t publicSize = qv::LoadLE<WORD>(base + offsetof(DEVMODEW, dmSize));
    const auto begin = reinterpret_cast<std::uintptr_t>(base) + publicSize;
    const auto end = reinterpret_cast<std::uintptr_t>(base) + qv::DeclaredDevmodeLength(param->pPublicDMIn);
    const auto at = reinterpret_cast<std::uintptr_t>(param->pOEMDMIn);
    if (at >= begin && at < end) in = {static_cast<const BYTE*>(param->pOEMDMIn), end - at};
  }
  return ConvertPart(in, {static_cast<BYTE*>(param->pOEMDMOut), param->cbBufSize}, param->pPublicDMOut, param->hModule);
}

HRESULT CDevmodeHandler::ConvertPart(std::span<const BYTE> in, std::span<BYTE> out, PDEVMODEW publicOut,
                                     HANDLE module) {
  const DWORD partSize = GetPrivateDevmodeSize();
  if (partSize < kPrivatePartHeaderSize || !out.data()) return E_FAIL;
  if (out.size() < partSize) return E_OUTOFMEMORY;
  const PrivatePartHeader outHeader = *ReadPrivatePartHeader(out);
  // Out holds the default the core asked for; its size field counts only when it is honest.
  const std::size_t outSize =
      outHeader.size >= kPrivatePartHeaderSize && outHeader.size <= out.size() ? outHeader.size : partSize;

  // An input counts as a part only when its size covers its header and lies within its bytes.
  std::optional<PrivatePartHeader> inHeader = ReadPrivatePartHeader(in);
  if (inHeader) {
    const DWORD headerSize = inHeader->hasHeaderCopy ? kPrivatePartLayoutHeaderSize : kPrivatePartOldHeaderSize;
    if (inHeader->size < headerSize || inHeader->size > in.size()) inHeader.reset();
  }

  if (!inHeader || inHeader->signature != outHeader.signature) {
    WriteHeader(out);
    WriteStateBytes(out);
  } else if (inHeader->hasHeaderCopy && inHeader->repeatedVersion < kStateOnlyVersion) {
    if (inHeader->size > kPrivatePartLetterFlag) {
      out[kPrivatePartFreshFlag] = in[kPrivatePartFreshFlag];
      out[kPrivatePartLetterFlag] = in[kPrivatePartLetterFlag];
    }
  } else {
    const bool same = inHeader->version == outHeader.version && inHeader->size == outHeader.size;
    std::int64_t from = 0;
    std::int64_t count = -1;
    std::int64_t sourceEnd = inHeader->size;
    if (same && inHeader->hasHeaderCopy) {
      from = kPrivatePartLayoutHeaderSize;
      count = std::int64_t{inHeader->repeatedSize} - kPrivatePartLayoutHeaderSize;
      sourceEnd = std::min<std::int64_t>(inHeader->size, inHeader->repeatedSize);
    } else if (same) {
      // The content ends where Out's trailer starts: its last 0xA5 byte after the first byte.
      std::size_t trailer = 0;
      for (std::size_t i = outSize; i-- > 1;)
        if (out[i] == kTrailerMark) {
          trailer = outSize - i;
          break;
        }
      from = kPrivatePartOldHeaderSize;
      count = static_cast<std::int64_t>(outSize) - kPrivatePartLayoutHeaderSize - static_cast<std::int64_t>(trailer);
    } else if (inHeader->version < kPrivatePartOldLayoutVersion) {
      from = kPrivatePartOldHeaderSize;
      count = std::int64_t{inHeader->size} - kPrivatePartOldHeaderSize;
    } else {
      from = kPrivatePartLayoutHeaderSize;
      count = std::int64_t{inHeader->size} - kPrivatePartLayoutHeaderSize;
    }
    if (count >= 0 && from + count <= sourceEnd &&
        static_cast<std::int64_t>(outSize) >= count + kPrivatePartLayoutHeaderSize)
      std::memmove(out.data() + kPrivatePartLayoutHeaderSize, in.data() + from, static_cast<std::size_t>(count));
    FixOldLayout(*inHeader, publicOut, module);
  }

  if (publicOut) {
    qv::MutableDevmodeView view(publicOut, qv::DeclaredDevmodeLength(publicOut));
    const auto quality = view.Short(offsetof(DEVMODEW, dmPrintQuality));
    const auto yResolution = view.Short(offsetof(DEVMODEW, dmYResolution));
    if (quality && yResolution && *quality < 0 && *yResolution > 0)
      view.SetShort(offsetof(DEVMODEW, dmPrintQuality), *yResolution);
  }
  return S_OK;
}

void CDevmodeHandler::FixOldLayout(const PrivatePartHeader& in, PDEVMODEW publicOut, HANDLE module) {
  if (hostKind_ != Qvpf::kCoreDriverKindUnidrv || !IsOldLayoutModule(module)) return;
  if (!publicOut || !in.hasHeaderCopy || in.repeatedVersion >= kMediaTypeShiftVersion) return;
  qv::MutableDevmodeView view(publicOut, qv::DeclaredDevmodeLength(publicOut));
  const auto mediaType = view.Dword(offsetof(DEVMODEW, dmMediaType));
  if (mediaType && *mediaType >= kShiftedMediaTypeFirst && *mediaType <= kShiftedMediaTypeLast)
    view.SetDword(offsetof(DEVMODEW, dmMediaType), *mediaType + 1);
}
