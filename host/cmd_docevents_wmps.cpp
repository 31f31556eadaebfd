// docevents wmps PRINTER [--page I] [--set FEATURE=OPTION]...: the PostScript watermark pieces the
// PScript5 document events send at the start of page index I (default 0) for the printer's
// settings (with the options set in memory): per piece "piece KIND BYTES" (102 background, 17 the
// procedure, on page 0 only, 105 foreground) followed by its text as it is. Prints "no watermark"
// when none is set, and fails when the paper's imageable area cannot be read.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_ps_job.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/wm_job_generator.h"

namespace qvhost {

std::optional<qv::coredriver::PsJobPage> PsJobPageOf(Qvpf::CDeviceModelMgr& manager, const std::vector<BYTE>& devmode) {
  if (devmode.size() < sizeof(DEVMODEW)) return std::nullopt;
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
  LPCSTR paper = nullptr;
  if (manager.GetOptionFromDevmode(dm, static_cast<DWORD>(devmode.size()), "PaperSize", &paper) != S_OK || !paper)
    return std::nullopt;
  Qvpf::WMArea area;
  std::vector<std::string> size;
  if (!Qvpf::ReadImageableAreaValues(&manager, "PaperSize", paper, area) ||
      manager.GetOptionAttributeValues("PaperSize", paper, "PaperDimension", size) != S_OK || size.size() < 2)
    return std::nullopt;
  qv::coredriver::PsJobPage page;
  page.paperWidth = std::atol(size[0].c_str());
  page.paperLength = std::atol(size[1].c_str());
  page.left = area.left;
  page.top = area.top;
  page.right = area.right;
  page.bottom = area.bottom;
  page.resolution = dm->dmPrintQuality;
  return page;
}

}  // namespace qvhost

namespace {

struct WmpsOptions {
  std::string printer;
  int page = 0;
  std::vector<std::string> settings;
};

void Wmps(const WmpsOptions& o) {
  qvhost::PrinterModel model(o.printer, PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  // The stores a job's document events read, as they load them.
  manager.LoadSettings(model.Handle(), 4, false, false);
  qvhost::SetOptionPairs(manager, o.settings);
  const std::vector<BYTE>& devmode = model.Devmode();
  if (!Qvpf::HasWatermarkName(&manager)) {
    std::cout << "no watermark\n";
    return;
  }
  const auto page = qvhost::PsJobPageOf(manager, devmode);
  if (!page) throw qvhost::CommandError{"the paper's imageable area of \"" + o.printer + "\" cannot be read"};
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
  LPCSTR paper = nullptr;
  short length = dm->dmPaperLength, width = dm->dmPaperWidth;
  if (manager.GetOptionFromDevmode(dm, static_cast<DWORD>(devmode.size()), "PaperSize", &paper) == S_OK && paper)
    Qvpf::ReadJobPaperTenths(&manager, dm, paper, length, width);
  Qvpf::CWMJobContext context;
  context.SetJobParameters(&manager, dm, model.Handle(), dm->dmOrientation, length, width,
                           {page->left, page->top, page->right, page->bottom}, dm->dmPrintQuality,
                           static_cast<std::uint16_t>(o.page));
  auto show = [](WORD kind, const std::string& text) {
    std::cout << "piece " << kind << " " << text.size() << "\n" << text;
    if (!text.empty() && text.back() != '\n') std::cout << "\n";
  };
  std::string text;
  context.MakeBackgroundPage(text);
  show(Qvpf::kWatermarkPieceBackground, text);
  if (o.page == 0) {
    text.clear();
    context.MakeWatermarkProcedure(text);
    show(Qvpf::kWatermarkPieceProcedure, text);
  }
  text.clear();
  context.MakeForegroundPage(text);
  show(Qvpf::kWatermarkPieceForeground, text);
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group =
      qvhost::Subcommand(app, "docevents", "the document events: the mini-GDI's test card, the page stamping");
  auto* wmps = group->add_subcommand("wmps", "the PostScript watermark pieces of one page");
  static WmpsOptions options;
  wmps->add_option("PRINTER", options.printer, "installed printer")->required();
  wmps->add_option("--page", options.page, "the page index (default 0)")->check(CLI::Range(0, 65535));
  wmps->add_option("--set", options.settings, "set FEATURE=OPTION in memory first (repeatable)");
  wmps->callback([] { Wmps(options); });
});

}  // namespace
