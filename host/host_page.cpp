/*
 * Works out the paper size and driver folder a drawing command needs, and wraps its drawing
 * operators in a PostScript page. PaperPoints converts what PaperMicrometres finds, and its result
 * is the paper size OnePagePostScript expects.
 */
#include "host/host_page.h"

#include <fstream>
#include <vector>

#include "host/command_registry.h"
#include "host/host_printer.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/forms.h"

namespace qvhost {

SIZE PaperMicrometres(const DEVMODEW& devmode) {
  // DEVMODE lengths are tenths of a millimetre, so 2100 becomes 210000 micrometres. Both must be
  // set; one alone is ignored.
  if (devmode.dmPaperWidth > 0 && devmode.dmPaperLength > 0)
    return {static_cast<LONG>(devmode.dmPaperWidth * 100L), static_cast<LONG>(devmode.dmPaperLength * 100L)};
  DWORD needed = 0, count = 0;
  // This call only asks for the buffer size; if it stays zero, the Letter size below is used.
  EnumFormsW(nullptr, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  if (needed && EnumFormsW(nullptr, 1, buffer.data(), needed, &needed, &count) && devmode.dmPaperSize > 0 &&
      static_cast<DWORD>(devmode.dmPaperSize) <= count) {
    // Paper numbers start at 1 and index the spooler's form list, hence the minus one.
    const auto& form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data())[devmode.dmPaperSize - 1];
    return form.Size;
  }
  return {215900, 279400};
}

SIZE PaperPoints(const DEVMODEW& devmode) {
  // Adding half of 25400 rounds to the nearest point: 215900 micrometres gives 612.
  auto points = [](long long micrometres) { return static_cast<LONG>((micrometres * 72 + 12700) / 25400); };
  const SIZE paper = PaperMicrometres(devmode);
  return {points(paper.cx), points(paper.cy)};
}

std::u16string DriverFolder(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (!needed || !GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed))
    FailWithError("reading the printer's driver", GetLastError());
  std::u16string dataFile = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data())->pDataFile;
  // Without a backslash, npos + 1 wraps to 0 and the folder is empty.
  return dataFile.substr(0, dataFile.rfind(u'\\') + 1);
}

// The origin moves to the top edge and y is flipped; at 600 dpi one unit is 72/600 = 0.12 point.
// `body` must end in white space, because "showpage" follows it directly.
std::string OnePagePostScript(SIZE paper, int quality, std::string_view body) {
  const std::string w = std::to_string(paper.cx), h = std::to_string(paper.cy), q = std::to_string(quality);
  return "%!PS-Adobe-3.0\r\n%%BoundingBox: 0 0 " + w + " " + h + "\r\n%%Pages: 1\r\n%%EndComments\r\n" +
         "%%Page: 1 1\r\n<< /PageSize [" + w + " " + h + "] >> setpagedevice\r\n0 " + h + " translate 72 " + q +
         " div -72 " + q + " div scale\r\n" + std::string(body) + "showpage\r\n%%EOF\r\n";
}

void WriteFile(const std::string& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw CommandError{"cannot write " + file};
}

}  // namespace qvhost
