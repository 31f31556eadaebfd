// Printer device contexts: the application GDI calls that make and drive them.
//
// GDI keeps the DC table; what a printer DC does is its device's, a PrinterDevice that the
// core-driver stand-in (platform/coredriver) makes when CreateDCW names a printer. The core driver
// registers its maker once (SetPrinterDeviceMaker) when its library loads.
// - CreateDCW with a driver other than "DISPLAY" names a printer by pwszDevice. A null DEVMODE
//   takes the printer's default. Null with a last error when the printer or its driver cannot be
//   set up; the device's error is kept.
// - StartDocW answers the spooler's job id (> 0), or SP_ERROR (-1) with a last error. Only the
//   first cbSize bytes of DOCINFOW are read (a cbSize that does not reach lpszOutput is refused);
//   the job's data type is always "RAW".
// - StartPage, EndPage, EndDoc and AbortDoc answer > 0 on success, SP_ERROR otherwise.
// - ExtEscape hands the code, sizes and buffers to the device unchanged and answers its result.
// - ResetDCW keeps the handle and gives the DC a new device set-up; null when refused, and always
//   between StartPage and EndPage (the device mode changes only at page boundaries). A refused
//   ResetDCW leaves the DC's set-up as it was.
// - DeleteDC on a printer DC ends an unfinished document as AbortDoc does, then lets the device go.
// - Every call on a handle that is not an open printer DC fails with ERROR_INVALID_HANDLE.
// - Drawing on a printer DC reaches its device as DDI calls (printer_drawing.h).
#pragma once

#include <memory>
#include <string>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "platform/gdi/ddi.h"
#include "platform/gdi/device_context.h"

inline constexpr int SP_ERROR = -1;

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};

int StartDocW(HDC hdc, const DOCINFOW* lpdi);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);
int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);
HDC ResetDCW(HDC hdc, const DEVMODEW* lpdm);

namespace qv::gdi {

// What a printer DC's device does for the calls above. Each method answers the call's result and
// sets the last error on failure.
class PrinterDevice : public DcExtension {
 public:
  virtual int StartDoc(const DOCINFOW& info) = 0;
  virtual int StartPage() = 0;
  virtual int EndPage() = 0;
  virtual int EndDoc() = 0;
  virtual int AbortDoc() = 0;
  virtual int Escape(int code, int cjIn, LPCSTR in, int cjOut, LPSTR out) = 0;
  virtual bool Reset(const DEVMODEW* devmode) = 0;
  // DeleteDC: the device ends what is open and lets its resources go.
  virtual void Close() = 0;
  // The DC's handle once it is in the table (false fails CreateDCW), and DeleteDC's call while the
  // handle still works.
  virtual bool Attached(HDC) { return true; }
  virtual void Detaching(HDC) {}
  // What drawing reaches (printer_drawing.h): the device surface, whose (0, 0) is the printable
  // area's top-left corner; the route of one DDI call (the plug-in's function, or null when the
  // core's body answers), logged under `label`; the device palette's format (PAL_BGR or PAL_RGB);
  // the printable area's size in device pixels.
  virtual SURFOBJ* DeviceSurface() = 0;
  virtual PFN Route(ULONG index, FLONG hook, const char* label) = 0;
  // The same route without a log line, and a line of the call log (for what the engine does itself).
  virtual PFN Find(ULONG index, FLONG hook) = 0;
  virtual void Note(const std::string& line) = 0;
  virtual ULONG PaletteFormat() const = 0;
  virtual SIZE PrintableSize() const = 0;
  // How many fonts of its own the driver offers (DEVINFO's cFonts; printer_fonts.h).
  virtual ULONG DeviceFontCount() const = 0;
};

// Makes the device of a printer DC; null with the last error set when it cannot.
using PrinterDeviceMaker = std::shared_ptr<PrinterDevice> (*)(LPCWSTR device, const DEVMODEW* devmode);
// Answers the maker it replaces, so that a test can put it back.
PrinterDeviceMaker SetPrinterDeviceMaker(PrinterDeviceMaker maker);

// The device of an open printer DC, or null (the core driver's tests reach the surface through it).
std::shared_ptr<PrinterDevice> PrinterDeviceOf(HDC hdc);

// CreateDCW's printer DC: the maker's device in the DC table; null with ERROR_INVALID_PRINTER_NAME
// for no device name or no maker, or with the maker's error.
HDC CreatePrinterDc(LPCWSTR device, const DEVMODEW* devmode);
// DeleteDC's printer part: false for a handle that is not an open printer DC; else the DC leaves the
// table and its device closes.
bool DeletePrinterDc(HDC hdc);

}  // namespace qv::gdi
