/*
 * Asks the spooler for the information's size, then reads it into a buffer of that size and copies
 * out the names wanted.
 */
#include "render/engine/printer_names.h"

#include <vector>

#include "platform/spooler/printers.h"

bool ReadPrinterNames(HANDLE printer, std::u16string* name, std::u16string* port) {
  DWORD needed = 0;
  GetPrinterW(printer, 5, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 5, info.data(), needed, &needed)) return false;
  // The names point into the buffer, so they are copied before it goes.
  const auto* five = reinterpret_cast<const PRINTER_INFO_5W*>(info.data());
  if (name) *name = five->pPrinterName ? five->pPrinterName : u"";
  if (port) *port = five->pPortName ? five->pPortName : u"";
  return true;
}
