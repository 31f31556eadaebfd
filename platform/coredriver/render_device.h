// The Unidrv stand-in's rendering side: the device behind a printer DC.
//
// CreateDCW for a printer makes a RenderDevice (registered with GDI when this library loads):
// 1. The caller's DEVMODE is checked before anything else: a dmSize below 76 or above 220 is refused
//    (ERROR_INVALID_PARAMETER). Then the printer is opened; its handle is the DEVOBJ's hPrinter,
//    through which the job is written.
// 2. On a Unidrv printer whose plug-in INI (plugin_ini.h) names a rendering plug-in, the plug-in is
//    loaded once per printer and file while any DC uses it: LoadLibraryExW by full path,
//    DllGetClassObject(CLSID_OEMRENDER) for the factory, CreateInstance for IPrintOemUni3, then
//    PublishDriverInterface, GetInfo 1, 3 and 5, EnableDriver (its DRVFN table is kept). When the
//    last DC lets it go: DisableDriver, the last Release, and FreeLibrary only when
//    DllCanUnloadNow answers S_OK. A bad OEMConfigFile1 key does not concern this side.
//    The host object given to PublishDriverInterface answers IPrintOemDriverUni, and
//    IPrintCoreHelperUni and IPrintCoreHelper whatever GetInfo 5 will answer: the helper is on
//    offer from that first call on, before the plug-in has said it wants one (a deliberate
//    simplification of the order of the set-up). Its helpers work on a core of the printer that
//    belongs to no DC (its DEVMODE is the core's default until the plug-in changes it), so
//    nothing one DC set up reaches another DC through them; a plug-in reads a DC's settings by
//    handing the helper that DC's DEVMODE.
// 3. The DC's DEVMODE: DevMode SIZE, DEFAULT and MERGE build the core DEVMODE with the plug-in
//    area (DEFAULT gets the core's DEVMODE without the area as pPublicDMIn). It starts from the core's defaults and
//    takes each public field of the caller's DEVMODE (or of the printer's level-2 default when none is given) whose
//    dmFields bit is set and which lies within its dmSize; dmFields becomes the defaults' bits and the input's. The
//    private part is read only when dmDriverExtra is exactly this core's size.
// 4. GetPDEVAdjustment 8 and 16 with the core's sizes (oem_uni.h; the sizes a plug-in adjusts are
//    logged after the call, "  -> offset L T printable W x H" and "  -> paper W x H"), then EnablePDEV with GDIINFO and
//    DEVINFO filled by the core (resolution from dmPrintQuality and dmYResolution when they are
//    marked and positive, else 600 dpi; 24 bits a pixel, halftone format HT_FORMAT_24BPP;
//    landscape turns the portrait page a quarter, its bottom margin becoming the left one), with
//    HS_DDI_MAX empty pattern handles and an empty core DRVENABLEDATA; its answer is the DEVOBJ's
//    pdevOEM. Then the surface: DriverDMS gives the hook mask; the surface is the printable area
//    (GDIINFO's ulHorzRes x ulVertRes, its (0, 0) the area's corner); its dhpdev is the core PDEV, whose first member
//    is the DEVOBJ. The DEVMODE becomes the DC core's only once EnablePDEV succeeded.
// 5. DDI calls go to the plug-in's DRVFN entry when there is one (a drawing call also needs its
//    hook bit); otherwise to the core's body, which draws nothing and answers TRUE. What cannot
//    have an answer without the plug-in fails: DrvQueryFontData answers FD_ERROR,
//    DrvQueryAdvanceWidths and DrvRealizeBrush FALSE, DrvEscape and DrvDitherColor 0, the font
//    queries that answer a pointer null.
// 6. ResetDCW between StartPage and EndPage fails (ERROR_INVALID_PARAMETER): the device mode
//    changes only at page boundaries. Otherwise a new PDEV is enabled, ResetPDEV(old, new), then
//    the old surface and PDEV go (DisablePDEV) and the new surface is enabled. A refused ResetDCW
//    (bad DEVMODE, EnablePDEV or ResetPDEV failing) leaves the DC as it was. DeleteDC:
//    DisableSurface, then DisablePDEV; a surface that was never enabled is not disabled.
// 7. A driver with a user-interface plug-in gets its document events (document_event_road.h).
// Any failure of the plug-in's set-up makes CreateDCW answer null with a last error and leaves
// nothing behind. Every step is written to the call log (RenderCalls) for tests and qvhost,
// spooler steps included.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/coredriver/oem_uni.h"
#include "platform/gdi/ddi_calls.h"
#include "platform/gdi/printer_dc.h"

namespace qv::coredriver {

class RenderDevice : public qv::gdi::PrinterDevice {
 public:
  virtual SURFOBJ* Surface() = 0;
  virtual DEVOBJ* DevObj() = 0;
};

// The device of an open printer DC, or null.
std::shared_ptr<RenderDevice> RenderDeviceOf(HDC hdc);

// The call log of this process: one line per plug-in slot, host step or DDI call, in order.
std::vector<std::string> RenderCalls();
void ClearRenderCalls();

// DDI calls on a printer DC, as the engine makes them (platform/gdi/ddi_calls.h).
using qv::gdi::CallDdi;
using qv::gdi::CallDdiLabelled;

}  // namespace qv::coredriver
