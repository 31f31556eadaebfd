// docevents stamp PRINTER [--pages N] [--end-of-document]: prints N empty pages (default 1) through
// the printer's DC and stamps each at its end as the Unidrv document events do, whatever the page
// record says is due: escape 0x5001 {0} for the page record, the watermark between 0x5003 {1} and
// {0}, then the header and footer. With --end-of-document the stamping runs once more before EndDoc
// with 0x5001 {1}. The stamp's start record is made at start of document; the renderer answers the
// record the document events handed it, with the job's positions and the page's number.
// Prints per page "page N due sheet=S page=P hf=H rect1=L,T,R,B rect2=L,T,R,B", each escape as
// "escape 0xCODE in V -> R", "stamp watermark -> R" (-1 when 0x5003 {1} is refused),
// "stamp header-footer -> R", "record active=A" and each placed text as ITEM@POSITION "TEXT"; then
// "job: ID".
#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "host/command_registry.h"
#include "host/host_model.h"
#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/printer_dc.h"
#include "platform/gdi/text_out.h"
#include "ui/docevents/gdi_watermark_stamp.h"
#include "ui/docevents/header_footer_stamp.h"

namespace {

struct StampOptions {
  std::string printer;
  int pages = 1;
  bool endOfDocument = false;
};

std::string Hex(int code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(code));
  return text;
}

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::string Rect(const std::array<float, 4>& r) {
  return Number(r[0]) + "," + Number(r[1]) + "," + Number(r[2]) + "," + Number(r[3]);
}

// As many pages as print makes: every page is a spooled sheet.
constexpr int kMaxPages = 10000;

// A rectangle the stamps can place into: a finite, positive width and height.
bool HasSize(const std::array<float, 4>& r) {
  const double w = std::fabs(static_cast<double>(r[2]) - r[0]);
  const double h = std::fabs(static_cast<double>(r[3]) - r[1]);
  return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

// A 4-byte escape input, answered and printed.
int Escape(HDC dc, int code, std::uint32_t input, int outSize = 0, BYTE* out = nullptr) {
  BYTE in[4];
  qv::StoreLE<std::uint32_t>(in, input);
  const int result =
      ExtEscape(dc, code, sizeof in, reinterpret_cast<LPCSTR>(in), outSize, reinterpret_cast<LPSTR>(out));
  std::cout << "escape " << Hex(code) << " in " << input << " -> " << result << "\n";
  return result;
}

const char* ItemName(Qvpf::HeaderFooterRecord::Item item) {
  static constexpr const char* kNames[] = {"username", "userid", "docname", "pagenumber", "date", "time"};
  return kNames[item];
}

const char* PositionName(int position) {
  switch (position) {
    case 0x101: return "LeftTop";
    case 0x201: return "Top";
    case 0x301: return "RightTop";
    case 0x103: return "LeftBottom";
    case 0x203: return "Bottom";
    case 0x303: return "RightBottom";
    default: return "Other";
  }
}

void StampPage(HDC dc, int number, std::uint32_t flag, Qvpf::IDeviceModelMgr* model, const DEVMODEW* devmode,
               Qvpf::CHeaderFooterStamp& headerFooter) {
  std::array<BYTE, Qvpf::PageStampInfo::kSize> bytes{};
  if (Escape(dc, Qvpf::kEscapePageStampInfo, flag, static_cast<int>(bytes.size()), bytes.data()) <= 0) return;
  const Qvpf::PageStampInfo page = Qvpf::PageStampInfo::FromBytes(bytes);
  std::cout << "page " << number << " due sheet=" << page.sheet << " page=" << page.page << " hf=" << page.headerFooter
            << " rect1=" << Rect(page.rect1) << " rect2=" << Rect(page.rect2) << "\n";
  int watermark = -1;
  if (Escape(dc, Qvpf::kEscapeSheetDraw, 1) > 0)
    watermark = Qvpf::CGdiWatermarkStamp(model, devmode, dc).DrawOnPage(page) ? 1 : 0;
  Escape(dc, Qvpf::kEscapeSheetDraw, 0);
  std::cout << "stamp watermark -> " << watermark << "\n";
  const int result = headerFooter.DrawHeaderFooter(dc, page, flag);
  std::cout << "stamp header-footer -> " << result << "\n";
  if (result == 0 && !HasSize(page.rect1) && !HasSize(page.rect2)) std::cout << "reason: record rectangles empty\n";
  std::cout << "record active=" << headerFooter.PageRecord().active << "\n";
  for (const Qvpf::PlacedHeaderFooter& placed : headerFooter.Placed())
    std::cout << ItemName(placed.item) << "@" << PositionName(placed.position) << " \"" << qv::Utf16ToUtf8(placed.text)
              << "\"\n";
}

void Stamp(const StampOptions& o) {
  if (o.pages < 1 || o.pages > kMaxPages)
    throw qvhost::CommandError{"--pages must be from 1 to " + std::to_string(kMaxPages), 2};
  qvhost::PrinterModel model(o.printer, PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  const DEVMODEW* devmode = manager.GetPublicDevmode();
  if (!devmode) throw qvhost::CommandError{"the printer \"" + o.printer + "\" has no DEVMODE"};
  const std::u16string printer = qv::Utf8ToUtf16(o.printer);
  HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, devmode);
  if (!dc) throw qvhost::CommandError{"the printer \"" + o.printer + "\" gives no device context"};
  const std::u16string name = u"qvhost stamp";
  const DOCINFOW doc{sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
  const int job = StartDocW(dc, &doc);
  if (job <= 0) {
    DeleteDC(dc);
    throw qvhost::CommandError{"the printer \"" + o.printer + "\" refused the document"};
  }
  Qvpf::CHeaderFooterStamp headerFooter(&manager, devmode, model.Handle());
  headerFooter.SetDocumentName(name);
  headerFooter.MakeStartRecord();
  for (int n = 1; n <= o.pages; ++n) {
    StartPage(dc);
    // The page's own content, so that the renderer has a sheet open when the stamping comes.
    const std::u16string content = u"Page " + qv::Utf8ToUtf16(std::to_string(n));
    TextOutW(dc, 0, 0, content.c_str(), static_cast<int>(content.size()));
    StampPage(dc, n, 0, &manager, devmode, headerFooter);
    EndPage(dc);
  }
  if (o.endOfDocument) StampPage(dc, o.pages, 1, &manager, devmode, headerFooter);
  EndDoc(dc);
  DeleteDC(dc);
  std::cout << "job: " << job << "\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group =
      qvhost::Subcommand(app, "docevents", "the document events: the mini-GDI's test card, the page stamping");
  auto* stamp = group->add_subcommand("stamp", "print pages and stamp each with the watermark and header/footer");
  static StampOptions options;
  stamp->add_option("PRINTER", options.printer, "installed printer")->required();
  stamp->add_option("--pages", options.pages, "how many pages (default 1)");
  stamp->add_flag("--end-of-document", options.endOfDocument, "stamp once more at the end of the document");
  stamp->callback([] { Stamp(options); });
});

}  // namespace
