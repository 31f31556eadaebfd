// docevents testcard PRINTER --to ps|pcl|window -o FILE: draws one fixed card through the mini-GDI,
// in device units at the printer's print quality with the identity transform: a red triangle, a
// blue ring, a green hatched square, "QV" in Arial 72 pt, the driver folder's logo24.bmp and a blue
// ellipse. `ps` writes a one-page PostScript document around the driver's text, `pcl` (or `pclxl`)
// the PCL XL operator bytes as the driver wrote them, `window` a PNG of a window of the page at
// screen resolution, the card scaled by screen dpi / print quality. "PDLKind" is set to the
// language asked for in memory only. Prints "call NAME POINTS -> RESULT" per drawing call (POINTS:
// the device points sent) and "bytes N" (the size of FILE).
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_page.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/png_files.h"
#include "platform/user/window.h"
#include "ui/docevents/minigdi/bitmap.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/gdi_object.h"
#include "ui/docevents/minigdi/graphics.h"
#include "ui/docevents/minigdi/path.h"
#include "ui/docevents/minigdi/xspooler.h"

namespace {

struct CardOptions {
  std::string printer;
  std::string to;
  std::string file;
};

// The card, each call printed with the device points it sent and its answer.
void DrawCard(Qvpf::CGraphics& graphics, const std::u16string& logo) {
  auto show = [&](const char* name, bool result, std::size_t points) {
    std::cout << "call " << name << " " << points << " -> " << (result ? "true" : "false") << "\n";
  };
  auto sent = [&] { return graphics.SentPoints().size(); };
  {
    Qvpf::CPath triangle;
    triangle.AddPoint({600, 600}, Qvpf::kPathMoveTo);
    triangle.AddPoint({1800, 600}, Qvpf::kPathLineTo);
    triangle.AddPoint({1200, 1800}, Qvpf::kPathLineTo | Qvpf::kPathClose);
    const bool done = graphics.FillPath(Qvpf::CSolidBrush(RGB(255, 0, 0)), triangle);
    show("FillPath", done, sent());
  }
  {
    Qvpf::CPath ring;
    ring.AddRectangle({2400, 600, 3600, 1800});
    ring.Reverse();
    ring.AddRectangle({2700, 900, 3300, 1500});
    const bool done = graphics.FillPath(Qvpf::CSolidBrush(RGB(0, 0, 255)), ring);
    show("FillPath", done, sent());
  }
  {
    Qvpf::CPath square;
    square.AddRectangle({600, 2400, 1800, 3600});
    const bool done = graphics.FillPath(Qvpf::CHatchBrush(RGB(0, 160, 0), 1), square);
    show("FillPath", done, sent());
  }
  {
    const bool done = graphics.FillText(u"QV", Qvpf::CFont(u"Arial", -600), {2400, 2400},
                                        Qvpf::CSolidBrush(RGB(0, 0, 0)));
    show("FillText", done, sent());
  }
  {
    Qvpf::CBitmap bitmap(logo);
    const bool loaded = bitmap.Load();
    if (!loaded) std::cout << "cannot load " << qv::Utf16ToUtf8(logo) << "\n";
    const bool done = loaded && graphics.DrawBitmap(bitmap, {600, 4200, 1800, 5400});
    show("DrawBitmap", done, loaded ? 2 : 0);
  }
  {
    const bool done = graphics.StrokeEllipse(Qvpf::CPen(RGB(0, 0, 255), 4), {2400, 4200, 3600, 5400});
    show("StrokeEllipse", done, sent());
  }
}

void TestCard(const CardOptions& o) {
  const bool window = o.to == "window";
  const char* language = o.to == "ps" ? "PS" : (o.to == "pcl" || o.to == "pclxl") ? "PCL" : nullptr;
  if (!window && !language) throw qvhost::CommandError{"--to must be ps, pcl (pclxl) or window, not \"" + o.to + "\"", 2};
  qvhost::PrinterModel model(o.printer, PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  const DEVMODEW* devmode = manager.GetPublicDevmode();
  if (!devmode) throw qvhost::CommandError{"the printer \"" + o.printer + "\" has no DEVMODE"};
  if (language && manager.SetCurrentOption("PDLKind", language) != S_OK)
    throw qvhost::CommandError{std::string("the printer does not take \"PDLKind\" ") + language};
  const std::u16string logo = qvhost::DriverFolder(model.Handle()) + u"logo24.bmp";
  const SIZE paper = qvhost::PaperPoints(*devmode);
  const int quality = devmode->dmPrintQuality;
  // The card is laid out in dots: the negative draft-to-high qualities give no scale to draw by.
  if (quality <= 0)
    throw qvhost::CommandError{"the printer's print quality " + std::to_string(quality) +
                               " is not a count of dots per inch: no card is drawn"};
  std::cout << "card at " << quality << " dpi on " << paper.cx << " x " << paper.cy << " points\n";

  if (window) {
    const int dpi = qv::gdi::DisplayDpi();
    const int width = paper.cx * dpi / 72, height = paper.cy * dpi / 72;
    HWND page = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                                nullptr, nullptr);
    if (!page) qvhost::FailWithError("making the page's window", GetLastError());
    HDC dc = GetDC(page);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    {
      Qvpf::CPaintDC paint(dc, &manager);
      Qvpf::CGraphics graphics(paint);
      graphics.Scale(static_cast<float>(dpi) / static_cast<float>(quality),
                     static_cast<float>(dpi) / static_cast<float>(quality));
      DrawCard(graphics, logo);
    }
    std::string error;
    const bool written = qv::gdi::WriteDcPng(dc, o.file, &error);
    ReleaseDC(page, dc);
    DestroyWindow(page);
    if (!written) throw qvhost::CommandError{"cannot write " + o.file + ": " + error};
  } else {
    Qvpf::CXSpooler spooler;
    {
      Qvpf::CPrintDC print(CreateCompatibleDC(nullptr), &manager, devmode);
      print.SetSpooler(&spooler);
      {
        Qvpf::CGraphics graphics(print);
        DrawCard(graphics, logo);
      }
      DeleteDC(print.GetHDC());
    }
    if (o.to == "ps") {
      qvhost::WriteFile(o.file, qvhost::OnePagePostScript(paper, quality, spooler.View()));
    } else {
      qvhost::WriteFile(o.file, spooler.View());
    }
  }
  std::cout << "bytes " << std::filesystem::file_size(o.file) << "\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group =
      qvhost::Subcommand(app, "docevents", "the document events: the mini-GDI's test card, the page stamping");
  auto* card = group->add_subcommand("testcard", "draw the mini-GDI's test card as PostScript, PCL XL or a window");
  static CardOptions options;
  card->add_option("PRINTER", options.printer, "installed printer")->required();
  card->add_option("--to", options.to, "ps, pcl (or pclxl) or window")->required();
  card->add_option("-o", options.file, "the file to write (a PNG for window)")->required();
  card->callback([] { TestCard(options); });
});

}  // namespace
