// The Unidrv stand-in's rendering side: the device behind a printer DC.
//
// CreateDCW for a printer makes a RenderDevice (registered with GDI when this library loads):
// 1. The printer is opened; its handle is the DEVOBJ's hPrinter, through which the job is written.
// 2. On a Unidrv printer whose plug-in INI (plugin_ini.h) names a rendering plug-in, the plug-in is
//    loaded once per printer and file while any DC uses it: LoadLibraryExW by full path,
//    DllGetClassObject(CLSID_OEMRENDER) for the factory, CreateInstance for IPrintOemUni3, then
//    PublishDriverInterface (with a host object answering IPrintOemDriverUni and
//    IPrintCoreHelperUni), GetInfo 1, 3 and 5, EnableDriver (its DRVFN table is kept). When the
//    last DC lets it go: DisableDriver, the last Release, and FreeLibrary only when
//    DllCanUnloadNow answers S_OK.
// 3. The DC's DEVMODE: DevMode SIZE, DEFAULT and MERGE build the core DEVMODE with the plug-in
//    area from the caller's DEVMODE, or the printer's level-2 default when none is given. A
//    DEVMODE whose dmSize is below 76 or above 220 is refused (ERROR_INVALID_PARAMETER); its
//    private part is read only when dmDriverExtra is exactly this core's size.
// 4. GetPDEVAdjustment 8 and 16 with the core's sizes (oem_uni.h), then EnablePDEV with GDIINFO and
//    DEVINFO filled by the core; its answer is the DEVOBJ's pdevOEM. Then the surface: DriverDMS
//    gives the hook mask; the surface is sized from GDIINFO's szlPhysSize; its dhpdev is the core
//    PDEV, whose first member is the DEVOBJ.
// 5. DDI calls go to the plug-in's DRVFN entry when there is one (a drawing call also needs its
//    hook bit); otherwise to the core's body, which draws nothing and answers TRUE (DrvEscape: 0,
//    font queries: 0 or null).
// 6. ResetDCW: a new PDEV is enabled, ResetPDEV(old, new), then the old surface and PDEV go
//    (DisablePDEV). DeleteDC: DisableSurface, then DisablePDEV.
// Any failure of the plug-in's set-up makes CreateDCW answer null with a last error and leaves
// nothing behind. Every step is written to the call log (RenderCalls) for tests and qvhost.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/coredriver/oem_uni.h"
#include "platform/gdi/printer_dc.h"

namespace qv::coredriver {

class RenderDevice : public qv::gdi::PrinterDevice {
 public:
  virtual SURFOBJ* Surface() = 0;
  virtual DEVOBJ* DevObj() = 0;
  // The plug-in's function for a DDI call, or null when the core's body answers. Logs the route.
  virtual PFN Route(ULONG index, FLONG hook, const char* name) = 0;
};

// The device of an open printer DC, or null.
std::shared_ptr<RenderDevice> RenderDeviceOf(HDC hdc);

// The call log of this process: one line per plug-in slot, host step or DDI call, in order.
std::vector<std::string> RenderCalls();
void ClearRenderCalls();

// DDI calls on a printer DC, as the engine makes them: CallDdi<INDEX_DrvBitBlt>(hdc, args...).
template <ULONG Index>
struct DdiTraits;
#define QV_DDI_TRAITS(name, hook)                \
  template <>                                    \
  struct DdiTraits<INDEX_##name> {               \
    using Fn = PFN_##name;                       \
    static constexpr FLONG kHook = hook;         \
    static constexpr const char* kName = #name;  \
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

// Calls the DDI function on the device; the core's body answers when the plug-in does not.
template <ULONG Index, class... Args>
auto CallDdi(RenderDevice& device, Args... args) {
  using Traits = DdiTraits<Index>;
  using Result = decltype(std::declval<typename Traits::Fn>()(args...));
  if (PFN fn = device.Route(Index, Traits::kHook, Traits::kName))
    return reinterpret_cast<typename Traits::Fn>(fn)(args...);
  if constexpr (std::is_pointer_v<Result>) return Result{};
  else if constexpr (Index == INDEX_DrvEscape || Index == INDEX_DrvDitherColor || Index == INDEX_DrvQueryFontData)
    return Result{0};
  else return Result{TRUE};
}

}  // namespace qv::coredriver
