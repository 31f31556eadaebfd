// render imposition PRINTER [--set FEATURE=OPTION]... [--side 0|1]: where the job's logical pages
// land on the sheet. The record is made as for `render pdev` (the settings given set in memory
// first) and its pages set up as a job's output start sets them up; then the layout, each N-up
// cell with its page matrix on the face asked for, a poster's tiles and cut marks, the decision on
// turning the page's images, one record a line.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "host/host_render.h"
#include "render/engine/imposition.h"
#include "render/engine/page_pipeline.h"
#include "render/engine/render_engine.h"
#include "render/engine/sheet_layout.h"

namespace {

std::string MatrixText(const qv::render::Matrix& m) {
  std::string text = "matrix";
  char value[32];
  for (float v : m) {
    // A turn's zero terms may come out negative: shown as 0.
    std::snprintf(value, sizeof value, " %.6g", v == 0 ? 0.0 : static_cast<double>(v));
    text += value;
  }
  return text;
}

void PrintLayout(RenderPdev* record, int side) {
  const RenderPageGeometry& g = record->pageGeometry;
  const PaperBlock& p = g.paper;
  // Cells as the transform lays them: a landscape sheet runs the grid across, a booklet's face is
  // a turned 2-up.
  qv::render::PageLayout layout{};
  qv::render::BuildPageLayout(g, &layout);
  const int order = qv::render::LayoutCellOrder(layout);
  std::cout << "layout paper " << p.width << "x" << p.length << " imageable " << p.imageableWidth << "x"
            << p.imageableLength << " at " << p.leftOffset << "," << p.topOffset << " dpi " << g.resolutionX
            << " orientation " << g.orientation << " nup " << g.pagesPerSheet << " grid " << g.gridColumns << "x"
            << g.gridRows << " turned " << g.gridTurned << " page-order " << g.pageOrder << " order " << order
            << " zoom " << g.zoomPercent << (g.zoomMode ? " on" : " off") << " scales " << g.scaleX << " "
            << g.scaleY << (g.separateScales ? " on" : " off") << " fit " << g.fitToPage << " alignment "
            << g.alignment << " shift " << g.shiftMode << " " << g.shiftX << " " << g.shiftY << " binding "
            << g.duplexBinding << " position " << g.bindingPosition << " margins " << g.bindingMargin[0] << " "
            << g.bindingMargin[1] << "\n";
  const PaperBlock& saved = g.savedPaper;
  std::cout << "saved-paper " << saved.paperId << " " << saved.width << "x" << saved.length << " imageable "
            << saved.imageableWidth << "x" << saved.imageableLength << " at " << saved.leftOffset << ","
            << saved.topOffset << " flag " << saved.flag << "\n";
  if (g.booklet)
    std::cout << "booklet side " << g.bookletBindingSide << " gutter " << (g.gutterOn ? g.gutterWidth : 0)
              << " creep " << (g.creepOn ? g.creepSize : 0) << " margin " << g.creepMargin << "\n";
  for (int k = 0; k < qv::render::PagesPerFace(g); ++k) {
    int column = 0, row = 0;
    qv::render::LayoutCellPosition(layout, k, side, &column, &row);
    qv::render::Matrix m{};
    std::cout << "cell " << k << " order " << order << " column " << column << " row " << row << " ";
    if (qv::render::ComputePageTransform(&record->state, &m, g, k, side) == 0) std::cout << MatrixText(m) << "\n";
    else std::cout << "matrix none (the transform failed)\n";
  }
  if (record->jobSettings.poster) {
    qv::render::TileGrid grid{};
    if (qv::render::BuildTileGrid(&record->state, g, &grid) != 0) {
      std::cout << "tiles none (the enlarged page cannot be laid out)\n";
    } else {
      for (int k = 0; k < grid.columns * grid.rows; ++k) {
        int column = 0, row = 0;
        qv::render::Matrix m{};
        if (qv::render::TilePosition(grid, k, &column, &row) != 0 || qv::render::PlaceTile(&m, grid, k) != 0)
          std::cout << "tile " << k << " none (outside the grid)\n";
        else
          std::cout << "tile " << k << " column " << column << " row " << row << " " << MatrixText(m) << "\n";
      }
    }
    const qv::render::CutMarks marks = CutMarksOf(record);
    std::cout << "cutmarks width " << marks.lineWidth << " half " << marks.halfX << " length " << marks.lengthX
              << " dash " << marks.dashOn << " " << marks.dashOff << " marks " << record->jobSettings.posterMarks
              << "\n";
    for (const auto& line : marks.lines)
      std::cout << "cutmark " << line[0] << " " << line[1] << " " << line[2] << " " << line[3] << "\n";
  }
  int feed = 0, layoutFeed = 0;
  const qv::render::ImageRotationFacts facts = ImageRotationFactsOf(record);
  const std::optional<int> sourceValue = SourceFeedValue(record, record->state.paperSourceId, facts.paperCode);
  qv::render::ImageFeeds(facts, sourceValue, &feed, &layoutFeed);
  std::cout << "rotation feed " << feed << " layout-feed " << layoutFeed << " rotate "
            << qv::render::NeedsImageRotation(facts, sourceValue) << "\n";
  const WORD source = record->state.paperSourceId;
  const qv::render::DuplexFacts duplex = DuplexFactsOf(record, &record->pagePaper, source);
  std::cout << "duplex source " << source << " type " << duplex.paperType << " allowed "
            << qv::render::IsDuplexAllowed(duplex) << "\n";
}

void Imposition(const std::string& printerName, const std::vector<std::string>& sets, int side) {
  qvhost::PrinterModel model(printerName, PRINTER_ACCESS_USE, std::make_unique<Qvpf::CDeviceModelMgrDdm>());
  auto& manager = static_cast<Qvpf::CDeviceModelMgrDdm&>(model.Manager());
  manager.LoadSettings(model.Handle(), 0, false, false);
  qvhost::SetOptionPairs(manager, sets);
  qvhost::PluginLoad plugin = qvhost::LoadRenderPlugin(model.Handle());
  qvhost::HostPdev pdev(manager);
  pdev.printer = model.Handle();
  GDIINFO gdi{};
  DEVINFO dev{};
  HSURF patterns[HS_DDI_MAX] = {};
  constexpr HDEV kHostDevice = 0x0D000001;
  RenderPdev* record = DrvEnablePDEVImpl(manager.GetPublicDevmode(), nullptr, HS_DDI_MAX, patterns, sizeof gdi, &gdi,
                                         sizeof dev, &dev, kHostDevice, nullptr, model.Handle(), &pdev);
  if (!record) {
    throw qvhost::CommandError{"the render engine made no record for \"" + qvhost::Field(printerName) +
                                   "\" (its device data, page set-up or font substitution table failed)",
                               1};
  }
  pdev.renderPdev = record;
  pdev.NewDocumentInfo();
  const int setUp = SetUpJobPages(record);
  if (setUp == 0) PrintLayout(record, side);
  const std::string reason = setUp != 0 ? qvhost::RendererSaid(u"qvrender: page layout refused: ") : "";
  DrvDisablePDEVImpl(record);
  pdev.renderPdev = nullptr;
  if (setUp == kJobSetUpCancelled)
    throw qvhost::CommandError{"the job's page set-up was cancelled at the warning that a colour profile cannot be used",
                               1};
  if (!reason.empty()) throw qvhost::CommandError{"the job's page set-up failed: " + reason, 1};
  if (setUp != 0)
    throw qvhost::CommandError{"the job's page set-up failed: a layout setting lies outside the values the "
                               "imposition takes (zoom 25-400, scales 2500-40000, listed pages per sheet and "
                               "orders, a creep margin within its limits, no N-up inside a booklet), or the "
                               "paper has no size",
                               1};
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* render = qvhost::Subcommand(app, "render", "the rendering plug-in's side");
  auto* imposition = render->add_subcommand("imposition", "where the job's logical pages land on the sheet");
  imposition->footer(
      "The pages are set up as a job's output start sets them up. Printed: the layout (paper and\n"
      "imageable area in 0.1 mm), the saved paper (the output paper sheet-level drawing lies on), each\n"
      "N-up cell with its page matrix (points), a poster's tiles and cut marks (device pixels), whether\n"
      "the page's images are turned, and whether the sheet may be printed on both sides from its tray\n"
      "with its paper type and size. A layout the driver cannot impose is refused with its reason.");
  auto printer = std::make_shared<std::string>();
  auto sets = std::make_shared<std::vector<std::string>>();
  auto side = std::make_shared<int>(0);
  imposition->add_option("printer", *printer, "installed printer")->required();
  imposition->add_option("--set", *sets, "FEATURE=OPTION set in memory first (repeatable)");
  imposition->add_option("--side", *side, "0 front face, 1 back face")->check(CLI::Range(0, 1));
  imposition->callback([printer, sets, side] { Imposition(*printer, *sets, *side); });
});

}  // namespace
