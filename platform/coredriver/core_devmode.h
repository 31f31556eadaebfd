// The full DEVMODE as the core-driver stand-ins build it: the 220-byte public part, the core's own
// private part, then the plug-in area. The core's private part carries one option index per core
// feature and, where the real core drivers keep it, the WORD that gives the plug-in area's offset
// inside the driver-extra bytes: byte 8 on Unidrv, byte 114 on PScript5.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/coredriver/core_description.h"

namespace qv::coredriver {

inline constexpr DWORD kUnidrvPrivateSignature = 0x554E4944;   // 'UNID'
inline constexpr DWORD kPscriptPrivateSignature = 0x50534344;  // 'PSCD'
inline constexpr WORD kCoreDriverVersion = 0x0600;

struct CorePrivateLayout {
  DWORD signature;
  std::size_t pluginOffsetField;  // WORD: plug-in area offset from the start of the driver extra
  std::size_t featureCountField;  // WORD
  std::size_t optionIndexes;      // one BYTE per feature from here
};

const CorePrivateLayout& LayoutOf(CoreKind kind);
// Size of the core's private part for `featureCount` features, rounded up to a DWORD.
std::size_t CorePrivateSize(CoreKind kind, std::size_t featureCount);

// A DEVMODE of the printer with every feature at its default and `pluginSize` zero bytes of
// plug-in area; public fields follow the defaults.
std::vector<BYTE> BuildDefaultDevmode(const CoreDescription& description, std::u16string_view deviceName,
                                      WORD pluginSize);

// The core's DEVMODE `defaults` with the public fields of `input` that its dmFields names and its
// dmSize holds; dmFields is the union of both. The sizes, names and private parts stay the core's.
std::vector<BYTE> MergePublicFields(const std::vector<BYTE>& defaults, const std::vector<BYTE>& input);

// The core's own features follow the public fields that `fields` (an application's dmFields) names,
// as the core reads an application's DEVMODE: a feature whose current option does not stand for the
// field's value takes its first option that does; a value no option stands for leaves the feature
// as it is and the field is brought back in step with it. Nothing happens to a DEVMODE that is not
// one of this core's.
void TakeNamedPublicFields(const CoreDescription& description, std::span<BYTE> devmode, DWORD fields);

// Option indexes of a DEVMODE that this core wrote: nullopt unless the buffer holds a valid DEVMODE
// whose driver extra holds the core's private part for this description.
std::optional<std::vector<BYTE>> ReadOptionIndexes(const CoreDescription& description, std::span<const BYTE> devmode);
// Writes the indexes back and brings the public fields the core owns in step (paper size,
// orientation, duplex, collation, colour). False, and nothing written, when the DEVMODE is not one
// of this core's.
bool WriteOptionIndexes(const CoreDescription& description, std::span<BYTE> devmode, const std::vector<BYTE>& indexes);

// The plug-in area of one of the core's DEVMODEs, where the core's offset word puts it inside the
// driver extra; null when the DEVMODE is not whole or the offset lies outside the extra.
BYTE* PluginAreaOf(CoreKind kind, std::vector<BYTE>& devmode);

}  // namespace qv::coredriver
