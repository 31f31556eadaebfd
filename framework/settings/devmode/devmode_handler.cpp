/*
 * Serves a printer driver plug-in's requests about its private part of a DEVMODE: its size, its
 * default contents, conversion of an incoming part and the merge with the public fields. The
 * default is looked for in the handler's cache, then in printer data, then in the driver's ".dxdm"
 * file; the device description gives the size when none of them holds one. A merge has two stages
 * that must run in order: ValidateAndMergeDevmode converts the part and settles the paper, then
 * MergeDevmode pushes settings to the core through its helper. The part's fresh flag links them: a
 * newly written part sets it, and the merge acts on it and clears it last. One accessor is kept
 * between requests and is bound again to the buffers of each.
 */
#include "framework/settings/devmode/devmode_handler.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/pre_config_info.h"
#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/device_model_plug_in.h"
#include "framework/description/model/dm_lite_access.h"
#include "framework/description/model/opened_printer.h"
#include "framework/settings/devmode/framework_devmode_lock.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/log.h"
#include "framework/description/support/number_parse.h"
#include "framework/description/support/printer_identity.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/devmode/modify_devmode.h"
#include "framework/settings/stores/preservation.h"
#include "framework/settings/stores/preservation_devmode.h"
#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/locale_info.h"
#include "platform/kernel/modules.h"
#include "platform/registry/registry.h"
#include "platform/spooler/forms.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printers.h"

using Qvpf::FindDriverFileByExtension;
using Qvpf::GetDriverVersionDword;
using Qvpf::IsUserLocalePaperLetter;
using Qvpf::ReadPrivatePartHeader;
using Qvpf::ToUpperAsciiA;
using Qvpf::WideToUtf8;

namespace {

// Parts older than this repeated version carry only their state bytes over.
constexpr DWORD kStateOnlyVersion = 0x10000000;
// Repeated versions below this kept the high-resolution models' media types one lower.
constexpr DWORD kMediaTypeShiftVersion = 0x64070000;
// Both ends belong to the range that moves: 263 becomes 264 and 499 becomes 500, while 262 and 500
// stay as they are.
constexpr DWORD kShiftedMediaTypeFirst = 263;
constexpr DWORD kShiftedMediaTypeLast = 499;
// Marks the end of the content in a default part; the bytes from the last one on are not content.
constexpr BYTE kTrailerMark = 0xA5;

// The handler made without a host kind reads the process-wide flag at each request.
constexpr DWORD kHostFromFlag = 0xFFFFFFFF;

// -1 not decided yet, 0 no, 1 the plug-in is one of the high-resolution models' modules.
std::atomic<int> g_oldLayoutModule{-1};

// Reads little-endian at an offset that need not be aligned. There is no bounds check, so the
// caller must know that four bytes follow `offset`.
DWORD Dword(std::span<const BYTE> bytes, std::size_t offset) { return qv::LoadLE<DWORD>(bytes.data() + offset); }

// The first call decides for the whole process: the answer goes into g_oldLayoutModule and later
// calls ignore their `module` until ForgetModuleCheck resets it. A module path that cannot be read
// counts as "no", and that answer is kept too.
bool IsOldLayoutModule(HANDLE module) {
  int known = g_oldLayoutModule.load();
  if (known < 0) {
    WCHAR path[1024] = {};
    const DWORD length = GetModuleFileNameW(reinterpret_cast<HMODULE>(module), path, 1024);
    // A path that fills the buffer makes GetModuleFileNameW answer 1024, so the length is cut to
    // 1023 to leave the terminator out. Upper case makes the search below indifferent to the case
    // of the file name.
    const std::string upper = ToUpperAsciiA(WideToUtf8(std::u16string_view(path, std::min<DWORD>(length, 1023))));
    known = upper.find("QVLHR") != std::string::npos || upper.find("QV6HR") != std::string::npos ? 1 : 0;
    g_oldLayoutModule.store(known);
  }
  return known == 1;
}

}  // namespace

// Leaves the host kind open, so HostKind follows the process-wide flag, and passes no size
// callback, so DescribedPartSize works from the description.
CDevmodeHandler::CDevmodeHandler(HANDLE printer, DWORD callerKind)
    : CDevmodeHandler(printer, callerKind, kHostFromFlag, nullptr) {}

// `featureBytesSize`, when given, replaces the description as the source of the feature bytes'
// count in DescribedPartSize. Without a printer no configuration is looked for and the emulation
// table stays unloaded, which ApplyDevmodeEmulation takes as nothing to do.
CDevmodeHandler::CDevmodeHandler(HANDLE printer, DWORD callerKind, DWORD hostKind,
                                 std::function<DWORD()> featureBytesSize)
    : printer_(printer), callerKind_(callerKind), hostKind_(hostKind), featureBytesSize_(std::move(featureBytesSize)) {
  // The support log reads its switch from the driver's ".cfg" at its first line; the handler is
  // made at each plug-in's first DevMode request, before any entry point writes a line.
  if (printer_) {
    const std::u16string config = Qvpf::FindDriverFileByExtension(printer_, u".cfg");
    if (!config.empty()) Qvpf::SetLogConfigPath(config.c_str());
    dmeTable_.Load(config, 1);
  }
}

CDevmodeHandler::~CDevmodeHandler() = default;

// A handler that follows the flag can change its answer between two requests, because
// AnswerDevModeRequestAsUserInterface sets the flag from the core's helper. Ask again in each
// request instead of keeping the result.
DWORD CDevmodeHandler::HostKind() const {
  return hostKind_ == kHostFromFlag ? Qvpf::GetCoreDriverKindFlag() : hostKind_;
}

// Loads at first need. A failure is not remembered: description_ stays null, so the next call
// tries again, and callers must accept null each time.
CDeviceDescription_PlugIn* CDevmodeHandler::Description() {
  if (!description_ && printer_) {
    try {
      description_ = CDXDSingleton::GetInstance()->GetDescription(printer_);
    } catch (const std::exception&) {
      description_ = nullptr;  // a description that does not load gives no model; the request goes on
    }
  }
  return description_;
}

// Back to "not decided", so that the next IsOldLayoutModule call looks at its own module again.
void CDevmodeHandler::ForgetModuleCheck() { g_oldLayoutModule.store(-1); }

// Judges the first `read` bytes that a reader has just put into defaultCache_. Size, signature,
// driver version and described size must all fit before the cache is marked valid; a refusal
// leaves defaultCached_ false, as the reader set it. The pointer returned leads into the cache, so
// the next read of a default overwrites what it shows.
const BYTE* CDevmodeHandler::AcceptDefault(DWORD read) {
  if (read <= kPrivatePartHeaderSize || read > defaultCache_.size()) return nullptr;
  const std::span<const BYTE> bytes(defaultCache_.data(), read);
  const DWORD size = Dword(bytes, 0);
  // The size field must cover more than a header and lie within the bytes read. With 600 bytes
  // read, a part that claims 601 is refused; one that claims 500 is taken and the rest is ignored.
  if (size <= kPrivatePartHeaderSize || size > read) return nullptr;
  if (Dword(bytes, 4) != kPrivatePartSignature) return nullptr;
  if (!IsSameDriverVersion(Dword(bytes, 8), GetDriverVersionDword())) return nullptr;
  // A default made for another set of features has another size and would put features at wrong
  // offsets, so it must match exactly. Without a description there is nothing to compare with and
  // the check is passed over.
  if (const std::optional<DWORD> described = DescribedPartSize(); described && *described != size) return nullptr;
  defaultCached_ = true;
  return defaultCache_.data();
}

// Reads printer data each time, even when a default is cached. The cache is emptied and unmarked
// first, so a failed read cannot leave an older default looking valid.
const BYTE* CDevmodeHandler::ReadDefaultFromPrinterData() {
  if (!printer_) return nullptr;
  defaultCache_.assign(kPrivatePartMaxDefaultSize, 0);
  defaultCached_ = false;
  DWORD type = 0;
  DWORD needed = 0;
  if (GetPrinterDataExW(printer_, u"PrinterDriverData", u"Default OEM DevMode", &type, defaultCache_.data(),
                        kPrivatePartMaxDefaultSize, &needed) != ERROR_SUCCESS)
    return nullptr;
  // After a successful call `needed` holds the number of bytes stored, which is the length
  // AcceptDefault has to check against.
  return AcceptDefault(needed);
}

// The fallback for a printer without a usable default in its printer data. It fills the same cache
// under the same checks as the other reader.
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
  // At most kPrivatePartMaxDefaultSize bytes are read. A longer file is cut there and still
  // accepted when its size field lies within the bytes read.
  return ok ? AcceptDefault(read) : nullptr;
}

// A valid cache spares both reads. Otherwise printer data goes before the file, so a default
// written for this printer wins over the one in the driver's files.
const BYTE* CDevmodeHandler::FindStoredDefault() {
  if (defaultCached_) return defaultCache_.data();
  if (const BYTE* part = ReadDefaultFromPrinterData()) return part;
  return ReadDefaultFromFile();
}

// Header plus feature bytes. No value means that nothing can tell the size, which the callers
// treat differently from 0: 0 means the sum does not fit a DWORD.
std::optional<DWORD> CDevmodeHandler::DescribedPartSize() {
  DWORD features = 0;
  if (featureBytesSize_) {
    features = featureBytesSize_();
  } else if (CDeviceDescription_PlugIn* description = Description()) {
    // The store is set up once and kept, since several steps of one request ask for the size.
    if (!sizeStore_) {
      sizeStore_ = std::make_unique<Qvpf::CPreservation_Devmode>();
      sizeStore_->Init(description, printer_, "OEMDM_MUST", nullptr, nullptr, false);
    }
    features = sizeStore_->GetDataSize();
  } else {
    return std::nullopt;
  }
  // The sum would wrap round to a small, plausible number. The 0 given instead is below the header
  // size, so ConvertPart and BuildDefaultDevmode refuse it and AcceptDefault matches no stored
  // part with it.
  if (features > 0xFFFFFFFF - kPrivatePartHeaderSize) return DWORD{0};
  return features + kPrivatePartHeaderSize;
}

// An accepted default's own size field comes first, then the described size, then a bare header
// when there is no description. The result can be 0 when the described size overflows, so callers
// check it against the header size.
DWORD CDevmodeHandler::GetPrivateDevmodeSize() {
  if (const BYTE* part = FindStoredDefault()) return qv::LoadLE<DWORD>(part);
  return DescribedPartSize().value_or(kPrivatePartHeaderSize);
}

// Writes the size, signature and driver version twice, at offsets 0, 4 and 8 and again at 12, 16
// and 20. ConvertPart later reads the second copy as the repeated size and version. The size
// written is the part's, not the span's, which may be longer.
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

// Marks the part as fresh, which makes the next MergeDevmode apply the first-time defaults, and
// records whether the user's locale uses Letter, from which ApplyFreshDefaults picks "Letter" or
// "A4". The length check covers both bytes as long as the fresh flag lies before the letter flag.
bool CDevmodeHandler::WriteStateBytes(std::span<BYTE> part) {
  if (part.size() <= kPrivatePartLetterFlag) return false;
  part[kPrivatePartFreshFlag] = 1;
  part[kPrivatePartLetterFlag] = IsUserLocalePaperLetter() ? 1 : 0;
  return true;
}

// Works out how much of the input part may be read and hands spans to ConvertPart. An input part
// outside its DEVMODE's driver extra becomes an empty span, which ConvertPart treats as no input
// at all.
HRESULT CDevmodeHandler::ConvertDevmode(OEMDMPARAM* param) {
  if (!param || !param->pOEMDMOut) return E_FAIL;
  // The input part is readable only as far as the input DEVMODE's driver extra reaches.
  std::span<const BYTE> in;
  if (param->pPublicDMIn && param->pOEMDMIn) {
    const BYTE* base = reinterpret_cast<const BYTE*>(param->pPublicDMIn);
    const std::size_t publicSize = qv::LoadLE<WORD>(base + offsetof(DEVMODEW, dmSize));
    // The addresses are compared as integers because the part's pointer comes from the caller and
    // need not lie in the same buffer. With a public size of 220, a driver extra of 1000 and the
    // part at offset 820, the span gets the last 400 bytes.
    const auto begin = reinterpret_cast<std::uintptr_t>(base) + publicSize;
    const auto end = reinterpret_cast<std::uintptr_t>(base) + qv::DeclaredDevmodeLength(param->pPublicDMIn);
    const auto at = reinterpret_cast<std::uintptr_t>(param->pOEMDMIn);
    if (at >= begin && at < end) in = {static_cast<const BYTE*>(param->pOEMDMIn), end - at};
  }
  return ConvertPart(in, {static_cast<BYTE*>(param->pOEMDMOut), param->cbBufSize}, param->pPublicDMOut, param->hModule);
}

// Brings an input part into `out`, which must already hold a default part. A missing or foreign
// input gives a fresh header and state, a very old one gives just its two state bytes, and any
// other has its content copied behind out's header. Out's own header is kept on a copy, which is
// why ValidateAndMergeDevmode writes it again afterwards.
HRESULT CDevmodeHandler::ConvertPart(std::span<const BYTE> in, std::span<BYTE> out, PDEVMODEW publicOut,
                                     HANDLE module) {
  const DWORD partSize = GetPrivateDevmodeSize();
  if (partSize < kPrivatePartHeaderSize || !out.data()) return E_FAIL;
  // Together with the check above this makes `out` at least a header long, which the header read
  // on the next line relies on.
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

  // Compared with the signature in `out`, not with the constant. Bytes of `out` beyond the header
  // and the two state bytes keep the default's values.
  if (!inHeader || inHeader->signature != outHeader.signature) {
    WriteHeader(out);
    WriteStateBytes(out);
  } else if (inHeader->hasHeaderCopy && inHeader->repeatedVersion < kStateOnlyVersion) {
    // The input's size was checked against its bytes above, so a size beyond the letter flag makes
    // both reads lie inside `in`. A shorter part leaves the default's flags in place.
    if (inHeader->size > kPrivatePartLetterFlag) {
      out[kPrivatePartFreshFlag] = in[kPrivatePartFreshFlag];
      out[kPrivatePartLetterFlag] = in[kPrivatePartLetterFlag];
    }
  } else {
    const bool same = inHeader->version == outHeader.version && inHeader->size == outHeader.size;
    std::int64_t from = 0;
    // A negative count means that nothing is copied; the check before the memmove catches it.
    std::int64_t count = -1;
    std::int64_t sourceEnd = inHeader->size;
    // The second header's size bounds the content here. If it says 600 while the first says 500,
    // from + count comes to 600 and sourceEnd to 500, so the check below drops the copy.
    if (same && inHeader->hasHeaderCopy) {
      from = kPrivatePartLayoutHeaderSize;
      count = std::int64_t{inHeader->repeatedSize} - kPrivatePartLayoutHeaderSize;
      sourceEnd = std::min<std::int64_t>(inHeader->size, inHeader->repeatedSize);
    } else if (same) {
      // The content ends where Out's trailer starts: its last 0xA5 byte after the first byte.
      std::size_t trailer = 0;
      // Runs from the last byte down to index 1. With outSize 100 and the last mark at index 90,
      // trailer is 10, so the mark and the nine bytes after it are left out of the count. Without
      // a mark trailer stays 0.
      for (std::size_t i = outSize; i-- > 1;)
        if (out[i] == kTrailerMark) {
          trailer = outSize - i;
          break;
        }
      // The input has a single header, so its content starts earlier than it will in `out`. The
      // count is taken from out's longer header, because that is the room left behind it.
      from = kPrivatePartOldHeaderSize;
      count = static_cast<std::int64_t>(outSize) - kPrivatePartLayoutHeaderSize - static_cast<std::int64_t>(trailer);
    } else if (inHeader->version < kPrivatePartOldLayoutVersion) {
      // The older layout has no second header: all that follows the short header moves to the
      // place behind the longer one.
      from = kPrivatePartOldHeaderSize;
      count = std::int64_t{inHeader->size} - kPrivatePartOldHeaderSize;
    } else {
      // Same layout but another version or size: the content keeps its offset and runs to the end
      // of the input part.
      from = kPrivatePartLayoutHeaderSize;
      count = std::int64_t{inHeader->size} - kPrivatePartLayoutHeaderSize;
    }
    // The count must not be negative, the source must end within the input part and the target
    // must have room behind its header. When one of these fails the copy is skipped whole, `out`
    // keeps its default content, and the conversion still succeeds.
    if (count >= 0 && from + count <= sourceEnd &&
        static_cast<std::int64_t>(outSize) >= count + kPrivatePartLayoutHeaderSize)
      std::memmove(out.data() + kPrivatePartLayoutHeaderSize, in.data() + from, static_cast<std::size_t>(count));
    FixOldLayout(*inHeader, publicOut, module);
  }

  if (publicOut) {
    qv::MutableDevmodeView view(publicOut, qv::DeclaredDevmodeLength(publicOut));
    const auto quality = view.Short(offsetof(DEVMODEW, dmPrintQuality));
    const auto yResolution = view.Short(offsetof(DEVMODEW, dmYResolution));
    // Negative values of dmPrintQuality are the named grades such as DMRES_HIGH (-4), not dots per
    // inch. With -4 and a dmYResolution of 600 the quality becomes 600; a positive quality is left
    // alone.
    if (quality && yResolution && *quality < 0 && *yResolution > 0)
      view.SetShort(offsetof(DEVMODEW, dmPrintQuality), *yResolution);
  }
  return S_OK;
}

// Moves the public media type up by one when the converted part came from before the shift. It
// applies only to a Unidrv host with one of the high-resolution modules, and only to a part with a
// second header whose version is below the limit. The host is asked first, so other hosts never
// settle the module check.
void CDevmodeHandler::FixOldLayout(const PrivatePartHeader& in, PDEVMODEW publicOut, HANDLE module) {
  if (HostKind() != Qvpf::kCoreDriverKindUnidrv || !IsOldLayoutModule(module)) return;
  if (!publicOut || !in.hasHeaderCopy || in.repeatedVersion >= kMediaTypeShiftVersion) return;
  qv::MutableDevmodeView view(publicOut, qv::DeclaredDevmodeLength(publicOut));
  const auto mediaType = view.Dword(offsetof(DEVMODEW, dmMediaType));
  if (mediaType && *mediaType >= kShiftedMediaTypeFirst && *mediaType <= kShiftedMediaTypeLast)
    view.SetDword(offsetof(DEVMODEW, dmMediaType), *mediaType + 1);
}

// --- defaults ---

namespace {

// The whole part a stored default or a part in a buffer describes: its size field, when it covers
// the header and lies within `available` bytes.
std::optional<DWORD> HonestPartSize(const BYTE* part, std::size_t available) {
  if (!part || available < kPrivatePartHeaderSize) return std::nullopt;
  const DWORD size = qv::LoadLE<DWORD>(part);
  if (size < kPrivatePartHeaderSize || size > available) return std::nullopt;
  return size;
}

// The DEVMODE's own length, when its sizes are plausible; 0 otherwise.
std::size_t DevmodeLength(const DEVMODEW* devmode) {
  if (!devmode) return 0;
  const WORD size = qv::LoadLE<WORD>(reinterpret_cast<const BYTE*>(devmode) + offsetof(DEVMODEW, dmSize));
  if (size < qv::kDevmodeMinPublicSize || size > sizeof(DEVMODEW)) return 0;
  return qv::DeclaredDevmodeLength(devmode);
}

}  // namespace

// Goes past the cache and does not fall back to the file, so it tells what printer data holds now.
// It also replaces the cache: after a null answer the next FindStoredDefault has to search again.
const BYTE* CDevmodeHandler::GetStoredDefaultDevmode() { return ReadDefaultFromPrinterData(); }

// Copies the stored default to the caller. Any result but S_OK makes
// AnswerDevModeRequestAsUserInterface build a new default instead, so refusing here is the way to
// have one rebuilt.
HRESULT CDevmodeHandler::CopyDefaultDevmode(OEMDMPARAM* param, bool checkLocale) {
  if (!param) return E_FAIL;
  const BYTE* stored = FindStoredDefault();
  if (!stored) return E_FAIL;
  const DWORD size = qv::LoadLE<DWORD>(stored);
  // Only a default still marked fresh is compared with the locale. One stored with the letter flag
  // set and read by a user whose locale does not use Letter is a mismatch.
  if (checkLocale && stored[kPrivatePartFreshFlag] == 1 &&
      (stored[kPrivatePartLetterFlag] != 0) != IsUserLocalePaperLetter()) {
    // Only a user who may rewrite the printer's default gets one for the locale; others keep it.
    if (const HANDLE admin = Qvpf::OpenPrinterByNameWithAllAccess(printer_)) {
      // The handle served only to test the user's rights; the rewrite opens its own.
      ClosePrinter(admin);
      return E_FAIL;
    }
  }
  if (!param->pOEMDMOut || param->cbBufSize < size) return E_OUTOFMEMORY;
  std::memcpy(param->pOEMDMOut, stored, size);
  return S_OK;
}

// Builds a part from each feature's default option, hands it to the caller, caches it and tries to
// store it. The options are set through the manager in a temporary DEVMODE, so the caller's public
// DEVMODE is not changed.
HRESULT CDevmodeHandler::BuildDefaultDevmode(OEMDMPARAM* param, Qvpf::CDeviceModelMgr* manager) {
  if (!param) return E_FAIL;
  const DWORD size = GetPrivateDevmodeSize();
  if (size < kPrivatePartHeaderSize || size > kPrivatePartMaxDefaultSize) return E_FAIL;
  if (!param->pOEMDMOut || param->cbBufSize < size) return E_OUTOFMEMORY;
  std::span<BYTE> out(static_cast<BYTE*>(param->pOEMDMOut), size);
  // Written before the input and the manager are checked, so a caller that gets E_FAIL from those
  // checks still finds a header and state bytes in its part.
  WriteHeader(out);
  WriteStateBytes(out);
  const std::size_t inLength = DevmodeLength(param->pPublicDMIn);
  if (inLength == 0 || !manager) return E_FAIL;
  const WORD inExtra = param->pPublicDMIn->dmDriverExtra;
  // dmDriverExtra is a WORD. An extra of 60000 and a part of 6000 make 66000, which would be cut
  // to 464 when stored.
  if (std::size_t{inExtra} + size > 0xFFFF) return E_FAIL;

  // The defaults are written into a copy of the input DEVMODE that carries the new part after its
  // own driver extra, where the core's offset word puts the plug-in area.
  std::vector<BYTE> temporary(inLength + size);
  std::memcpy(temporary.data(), param->pPublicDMIn, inLength);
  std::memcpy(temporary.data() + inLength, out.data(), size);
  // The copy must declare the added part, or its driver extra would end before the bytes just
  // appended.
  qv::StoreLE<WORD>(temporary.data() + offsetof(DEVMODEW, dmDriverExtra), static_cast<WORD>(inExtra + size));
  auto* devmode = reinterpret_cast<DEVMODEW*>(temporary.data());

  const char** features = nullptr;
  DWORD count = 0;
  if (manager->GetFeatureList(&features, &count) != S_OK || !features) return E_FAIL;
  CDeviceDescription_PlugIn* description = manager->GetDescription();
  for (DWORD i = 0; i < count; ++i) {
    if (!features[i]) continue;
    DWORD type = 0;
    BYTE* data = nullptr;
    DWORD dataSize = 0;
    if (description && manager->GetFeatureAttribute(features[i], "*DataType:", &type, &data, &dataSize) == S_OK &&
        data && type == kADT_ASCII) {
      // Byte arrays ("BYTE" with a count) have no default option to write.
      std::vector<std::string> items;
      // The attribute comes with a length and need not end in a zero, so strnlen bounds the string
      // by dataSize.
      const std::string dataType(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), dataSize));
      if (description->SplitList(dataType.c_str(), items) && items.size() > 1 && items.front() == "BYTE") continue;
    }
    // A feature without a default option in text form keeps the bytes it has, which are those the
    // caller's buffer held behind the header and state bytes.
    if (manager->GetFeatureAttribute(features[i], "DefaultOption", &type, &data, &dataSize) != S_OK || !data ||
        type != kADT_ASCII)
      continue;
    const std::string option(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), dataSize));
    // The pair only points at the names, so `option` has to live until the call below has
    // returned.
    PRINT_FEATURE_OPTION pair{features[i], option.c_str()};
    DWORD written = 0;
    DWORD result = 0;
    // Options go in one at a time and the result is not looked at, so one the manager refuses does
    // not keep the others from being set.
    manager->SetOptionsInDevmode(devmode, static_cast<DWORD>(temporary.size()), FALSE, &pair, 1, &written, &result);
  }

  std::memcpy(out.data(), temporary.data() + inLength, size);
  // The cache keeps its full length, with zeros after the part. The size check at the top makes
  // sure the part fits.
  defaultCache_.assign(kPrivatePartMaxDefaultSize, 0);
  std::memcpy(defaultCache_.data(), out.data(), size);
  defaultCached_ = true;
  // Storing is a best effort: a user without the rights still gets the part, and this handler
  // serves it from its cache from now on.
  WriteDefaultToPrinterData(out);
  WriteDefaultToFile(out);
  return S_OK;
}

// Opens the printer a second time with all access, because printer_ may have been opened with
// fewer rights. Answers false when that is refused or when the part's size field does not fit its
// bytes.
bool CDevmodeHandler::WriteDefaultToPrinterData(std::span<const BYTE> part) {
  const auto size = HonestPartSize(part.data(), part.size());
  if (!size) return false;
  const HANDLE admin = Qvpf::OpenPrinterByNameWithAllAccess(printer_);
  if (!admin) return false;
  const DWORD status =
      SetPrinterDataExW(admin, u"PrinterDriverData", u"Default OEM Devmode", REG_BINARY, part.data(), *size);
  ClosePrinter(admin);
  return status == ERROR_SUCCESS;
}

// Replaces the whole file with the part, cut to the length its size field gives. There must
// already be such a file for the driver; without a path nothing is written.
bool CDevmodeHandler::WriteDefaultToFile(std::span<const BYTE> part) {
  const auto size = HonestPartSize(part.data(), part.size());
  if (!size || !printer_) return false;
  const std::u16string path = FindDriverFileByExtension(printer_, u".dxdm");
  if (path.empty()) return false;
  // The file's time is kept: it is a file of the driver package, whose times tell its version.
  FILETIME lastWrite{};
  bool hadTime = false;
  // The time has to be read before CREATE_ALWAYS below empties the file and stamps it anew.
  const HANDLE existing = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    hadTime = GetFileTime(existing, nullptr, nullptr, &lastWrite) != FALSE;
    CloseHandle(existing);
  }
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, part.data(), *size, &written, nullptr) && written == *size;
  // Set after the write, since writing would change the time again.
  if (hadTime) SetFileTime(file, nullptr, nullptr, &lastWrite);
  CloseHandle(file);
  return ok;
}

// Makes sure printer data holds a default by copying the file's there when it has none. It builds
// nothing: without a usable file, or without the right to write printer data, the answer is false.
bool CDevmodeHandler::EnsureDefaultDevmode() {
  if (ReadDefaultFromPrinterData()) return true;
  const BYTE* part = ReadDefaultFromFile();
  if (!part) return false;
  return WriteDefaultToPrinterData({part, qv::LoadLE<DWORD>(part)});
}

// --- merge ---

Qvpf::CDMLiteAccess* CDevmodeHandler::Accessor(DEVMODEW* publicDevmode, BYTE* part, IPrintCoreHelper* core) {
  // The paper step of the merge binds the accessor before the core's interface is known; the merge
  // that brings one makes the accessor again over it, or core features could not be read.
  if (!accessor_ || (core && core != accessorCore_)) {
    // Called for its effect as well: it fills description_, which the next line passes on. On
    // failure an accessor made earlier stays in place.
    if (!Description()) return nullptr;
    accessor_ = std::make_unique<Qvpf::CDMLiteAccess>(printer_, description_, publicDevmode, part, core);
    accessor_->CollectCacheFeatures();
    accessorCore_ = core;
  }
  // A kept accessor still points at the last request's buffers, which may be gone, so both
  // pointers are replaced on each call.
  accessor_->SetPublicDevmode(publicDevmode);
  accessor_->SetPrivateDevmode(part);
  return accessor_.get();
}

// First stage of a merge: converts the part, renews its header and, for Unidrv, settles the paper
// fields. MergeDevmode must follow only when this answers S_OK, as the buffers have not been
// checked otherwise.
HRESULT CDevmodeHandler::ValidateAndMergeDevmode(OEMDMPARAM* param) {
  if (!param) return E_FAIL;
  if (FAILED(ConvertDevmode(param))) return E_FAIL;
  // A content copy leaves the header the core supplied, so both header copies are brought to the
  // current size and driver version here.
  WriteHeader({static_cast<BYTE*>(param->pOEMDMOut), param->cbBufSize});
  if (HostKind() == Qvpf::kCoreDriverKindUnidrv) {
    ReconcilePaper(param);
    if (DevmodeLength(param->pPublicDMOut)) param->pPublicDMOut->dmFields &= ~DM_NUP;
  }
  return S_OK;
}

namespace {

// The value of DMPAPER_USER: the sheet is given by dmPaperWidth and dmPaperLength, in tenths of a
// millimetre.
constexpr SHORT kUserPaperSize = 256;

// The 1-based form of the printer's forms database, in thousandths of a millimetre.
std::optional<SIZEL> FormSize(HANDLE printer, SHORT paperSize) {
  if (paperSize <= 0) return std::nullopt;
  DWORD needed = 0;
  DWORD count = 0;
  // Asks only for the buffer size. The call is expected to fail, so `needed` is what tells whether
  // there are forms.
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return std::nullopt;
  std::vector<BYTE> buffer(needed);
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) return std::nullopt;
  // Paper sizes count from 1: with 120 forms, 120 is the last one accepted and 9 reads forms[8].
  if (static_cast<DWORD>(paperSize) > count) return std::nullopt;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  return forms[paperSize - 1].Size;
}

// Divides by 100 to reach the DEVMODE's tenths of a millimetre, with the shorter side as the width
// whichever way the form lies. A form of 297000 by 210000 gives width 2100 and length 2970.
void StoreFormSides(DEVMODEW* out, const SIZEL& size) {
  const LONG shorter = std::min(size.cx, size.cy) / 100;
  const LONG longer = std::max(size.cx, size.cy) / 100;
  out->dmPaperWidth = static_cast<SHORT>(shorter);
  out->dmPaperLength = static_cast<SHORT>(longer);
}

}  // namespace

// Makes the output's paper size and sides agree. With "ChangePaperInfoHandling" on, the input's
// paper is copied; otherwise, or when the input names none, a size given only by its sides is
// matched to the input's form.
void CDevmodeHandler::ReconcilePaper(OEMDMPARAM* param) {
  DEVMODEW* in = param->pPublicDMIn;
  DEVMODEW* out = param->pPublicDMOut;
  if (!printer_ || !in || !param->pOEMDMIn || !out) return;
  // 84 bytes of a DEVMODEW reach just past dmPaperWidth, at offset 82, so the paper fields used
  // below exist in both structures.
  if (DevmodeLength(in) == 0 || DevmodeLength(out) == 0 || in->dmSize < 84 || out->dmSize < 84) return;
  // The input's own part, bounded by the input DEVMODE, is what the accessor reads here.
  const std::span<BYTE> inPart = Qvpf::GetPrivateDevmodeBlock(
      std::span<BYTE>(reinterpret_cast<BYTE*>(in), DevmodeLength(in)), HostKind());
  std::string handling;
  // Bound to the input here, with no core helper. MergeDevmode binds the accessor to the output
  // before it uses it.
  Qvpf::CDMLiteAccess* accessor = Accessor(in, inPart.empty() ? nullptr : inPart.data(), nullptr);
  const bool read = accessor && accessor->GetCurrentOption("ChangePaperInfoHandling", handling) == S_OK;
  if (!read || handling != "On" || !CopyPaperFromInput(in, out)) MatchPaperSizeToForm(in, out);
  // For the renderer a custom sheet is stored upright and the orientation takes over the turn:
  // width 4200 and length 2970 in portrait become 2970 by 4200 in landscape.
  if (callerKind_ == kRenderer && out->dmPaperSize == kUserPaperSize && out->dmPaperLength < out->dmPaperWidth) {
    std::swap(out->dmPaperLength, out->dmPaperWidth);
    out->dmOrientation = out->dmOrientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  }
}

// Answers false, leaving `out` untouched, when the input names no paper. The caller then tries
// MatchPaperSizeToForm.
bool CDevmodeHandler::CopyPaperFromInput(const DEVMODEW* in, DEVMODEW* out) {
  if (!(in->dmFields & DM_PAPERSIZE) || in->dmPaperSize == 0) return false;
  out->dmFields |= DM_PAPERSIZE;
  out->dmPaperSize = in->dmPaperSize;
  if (in->dmPaperSize == kUserPaperSize) {
    // A custom size with a zero side is no usable sheet, so the output keeps its own sides. The
    // answer is still true, because the paper size itself has been taken over.
    if (in->dmPaperWidth != 0 && in->dmPaperLength != 0) {
      out->dmPaperWidth = in->dmPaperWidth;
      out->dmPaperLength = in->dmPaperLength;
      out->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    }
    return true;
  }
  // A size the forms database does not know is copied as a number alone, and the output's sides
  // and their field bits stay as they were.
  if (const auto form = FormSize(printer_, in->dmPaperSize)) {
    out->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    StoreFormSides(out, *form);
  }
  return true;
}

// Acts only when the output gives both sides but no paper size. It takes the input's paper size if
// that form has the same sides, otherwise it declares a custom size.
void CDevmodeHandler::MatchPaperSizeToForm(const DEVMODEW* in, DEVMODEW* out) {
  if (!(out->dmFields & DM_PAPERWIDTH) || !(out->dmFields & DM_PAPERLENGTH) || (out->dmFields & DM_PAPERSIZE)) return;
  if (in->dmFields & DM_PAPERSIZE) {
    if (const auto form = FormSize(printer_, in->dmPaperSize)) {
      const LONG a = form->cx / 100;
      const LONG b = form->cy / 100;
      // Ten tenths allow a millimetre of rounding on each side. 2105 by 2965 matches a form of
      // 2100 by 2970, upright or turned.
      auto near = [](LONG x, LONG y) { return std::abs(x - y) <= 10; };
      const LONG width = out->dmPaperWidth;
      const LONG length = out->dmPaperLength;
      if ((near(a, width) && near(b, length)) || (near(b, width) && near(a, length))) {
        out->dmFields |= DM_PAPERSIZE;
        out->dmPaperSize = in->dmPaperSize;
        StoreFormSides(out, *form);
        // A named form already fixes the sheet, so the bits for the sides are dropped and
        // dmPaperSize alone counts. A custom size has nothing but its sides and keeps them.
        if (in->dmPaperSize != kUserPaperSize) out->dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
        return;
      }
    }
  }
  out->dmFields |= DM_PAPERSIZE;
  out->dmPaperSize = kUserPaperSize;
}

// Sets one of the core's own features in the public DEVMODE the accessor is bound to, so Accessor
// must have run first. Without a core helper, or with implausible DEVMODE sizes, it answers
// E_FAIL, which PushCustomizedFeature uses as its cue to try the part instead.
HRESULT CDevmodeHandler::Push(IPrintCoreHelper* core, const std::string& feature, const std::string& option) {
  if (!core || !accessor_) return E_FAIL;
  DEVMODEW* devmode = accessor_->GetPublicDevmode();
  const std::size_t length = DevmodeLength(devmode);
  if (!length) return E_FAIL;
  PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
  DWORD written = 0;
  DWORD result = 0;
  return core->SetOptions(devmode, static_cast<DWORD>(length), TRUE, &pair, 1, &written, &result);
}

// Second stage of a merge. The order matters: fresh defaults go first so that customized settings
// can override them, the sync then sees the final values, and the fresh flag is cleared last
// because the earlier steps read it.
void CDevmodeHandler::MergeDevmode(DEVMODEW* publicDevmode, BYTE* part, IPrintCoreHelper* core) {
  if (!Accessor(publicDevmode, part, core)) return;
  ApplyFreshDefaults(publicDevmode, part, core);
  if (!part) return;
  const bool fresh = part[kPrivatePartFreshFlag] == 1;
  if (accessor_->IsCustomizedDriver() && DevmodeLength(publicDevmode)) {
    // The pushes go through the core, which works on this same DEVMODE. Putting dmFields back
    // keeps them from changing which fields it declares.
    const DWORD fields = publicDevmode->dmFields;
    PushCustomizedSettings(core, fresh);
    if (HostKind() == Qvpf::kCoreDriverKindUnidrv) PushCustomizedInputBin(publicDevmode, core, fresh);
    publicDevmode->dmFields = fields;
  }
  Qvpf::CModifyDevmode(accessor_.get()).SyncAfterMerge(core);
  // From the next merge on, the part counts as the user's: first-time defaults are not applied
  // again and only locked features are pushed.
  part[kPrivatePartFreshFlag] = 0;
}

// Runs for a part still marked fresh and sets the paper, the pre-configured duplex and colour, the
// TrueType handling and a few values that depend on the host. Most go to the core through Push,
// whose failures are passed over, so one refused option does not stop the rest.
void CDevmodeHandler::ApplyFreshDefaults(DEVMODEW* publicDevmode, BYTE* part, IPrintCoreHelper* core) {
  if (!part || part[kPrivatePartFreshFlag] != 1) return;
  const bool pscript = HostKind() != Qvpf::kCoreDriverKindUnidrv;
  // The core knows the paper by its own name (a GPD's "LETTER"): the description's keyword map of
  // its "PaperSize" option gives it, the plain name where the description has none.
  const std::string paper = part[kPrivatePartLetterFlag] == 1 ? "Letter" : "A4";
  std::vector<std::string> corePaper;
  if (accessor_->GetOptionKeywordValues("PaperSize", paper, pscript ? "*PPDKeywordMap:" : "*GPDKeywordMap:",
                                        corePaper) != S_OK ||
      corePaper.empty() || corePaper.front().empty())
    corePaper = {paper};
  Push(core, pscript ? "PageSize" : "PaperSize", corePaper.front());
  // The administrator's pre-configured duplex reaches the core's own feature once per fresh part.
  const Qvpf::CPreConfigInfo preConfig(printer_);
  std::string duplex;
  if (PreConfiguredValue(preConfig, "Duplex", duplex)) {
    const char* coreOption = nullptr;
    // The same option has another name in each core: "DuplexLongEdge" is "DuplexNoTumble" for
    // PostScript and "VERTICAL" for Unidrv. Any other value sets no coreOption and leaves the
    // core's duplex alone.
    if (duplex == "DuplexLongEdge") coreOption = pscript ? "DuplexNoTumble" : "VERTICAL";
    else if (duplex == "DuplexShortEdge") coreOption = pscript ? "DuplexTumble" : "HORIZONTAL";
    if (coreOption) Push(core, "Duplex", coreOption);
  }
  // So does its pre-configured colour mode: left to the core's own default, a grey site default
  // would show as colour and the job would print in colour. The description's keyword maps name the
  // core's feature and option.
  std::string colour;
  if (PreConfiguredValue(preConfig, "OutputColor", colour)) {
    const char* keyword = pscript ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
    std::vector<std::string> coreFeature;
    std::vector<std::string> coreOption;
    // Both the core's feature and its option must be named by the description. If either is
    // missing nothing is pushed, as half a pair would address nothing.
    if (accessor_->GetFeatureKeywordValues("OutputColor", keyword, coreFeature) == S_OK && !coreFeature.empty() &&
        !coreFeature.front().empty() &&
        accessor_->GetOptionKeywordValues("OutputColor", colour, keyword, coreOption) == S_OK &&
        !coreOption.empty() && !coreOption.front().empty())
      Push(core, coreFeature.front(), coreOption.front());
  }
  std::string pdl;
  std::string preConfiguredTrueType;
  if (accessor_->GetCurrentOption("PDLKind", pdl) == S_OK && pdl == "PCL") {
    // A customized or pre-configured "TrueTypeFont" goes before the choice by locale below.
    if (!(accessor_->IsCustomizedDriver() && IsCustomizedFeature("TrueTypeFont", true)) &&
        !PreConfiguredValue(preConfig, "TrueTypeFont", preConfiguredTrueType)) {
      WCHAR country[8] = {};
      const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, country, 8);
      // The length GetLocaleInfoW gives counts the terminator, so "359" comes back as 4 and three
      // characters are kept. A failed call gives an empty code, which leads to "SubDev".
      const std::string code = length > 0 ? WideToUtf8(std::u16string_view(country, static_cast<std::size_t>(length - 1))) : "";
      accessor_->SetCurrentOption("TTOption", code == "7" || code == "30" || code == "359" ? "Bitmap" : "SubDev");
    }
  }
  if (pscript) {
    Push(core, "%MetafileSpooling", "False");
  } else if (const std::size_t length = DevmodeLength(publicDevmode)) {
    // Written straight into the DEVMODE through a view bounded by its length, not pushed through
    // the core.
    qv::MutableDevmodeView(publicDevmode, length).SetDword(offsetof(DEVMODEW, dmICMIntent), 1);
  }
}

// An enforced value wins; the default is asked for only when there is none. `option` means
// something only when the answer is true.
bool CDevmodeHandler::PreConfiguredValue(const Qvpf::CPreConfigInfo& preConfig, const std::string& feature,
                                         std::string& option) {
  return preConfig.GetEnforcedValue(feature, option) || preConfig.GetDefaultValue(feature, option);
}

// The test depends on the part's state: a fresh one takes any custom default, while one the user
// may have changed is overridden only where the feature is locked. A state that cannot be read
// counts as not customized.
bool CDevmodeHandler::IsCustomizedFeature(const std::string& feature, bool fresh) {
  Qvpf::CCustomizeState state;
  if (!Qvpf::CCustomizeInfo(nullptr, accessor_.get()).ReadState(feature, state)) return false;
  return fresh ? state.HasCustomDefault() : state.IsLocked();
}

// Pushes the customized options of a fixed list of features. A fresh part goes through the long
// list, a kept one through the short list, and the host kind then adds its own. `ok &=` still
// makes each call, so a failure is reported without stopping the rest.
bool CDevmodeHandler::PushCustomizedSettings(IPrintCoreHelper* core, bool fresh) {
  bool ok = true;
  static const char* const kFresh[] = {"PaperSize", "PaperType", "Resolution", "Duplex", "Collate",
                                       "Orientation", "ColorMode", "InputBin", "AppZoomValue", "TTOption",
                                       "Copies", "ICMMethod", "ICMIntent"};
  static const char* const kKept[] = {"InputBin", "ColorMode", "TTOption", "PaperType"};
  if (fresh) {
    for (const char* feature : kFresh) ok &= PushCustomizedFeature(feature, core, fresh, false);
  } else {
    for (const char* feature : kKept) ok &= PushCustomizedFeature(feature, core, fresh, false);
  }
  if (HostKind() == Qvpf::kCoreDriverKindUnidrv) {
    ok &= PushResolution(fresh);
    ok &= PushTrueTypeOption(fresh);
  } else {
    static const char* const kPscript[] = {"MetafileSpool", "MirroringImage", "NegativeImage", "Orientation",
                                           "OutputPSFormat", "OutputPSLevel", "PageOrder", "MultipleUp",
                                           "PSErrorHandler", "TTDownloadFormat", "ImageOrder"};
    // This list is used for fresh and kept parts alike. Its last argument keeps a refused option
    // from being written into the plug-in's part instead.
    for (const char* feature : kPscript) ok &= PushCustomizedFeature(feature, core, fresh, true);
    ok &= PushResolution(fresh);
  }
  return ok;
}

// Translates a customized option into the core's names and pushes it; when that fails, some
// features are set in the plug-in's part instead. A feature that is not customized counts as
// success, since there is nothing to do.
bool CDevmodeHandler::PushCustomizedFeature(const std::string& name, IPrintCoreHelper* core, bool fresh, bool psList) {
  const bool pscript = HostKind() != Qvpf::kCoreDriverKindUnidrv;
  // For Unidrv the customized source is kept under "DefaultSource". "InputBin" itself is dealt
  // with by PushCustomizedInputBin.
  const std::string feature = !pscript && name == "InputBin" ? "DefaultSource" : name;
  if (!IsCustomizedFeature(feature, fresh)) return true;
  std::string option;
  if (!Qvpf::CCustomizeInfo(nullptr, accessor_.get()).GetDefaultOption(feature, option)) return false;
  const char* keyword = pscript ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
  std::vector<std::string> values;
  std::string coreFeature;
  std::string coreOption;
  if (accessor_->GetFeatureAttributeValues(feature, keyword, values) == S_OK && !values.empty())
    coreFeature = values.front();
  values.clear();
  if (accessor_->GetOptionKeywordValues(feature, option, keyword, values) == S_OK && !values.empty())
    coreOption = values.front();
  std::vector<std::string> ddmMap;
  const bool hasDdmMap = accessor_->GetOptionKeywordValues(feature, option, "*DdmMap:", ddmMap) == S_OK &&
                         !ddmMap.empty();
  // These two have fixed names in the PostScript core, which replace what the keyword map gave.
  // Pages per sheet takes its option from the "*DdmMap:" value.
  if (pscript && feature == "MultipleUp") {
    coreFeature = "%PagePerSheet";
    coreOption = hasDdmMap ? ddmMap.front() : std::string();
  } else if (pscript && feature == "InputBin") {
    coreFeature = "InputSlot";
  }
  // Without a mapped name the PostScript core is offered the option's own name.
  if (pscript && coreOption.empty()) coreOption = option;
  if (Push(core, coreFeature, coreOption) >= 0) return true;
  std::string text = option;
  if (coreFeature == "InputBin" && hasDdmMap) text = std::to_string(std::strtol(ddmMap.front().c_str(), nullptr, 10));
  // No fallback for these: the failure goes back to the caller, and the part is not changed.
  if (feature == "PaperType" || coreFeature == "InputSlot" || psList) return false;
  return accessor_->SetCurrentOption(feature, text) == S_OK;
}

// Applies for Unidrv only while "PaperTraySelectionMethod" is "Application". It offers the
// option's name to the core first and then its number to the public DEVMODE. A missing option or
// number counts as nothing to do; false comes only from a failed set by number.
bool CDevmodeHandler::PushCustomizedInputBin(DEVMODEW*, IPrintCoreHelper* core, bool fresh) {
  if (HostKind() != Qvpf::kCoreDriverKindUnidrv) return true;
  std::string method;
  if (accessor_->GetCurrentOption("PaperTraySelectionMethod", method) != S_OK || method != "Application") return true;
  if (!IsCustomizedFeature("InputBin", fresh)) return true;
  std::string option;
  if (!Qvpf::CCustomizeInfo(nullptr, accessor_.get()).GetDefaultOption("InputBin", option)) return true;
  if (Push(core, "InputBin", option) == S_OK) return true;
  std::vector<std::string> ddmMap;
  if (accessor_->GetOptionKeywordValues("InputBin", option, "*DdmMap:", ddmMap) != S_OK || ddmMap.empty()) return true;
  // The number as the description writes it, in hexadecimal after "0x" ("0x0101" is tray 257).
  return accessor_->SetOptionByNumber("InputBin", static_cast<int>(Qvpf::StringToNumberA(ddmMap.front()))) == S_OK;
}

// Turns the named resolution into dots per inch and sets both the quality and the vertical
// resolution. The customization only decides whether this runs; the value is the accessor's
// current option, so "dpi600" sets 600 in both. An unknown name answers false.
bool CDevmodeHandler::PushResolution(bool fresh) {
  const bool pscript = HostKind() != Qvpf::kCoreDriverKindUnidrv;
  const std::string feature = pscript ? "Resolution" : "DriverResolution";
  if (!IsCustomizedFeature(feature, fresh)) return true;
  std::string option;
  if (accessor_->GetCurrentOption(feature, option) != S_OK) return true;
  int dpi = 0;
  if (pscript) {
    if (option == "DPI600") dpi = 600;
    else if (option == "DPI1200") dpi = 1200;
    else return false;
  } else {
    // "Auto" names no number, so the resolution already in the DEVMODE stays.
    if (option == "Auto") return true;
    if (option == "dpi200") dpi = 200;
    else if (option == "dpi300") dpi = 300;
    else if (option == "dpi600") dpi = 600;
    else if (option == "dpi1200") dpi = 1200;
    else return false;
  }
  // Both are set before the results are joined, so a refused quality does not leave the vertical
  // resolution unset.
  const bool quality = accessor_->SetOptionByNumber("PrintQuality", dpi) == S_OK;
  const bool y = accessor_->SetOptionByNumber("YResolution", dpi) == S_OK;
  return quality && y;
}

// The customization of "TrueTypeFont" decides whether to act, and "TTOption" is the option brought
// in line with it.
bool CDevmodeHandler::PushTrueTypeOption(bool fresh) {
  if (!IsCustomizedFeature("TrueTypeFont", fresh)) return true;
  return Qvpf::CModifyDevmode(accessor_.get()).SyncTrueTypeFont("TTOption");
}

// Pushes customized settings outside a merge. It works with `fresh` false whatever the part says,
// so only locked features are pushed, and it neither reads nor clears the fresh flag itself. A
// driver that is not customized answers false.
bool CDevmodeHandler::SyncPublicDevmode(DEVMODEW* publicDevmode, BYTE* part, IPrintCoreHelper* core) {
  // The printer's own record of the build (printer data, without a description to ask) settles a
  // plain driver before any accessor is made.
  Qvpf::CDriverCustomizeInfo info(nullptr, printer_);
  DWORD decided = 0;
  // The early exit needs a definite "no". While `decided` is 0 the question stays open and the
  // accessor is asked instead.
  if (!info.IsCustomized(&decided) && decided) return false;
  if (!Accessor(publicDevmode, part, core)) return false;
  if (!accessor_->IsCustomizedDriver()) return false;
  const bool pushed = PushCustomizedSettings(core, false);
  if (HostKind() != Qvpf::kCoreDriverKindUnidrv) return pushed;
  return PushCustomizedInputBin(publicDevmode, core, false);
}

// Writes customized defaults of device settings into the manager, for hosts other than Unidrv.
// Features without a custom default are passed over, and with nothing to set the answer is true.
bool CDevmodeHandler::ApplyCustomization(Qvpf::CDeviceModelMgr* manager) {
  if (!manager || HostKind() == Qvpf::kCoreDriverKindUnidrv || !manager->IsCustomizedDriver()) return true;
  static const char* const kDeviceSettings[] = {
      "AddEuro",         "SendCtrlDAfter", "SendCtrlDBefore", "ConvertGraphicsTrueGray",
      "InstalledMemory", "JobTimeOut",     "MaxFontSizeAsBitmap", "MinFontSizeAsOutline",
      "OutputProtocol",  "UsedPSMemory",   "ConvertTextTrueGray", "WaitTimeOut"};
  bool last = true;
  Qvpf::CCustomizeInfo info(manager);
  for (const char* feature : kDeviceSettings) {
    Qvpf::CCustomizeState state;
    if (!info.ReadState(feature, state) || !state.HasCustomDefault()) continue;
    std::string option;
    if (!info.GetDefaultOption(feature, option)) continue;
    last = manager->SetCurrentOption(feature, option) == S_OK;
  }
  return last;
}

// --- emulation ---

HRESULT CDevmodeHandler::ApplyDevmodeEmulation(OEMDMPARAM* param) {
  if (!param) return E_FAIL;
  // A driver whose ".cfg" brings no emulation table or section works without emulation, so this is
  // success and not an error.
  if (!dmeTable_.IsLoaded() || !dmeTable_.HasSection()) return S_OK;
  CDeviceDescription_PlugIn* description = Description();
  if (!description) return E_FAIL;
  const std::span<BYTE> outPart = param->pOEMDMOut
                                      ? std::span<BYTE>(static_cast<BYTE*>(param->pOEMDMOut), param->cbBufSize)
                                      : std::span<BYTE>();
  // The model is laid over the caller's output part, so it reads the emulation switch from there.
  // An absent part gives it an empty span.
  Qvpf::CDeviceModel_PlugIn model(description, outPart, printer_);
  model.LoadSettings(printer_, 0);

  LPCSTR current = nullptr;
  std::string emulation;
  if (model.GetOption("DevmodeEmulation", &current) == S_OK && current) {
    emulation = current;
  } else {
    DWORD type = 0;
    BYTE* data = nullptr;
    DWORD size = 0;
    // With no current option the description's default decides. Any result other than "On" ends
    // the request below with the DEVMODE unchanged.
    if (model.GetFeatureAttribute("DevmodeEmulation", "DefaultOption", &type, &data, &size) == S_OK && data &&
        type == kADT_ASCII)
      emulation.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  }
  if (emulation != "On") return S_OK;

  DEVMODEW* out = param->pPublicDMOut;
  const std::size_t outLength = DevmodeLength(out);
  // The media type is the furthest field read directly below, so dmSize must reach past it.
  if (!outLength || out->dmSize < offsetof(DEVMODEW, dmMediaType) + sizeof(DWORD)) return E_FAIL;
  if (dmeTable_.MapWindowsValues(out, outLength) != Qvpf::kDmeOk) return E_FAIL;
  DWORD fields = 0;
  // Comes after the mapping above, because it works from the dmFields and dmCollate that the
  // mapping may have changed.
  if (dmeTable_.ComputeFields(out->dmFields, out->dmCollate, &fields) != Qvpf::kDmeOk) return E_FAIL;
  out->dmFields = fields;

  SHORT merge = 0;
  if (dmeTable_.GetMerge(Qvpf::kDmeResolution, &merge) != Qvpf::kDmeOk) return E_FAIL;
  // A merge value of 0 takes the resolution from the user's own printer defaults (level 9) instead
  // of the DEVMODE in hand. A user without such defaults leaves it as it is.
  if (merge == 0) {
    DWORD needed = 0;
    GetPrinterW(printer_, 9, nullptr, 0, &needed);
    if (needed == 0) return E_FAIL;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer_, 9, buffer.data(), needed, &needed)) return E_FAIL;
    const auto* info = reinterpret_cast<const PRINTER_INFO_9W*>(buffer.data());
    if (info->pDevMode) {
      // pDevMode points into the same buffer, so the view is given just the bytes from there to
      // the end and a wrong dmSize cannot lead past it.
      const std::size_t offset = reinterpret_cast<const BYTE*>(info->pDevMode) - buffer.data();
      const qv::DevmodeView user(buffer.data() + offset, buffer.size() - offset);
      if (const auto quality = user.Short(offsetof(DEVMODEW, dmPrintQuality))) out->dmPrintQuality = *quality;
      if (const auto y = user.Short(offsetof(DEVMODEW, dmYResolution))) out->dmYResolution = *y;
    }
  }

  SHORT mode = 0;
  if (dmeTable_.GetMode(Qvpf::kDmeColor, &mode) != Qvpf::kDmeOk) return E_FAIL;
  if (mode != 0) {
    // The input's colour counts only where its dmSize holds it.
    const std::size_t inLength = DevmodeLength(param->pPublicDMIn);
    // A dmColor the input does not hold gives an empty value, which is not equal to DMCOLOR_COLOR
    // and so leads to "Gray".
    const bool color = inLength && qv::DevmodeView(param->pPublicDMIn, inLength).Short(offsetof(DEVMODEW, dmColor)) ==
                                       std::optional<SHORT>(DMCOLOR_COLOR);
    // Mode 2 with a colour input gives "Auto" and any other mode except 0 gives "Color". A
    // monochrome input gives "Gray" in each of them.
    const std::string option = color ? (mode == 2 ? "Auto" : "Color") : "Gray";
    PRINT_FEATURE_OPTION pair{"OutputColor", option.c_str()};
    DWORD result = 0;
    if (FAILED(model.SetOption(&pair, &result))) return E_FAIL;
  }

  if (out->dmFields & DM_MEDIATYPE) {
    if (dmeTable_.GetMerge(Qvpf::kDmeMedia, &merge) != Qvpf::kDmeOk) return E_FAIL;
    if (merge != 0) {
      LPCSTR* options = nullptr;
      DWORD count = 0;
      if (model.EnumOptions("BypassPaperType", &options, &count) != S_OK || !options) return E_FAIL;
      for (DWORD i = 0; i < count; ++i) {
        if (!options[i]) continue;
        DWORD type = 0;
        BYTE* data = nullptr;
        DWORD size = 0;
        if (model.GetOptionAttribute("BypassPaperType", options[i], "*DdmMap:", &type, &data, &size) != S_OK || !data ||
            type != kADT_ASCII)
          continue;
        const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
        // The option's number is compared after adding 513: a map of "10" belongs to media type
        // 523. The first match is set and ends the search; with no match the part keeps its option
        // and the request still succeeds.
        if (std::strtol(text.c_str(), nullptr, 10) + 513 != static_cast<long>(out->dmMediaType)) continue;
        PRINT_FEATURE_OPTION pair{"BypassPaperType", options[i]};
        DWORD result = 0;
        if (FAILED(model.SetOption(&pair, &result))) return E_FAIL;
        break;
      }
    }
  }
  return S_OK;
}

// --- the user-interface plug-in's answers, for hosts without it ---

HRESULT Qvpf::AnswerDevModeRequestAsUserInterface(CDevmodeHandler& handler, DWORD mode, OEMDMPARAM* param,
                                                  IPrintCoreHelper* core) {
  // Dispatches one request by `mode`. The lock below is held to the end of the function, so the
  // core kind flag and the handler's work stay together within one request.
  if (!param) return E_FAIL;
  CFrameworkDevmodeLockScope lock;
  // The plug-in learns the core kind when the core hands it the helper.
  if (core) {
    void* found = nullptr;
    // The interface is asked for only to learn the kind, so it is released at once. With neither
    // interface, or with no helper, the flag keeps its earlier value.
    if (core->QueryInterface(IID_IPrintCoreHelperUni, &found) == S_OK && found) {
      SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
      static_cast<IUnknown*>(found)->Release();
    } else if (core->QueryInterface(IID_IPrintCoreHelperPS, &found) == S_OK && found) {
      SetCoreDriverKindFlag(kCoreDriverKindPScript);
      static_cast<IUnknown*>(found)->Release();
    }
  }
  switch (mode) {
    case OEMDM_SIZE:
      param->cbBufSize = handler.GetPrivateDevmodeSize();
      return S_OK;
    case OEMDM_DEFAULT: {
      // A stored default is enough in the usual case. When it is missing, belongs to another
      // locale or does not fit, a new one is built below, which needs the core's helper and a
      // plausible output DEVMODE.
      if (handler.CopyDefaultDevmode(param, true) == S_OK) return S_OK;
      const std::size_t length = DevmodeLength(param->pPublicDMOut);
      if (!length || !core) return E_FAIL;
      // The model works on a copy: the defaults it writes go into the part the handler builds.
      std::vector<BYTE> devmode(reinterpret_cast<const BYTE*>(param->pPublicDMOut),
                                reinterpret_cast<const BYTE*>(param->pPublicDMOut) + length);
      std::unique_ptr<COpenedPrinter> opened;
      try {
        opened = COpenedPrinter::Open(handler.Printer(), core, devmode);
      } catch (const COpenedPrinter::Error&) {
        return E_FAIL;
      }
      // The plug-in's model loads its settings before BuildDefaultDevmode sets options through the
      // manager. `opened` owns that manager and has to outlive the call.
      if (CDeviceModel* plugIn = opened->Manager().Models().GetModel(kPlugInModelId))
        plugIn->LoadSettings(handler.Printer(), 0);
      return handler.BuildDefaultDevmode(param, &opened->Manager());
    }
    case OEMDM_CONVERT:
      return handler.ConvertDevmode(param);
    case OEMDM_MERGE: {
      const HRESULT prepared = handler.ValidateAndMergeDevmode(param);
      // MergeDevmode checks neither the param nor the part's length, so it runs only after the
      // first stage has accepted them. It returns nothing, and the answer stays that of the first
      // stage.
      if (prepared == S_OK)
        handler.MergeDevmode(param->pPublicDMOut, static_cast<BYTE*>(param->pOEMDMOut), core);
      return prepared;
    }
    default:
      return E_INVALIDARG;
  }
}
