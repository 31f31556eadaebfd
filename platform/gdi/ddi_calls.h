// DDI calls as the engine makes them on a printer DC's device: CallDdi<INDEX_DrvBitBlt>(device, args...).
// The device routes each call (the plug-in's function when it has one and, for a drawing call, hooked
// it); otherwise the core's body answers: a call that needs the plug-in's work to have a result fails
// (DrvQueryFontData FD_ERROR, DrvQueryAdvanceWidths and DrvRealizeBrush FALSE, DrvEscape and
// DrvDitherColor 0, the queries that answer a pointer null); the others draw nothing and succeed.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/gdi/ddi.h"

namespace qv::gdi {

template <ULONG Index>
struct DdiTraits;
#define QV_DDI_TRAITS(name, hook)               \
  template <>                                   \
  struct DdiTraits<INDEX_##name> {              \
    using Fn = PFN_##name;                      \
    static constexpr FLONG kHook = hook;        \
    static constexpr const char* kName = #name; \
  };
QV_DDI_TRAITS(DrvAlphaBlend, HOOK_ALPHABLEND)
QV_DDI_TRAITS(DrvBitBlt, HOOK_BITBLT)
QV_DDI_TRAITS(DrvCopyBits, HOOK_COPYBITS)
QV_DDI_TRAITS(DrvDitherColor, 0)
QV_DDI_TRAITS(DrvFillPath, HOOK_FILLPATH)
QV_DDI_TRAITS(DrvGetGlyphMode, 0)
QV_DDI_TRAITS(DrvGradientFill, HOOK_GRADIENTFILL)
QV_DDI_TRAITS(DrvLineTo, HOOK_LINETO)
QV_DDI_TRAITS(DrvPlgBlt, HOOK_PLGBLT)
QV_DDI_TRAITS(DrvQueryAdvanceWidths, 0)
QV_DDI_TRAITS(DrvQueryFont, 0)
QV_DDI_TRAITS(DrvQueryFontData, 0)
QV_DDI_TRAITS(DrvQueryFontTree, 0)
QV_DDI_TRAITS(DrvRealizeBrush, 0)
QV_DDI_TRAITS(DrvStretchBlt, HOOK_STRETCHBLT)
QV_DDI_TRAITS(DrvStretchBltROP, HOOK_STRETCHBLTROP)
QV_DDI_TRAITS(DrvStrokeAndFillPath, HOOK_STROKEANDFILLPATH)
QV_DDI_TRAITS(DrvStrokePath, HOOK_STROKEPATH)
QV_DDI_TRAITS(DrvTextOut, HOOK_TEXTOUT)
QV_DDI_TRAITS(DrvTransparentBlt, HOOK_TRANSPARENTBLT)
QV_DDI_TRAITS(DrvStartDoc, 0)
QV_DDI_TRAITS(DrvEndDoc, 0)
QV_DDI_TRAITS(DrvStartPage, 0)
QV_DDI_TRAITS(DrvSendPage, 0)
QV_DDI_TRAITS(DrvEscape, 0)
#undef QV_DDI_TRAITS

// `device` answers Route(index, hook, label); the call log names the call `label` (the DDI name
// when null), e.g. "DrvStartDoc job 7 -> plug-in".
template <ULONG Index, class Device, class... Args>
auto CallDdiLabelled(Device& device, const char* label, Args... args) {
  using Traits = DdiTraits<Index>;
  using Result = decltype(std::declval<typename Traits::Fn>()(args...));
  if (PFN fn = device.Route(Index, Traits::kHook, label ? label : Traits::kName))
    return reinterpret_cast<typename Traits::Fn>(fn)(args...);
  if constexpr (std::is_pointer_v<Result>) return Result{};
  else if constexpr (Index == INDEX_DrvQueryFontData) return Result{FD_ERROR};
  else if constexpr (Index == INDEX_DrvQueryAdvanceWidths || Index == INDEX_DrvRealizeBrush) return Result{FALSE};
  else if constexpr (Index == INDEX_DrvEscape || Index == INDEX_DrvDitherColor) return Result{0};
  else return Result{TRUE};
}

template <ULONG Index, class Device, class... Args>
auto CallDdi(Device& device, Args... args) {
  return CallDdiLabelled<Index>(device, nullptr, args...);
}

}  // namespace qv::gdi
