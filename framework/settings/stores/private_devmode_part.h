// The plug-ins' private part of the DEVMODE: its byte layout, where it sits inside a full DEVMODE and
// the driver version it carries. CDevmodeHandler (framework/settings/devmode/) answers the core
// driver's DevMode requests over it.
//
// Private part layout (little-endian):
//   0 size of the whole part   4 signature 'QVPF'   8 version dword
//  12 size   16 signature   20 version (the same three again: the current layout)
//  24 fresh flag   25 Letter flag   26-27 reserved   28.. feature bytes
// A part whose bytes 16-19 do not repeat the signature is of an older layout; a part whose version
// is below 0x60000000 has only the first 12 header bytes and its content starts at offset 12.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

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

