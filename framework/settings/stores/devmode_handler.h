// The plug-ins' private part of the DEVMODE: its byte layout, where it sits inside a full DEVMODE,
// the driver version it carries, and CDevmodeHandler, which answers the core driver's DevMode
// requests. Size and conversion need only the part's format and live here, with the setting stores;
// the default-building and merge requests build on the device model and are defined with the model
// library, in framework/settings/devmode/.
//
// Private part layout (little-endian):
//   0 size of the whole part   4 signature 'QVPF'   8 version dword
//  12 size   16 signature   20 version (the same three again: the current layout)
//  24 fresh flag   25 Letter flag   26-27 reserved   28.. feature bytes
// A part whose bytes 16-19 do not repeat the signature is of an older layout; a part whose version
// is below 0x60000000 has only the first 12 header bytes and its content starts at offset 12.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/description/support/core_driver_kind.h"
#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "platform/coredriver/oem_dm_param.h"

inline constexpr DWORD kPrivatePartSignature = 0x51565046;  // 'QVPF'
inline constexpr DWORD kPrivatePartHeaderSize = 28;         // header, state bytes and reserved word
inline constexpr DWORD kPrivatePartLayoutHeaderSize = 24;   // the header with its repeated copy
inline constexpr DWORD kPrivatePartOldHeaderSize = 12;      // the older header: size, signature, version
inline constexpr std::size_t kPrivatePartFreshFlag = 24;
inline constexpr std::size_t kPrivatePartLetterFlag = 25;
// Parts of a version below this have the older 12-byte header.
inline constexpr DWORD kPrivatePartOldLayoutVersion = 0x60000000;
// The largest part kept as a stored default.
inline constexpr DWORD kPrivatePartMaxDefaultSize = 0x10000;

// The driver version text the version dword is packed from.
inline constexpr std::string_view kDriverVersionText = "6.4.19.1";

// The header fields of a part held in a byte range that is known to be readable.
struct PrivatePartHeader {
  DWORD size = 0;
  DWORD signature = 0;
  DWORD version = 0;
  // The repeated copy; meaningful only when hasHeaderCopy.
  DWORD repeatedSize = 0;
  DWORD repeatedSignature = 0;
  DWORD repeatedVersion = 0;
  bool hasHeaderCopy = false;
};

namespace Qvpf {

// Reads the header of the part at the start of `bytes` (every byte the caller may read). nullopt
// when fewer than 12 bytes are there. The copy counts only when 24 bytes are there and bytes 16-19
// equal bytes 4-7.
std::optional<PrivatePartHeader> ReadPrivatePartHeader(std::span<const BYTE> bytes);

// Packs a version text "a.b.c.d" into a dword: a number counts only when a '.' follows it, so the
// fourth never does; low 4 bits of a in bits 28-31, of b in 24-27, low 8 bits of c in 16-23.
DWORD PackDriverVersion(std::string_view text);
// The version dword of this driver (PackDriverVersion of kDriverVersionText).
DWORD GetDriverVersionDword();
// True when the user's locale paper size is Letter (LOCALE_IPAPERSIZE answers "1").
bool IsUserLocalePaperLetter();

// The private part inside a full DEVMODE held in `devmode` (every byte the caller may touch): the
// driver-extra area starts at dmSize; its offset WORD (byte 8 on Unidrv when dmDriverExtra is at
// least 11, byte 114 on PScript5 when it is at least 117, else offset 0) gives the part's start.
// The part is found only when it lies wholly inside the driver-extra area (offset + 28 within it and
// its size field at least 28 and within what remains) and carries the 'QVPF' signature. The span
// covers the part's size field; empty when there is no part or the host kind is unknown.
std::span<BYTE> GetPrivateDevmodeBlock(std::span<BYTE> devmode, DWORD hostKind);
std::span<const BYTE> GetPrivateDevmodeBlock(std::span<const BYTE> devmode, DWORD hostKind);
// The same over a DEVMODE whose own dmSize + dmDriverExtra bytes are readable; null when none.
POEM_DMEXTRAHEADER GetPrivateDevmodeBlock(PDEVMODEW devmode, DWORD hostKind);
// For callers that know no host kind: the process-wide core-driver kind flag supplies it (none
// before a core driver is known).
POEM_DMEXTRAHEADER GetPrivateDevmodeBlock(PDEVMODEW devmode);

}  // namespace Qvpf

class CDevmodeHandler {
 public:
  // Caller kinds.
  static constexpr DWORD kRenderer = 1;
  static constexpr DWORD kUserInterface = 2;

  // `featureBytesSize` answers the byte size of the DEVMODE store's features over the printer's
  // description; it is asked only when no stored default gives the part's size.
  CDevmodeHandler(HANDLE printer, DWORD callerKind, DWORD hostKind, std::function<DWORD()> featureBytesSize);
  virtual ~CDevmodeHandler() = default;
  CDevmodeHandler(const CDevmodeHandler&) = delete;
  CDevmodeHandler& operator=(const CDevmodeHandler&) = delete;

  // OEMDM_SIZE: the size of the stored default when there is one, else the feature bytes + 28.
  virtual DWORD GetPrivateDevmodeSize();
  // OEMDM_CONVERT: brings the part of pOEMDMIn into pOEMDMOut, which holds a default part. E_FAIL for
  // a null param or an output that cannot hold a part; E_OUTOFMEMORY (output untouched) when
  // cbBufSize is below the part size; S_OK otherwise. pOEMDMIn counts only as far as it lies inside
  // pPublicDMIn's driver-extra area; an input that cannot be bounded so is treated as a foreign part.
  virtual HRESULT ConvertDevmode(OEMDMPARAM* param);
  // The stored default in printer data, kept in the default cache; null when there is none of this
  // driver version.
  virtual const BYTE* ReadDefaultFromPrinterData();
  // The stored default in the driver's ".dxdm" file, kept in the default cache; null when none.
  const BYTE* ReadDefaultFromFile();

  // The conversion over byte ranges: `in` is every byte of the input part that may be read, `out`
  // the output buffer; `publicOut` may be null, else it is the output DEVMODE with its own
  // dmSize + dmDriverExtra bytes writable.
  HRESULT ConvertPart(std::span<const BYTE> in, std::span<BYTE> out, PDEVMODEW publicOut, HANDLE module);

  // Size, signature and version, twice. False (nothing written) when `part` has fewer than 24 bytes.
  bool WriteHeader(std::span<BYTE> part);
  // Fresh flag 1 and the Letter flag of the user's locale. False when `part` has fewer than 26 bytes.
  static bool WriteStateBytes(std::span<BYTE> part);
  // The same driver version: the upper 16 bits agree.
  static bool IsSameDriverVersion(DWORD a, DWORD b) { return (a >> 16) == (b >> 16); }

  // Forgets the once-per-process decision on the module name (part of unloading the plug-in).
  static void ForgetModuleCheck();

  HANDLE Printer() const { return printer_; }
  DWORD CallerKind() const { return callerKind_; }
  DWORD HostKind() const { return hostKind_; }

 protected:
  // The first usable stored default: the cache, printer data, then the ".dxdm" file.
  const BYTE* FindStoredDefault();
  // Accepts `read` bytes in the cache as a default: more than 28 bytes, a size field above 28 and
  // within the bytes read, and this driver version. Sets the cache flag when accepted.
  const BYTE* AcceptDefault(DWORD read);

 private:
  // Older layouts of the two high-resolution models keep media types one lower.
  void FixOldLayout(const PrivatePartHeader& in, PDEVMODEW publicOut, HANDLE module);

  HANDLE printer_;
  DWORD callerKind_;
  DWORD hostKind_;
  std::function<DWORD()> featureBytesSize_;
  std::vector<BYTE> defaultCache_;
  bool defaultCached_ = false;
};
