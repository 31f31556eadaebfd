// The rendering plug-in's interfaces on the Unidrv host.
// - IPrintOemUni3: the plug-in object; its 30 slots in table order (the three IUnknown slots, then
//   GetInfo ... SetBandSize). The host uses GetInfo, DevMode, EnableDriver, DisableDriver,
//   EnablePDEV, DisablePDEV, ResetPDEV, PublishDriverInterface, DriverDMS and GetPDEVAdjustment.
// - IPrintOemDriverUni: what the host offers back through PublishDriverInterface (DrvWriteSpoolBuf
//   appends to the device context's job). The same host object also answers IPrintCoreHelperUni
//   and IPrintCoreHelper from that first call on, before GetInfo 5 (see render_device.h).
#pragma once

#include "platform/com/unknown.h"
#include "platform/coredriver/oem_dm_param.h"
#include "platform/coredriver/oem_ids.h"
#include "platform/gdi/ddi.h"

#include "platform/coredriver/oem_getinfo.h"

// GetPDEVAdjustment types this host asks for. Both buffers hold four LONGs in device pixels:
// type 8 {left offset, top offset, printable width, printable height}; type 16 {paper width,
// paper height, 0, 0}. A plug-in that changes a buffer sets its done flag.
inline constexpr DWORD PDEV_ADJUST_PRINTABLE_TYPE = 8;
inline constexpr DWORD PDEV_ADJUST_PAPER_TYPE = 16;

using PDEVOEM = PVOID;
struct BITMAPINFOHEADER;
struct IPPARAMS;
struct OEMMEMORYUSAGE;
struct UNIFONTOBJ;
struct FINVOCATION;

struct IPrintOemUni3 : IUnknown {
  virtual HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) = 0;                 // 3
  virtual HRESULT DevMode(DWORD mode, OEMDMPARAM* param) = 0;                                       // 4
  virtual HRESULT EnableDriver(DWORD driverVersion, DWORD size, DRVENABLEDATA* ded) = 0;            // 5
  virtual HRESULT DisableDriver() = 0;                                                              // 6
  virtual HRESULT EnablePDEV(PDEVOBJ devobj, LPWSTR printerName, ULONG cPatterns, HSURF* patterns,  // 7
                             ULONG cjGdiInfo, GDIINFO* gdiInfo, ULONG cjDevInfo, DEVINFO* devInfo, DRVENABLEDATA* ded,
                             PDEVOEM* devOem) = 0;
  virtual HRESULT DisablePDEV(PDEVOBJ devobj) = 0;                                               // 8
  virtual HRESULT ResetPDEV(PDEVOBJ oldDevobj, PDEVOBJ newDevobj) = 0;                           // 9
  virtual HRESULT PublishDriverInterface(IUnknown* host) = 0;                                    // 10
  virtual HRESULT GetImplementedMethod(LPSTR methodName) = 0;                                    // 11
  virtual HRESULT DriverDMS(PVOID devobj, PVOID buffer, DWORD size, DWORD* needed) = 0;          // 12
  virtual HRESULT CommandCallback(PDEVOBJ devobj, DWORD callbackId, DWORD count, DWORD* params,  // 13
                                  INT* result) = 0;
  virtual HRESULT ImageProcessing(PDEVOBJ devobj, BYTE* srcBitmap, BITMAPINFOHEADER* header,  // 14
                                  BYTE* colorTable, DWORD callbackId, IPPARAMS* params, BYTE** result) = 0;
  virtual HRESULT FilterGraphics(PDEVOBJ devobj, BYTE* buffer, DWORD length) = 0;                    // 15
  virtual HRESULT Compression(PDEVOBJ devobj, BYTE* in, BYTE* out, DWORD inLength, DWORD outLength,  // 16
                              INT* result) = 0;
  virtual HRESULT HalftonePattern(PDEVOBJ devobj, BYTE* pattern, DWORD patternX, DWORD patternY,  // 17
                                  DWORD patternCount, DWORD callbackId, BYTE* resource, DWORD resourceSize) = 0;
  virtual HRESULT MemoryUsage(PDEVOBJ devobj, OEMMEMORYUSAGE* usage) = 0;                             // 18
  virtual HRESULT TTYGetInfo(PDEVOBJ devobj, DWORD index, PVOID out, DWORD size, DWORD* needed) = 0;  // 19
  virtual HRESULT DownloadFontHeader(PDEVOBJ devobj, UNIFONTOBJ* font, DWORD* result) = 0;            // 20
  virtual HRESULT DownloadCharGlyph(PDEVOBJ devobj, UNIFONTOBJ* font, HGLYPH glyph, DWORD* width,     // 21
                                    DWORD* result) = 0;
  virtual HRESULT TTDownloadMethod(PDEVOBJ devobj, UNIFONTOBJ* font, DWORD* result) = 0;    // 22
  virtual HRESULT OutputCharStr(PDEVOBJ devobj, UNIFONTOBJ* font, DWORD type, DWORD count,  // 23
                                PVOID glyphs) = 0;
  virtual HRESULT SendFontCmd(PDEVOBJ devobj, UNIFONTOBJ* font, FINVOCATION* invocation) = 0;  // 24
  virtual HRESULT TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,     // 25
                                  RECTL* extra, RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin,
                                  MIX mix) = 0;
  virtual HRESULT WritePrinter(PDEVOBJ devobj, PVOID buffer, DWORD size, DWORD* written) = 0;    // 26
  virtual HRESULT DownloadPattern(PDEVOBJ devobj, SURFOBJ* pattern, LONG patternId) = 0;         // 27
  virtual HRESULT GetPDEVAdjustment(PDEVOBJ devobj, DWORD adjustType, PVOID buffer, DWORD size,  // 28
                                    BOOL* done) = 0;
  virtual HRESULT SetBandSize(PDEVOBJ devobj, DWORD format, DWORD resolutionX, DWORD resolutionY,  // 29
                              DWORD* bandWidth, DWORD* bandHeight) = 0;

 protected:
  ~IPrintOemUni3() = default;
};

struct IPrintOemDriverUni : IUnknown {
  // Appends the bytes to the job of the device context behind `devobj`; *written tells how many
  // were taken. E_INVALIDARG for an unknown DEVOBJ or a null buffer with a size; E_FAIL when the
  // spooler took fewer bytes.
  virtual HRESULT DrvWriteSpoolBuf(PDEVOBJ devobj, PVOID buffer, DWORD size, DWORD* written) = 0;

 protected:
  ~IPrintOemDriverUni() = default;
};
