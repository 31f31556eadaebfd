// ui preview PRINTER [--set FEATURE=OPTION]... [--png FILE]
// The Basic tab's finishing preview over the printer's default settings (loaded with store kind 0),
// the --set changes made in memory first. Prints:
//   state FIELD VALUE          the preview state, one line per field in field order
//   set A|B|C|D ok|failed      the mode set the page layout chose and, when it succeeded, set D
//   layer STEP INDEX ID X Y CLASS
//                              each layer in drawing order: the step, its table index, the picture
//                              and its place in the 203 x 132 client area
//   tool ID L,T,R,B "TEXT"     the six hot spots' tools, rectangles relative to the preview's
//                              top-left corner ((0,0,0,0): the spot has no text and never shows)
// With --png the preview as the control paints it, written to FILE.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/png_files.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/layout_handler.h"
#include "ui/dialogs/finishing_bitmap.h"

namespace {

using qvhost::CommandError;
using qvhost::Field;

constexpr const char* kPreviewLayout = "BMP_T013_FinishingBitmap";
constexpr int kClientWidth = 203;
constexpr int kClientHeight = 132;

struct PreviewOptions {
  std::string printer;
  std::vector<std::string> settings;
  std::string png;
};

// A window that goes with the command.
struct Window {
  HWND handle = nullptr;
  ~Window() {
    if (handle) DestroyWindow(handle);
  }
};

void Preview(const PreviewOptions& o) {
  qvhost::PrinterModel model(o.printer, PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  manager.LoadSettings(model.Handle(), 0, true, false);
  qvhost::SetOptionPairs(manager, o.settings);
  Qvpf::CLayoutHandler layout;
  if (!layout.Initialize(manager.GetDescription(), &manager))
    throw CommandError{"the layout of \"" + Field(o.printer) + "\" could not be read"};
  std::unique_ptr<Qvpf::CCstHandler> rules(Qvpf::CreateCstHandler(manager.GetDescription(), &manager));
  CResourceHandler resources(manager.GetDescription()->GetFolder());
  Qvpf::CDataMgr data;
  data.SetModelMgr(&manager);
  data.SetLayoutHandler(&layout);
  data.SetCstHandler(rules.get());
  data.SetResourceHandler(&resources);

  UINT itemId = 0;
  try {
    std::u16string library;
    if (!layout.GetResource(kPreviewLayout, "Resource", library, itemId)) itemId = 0;
  } catch (const std::invalid_argument&) {
    itemId = 0;
  }
  if (itemId == 0)
    throw CommandError{"\"" + Field(o.printer) + "\" has no finishing preview (" + kPreviewLayout + ")", 2};

  // The page and the preview item on it, the client as large as the sample's Basic tab gives it.
  Window page;
  page.handle = CreateWindowExW(0, u"Static", u"Basic", WS_POPUP | WS_VISIBLE, 0, 0, kClientWidth + 80,
                                kClientHeight + 40, nullptr, nullptr, nullptr, nullptr);
  HWND item = page.handle ? CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, kClientWidth, kClientHeight,
                                            page.handle, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(itemId)),
                                            nullptr, nullptr)
                          : nullptr;
  if (!item) throw CommandError{"the preview's window could not be made"};
  Qvpf::CToolTip tips;
  tips.Create(page.handle, 0);
  Qvpf::CFinishingBitmap preview(nullptr, &data, page.handle, kPreviewLayout);
  preview.Initialize(&tips);
  preview.OnPageActivate(nullptr);

  for (const auto& [field, value] : Qvpf::DescribeFinishingPreviewState(*preview.State()))
    std::cout << "state " << field << " " << value << "\n";
  const Qvpf::PreviewLayers layers = preview.Layers();
  if (layers.modeSet) std::cout << "set " << layers.modeSet << " " << (layers.modeSetOk ? "ok" : "failed") << "\n";
  else std::cout << "set none failed\n";
  if (layers.setDDrawn) std::cout << "set D " << (layers.setDOk ? "ok" : "failed") << "\n";
  for (const Qvpf::PreviewLayer& layer : layers.layers)
    std::cout << "layer " << layer.step << " " << layer.index << " " << layer.layer.id << " " << layer.layer.x << " "
              << layer.layer.y << " " << layer.layer.layerClass << "\n";
  RECT placed{};
  GetWindowRect(item, &placed);
  MapWindowPoints(nullptr, page.handle, reinterpret_cast<POINT*>(&placed), 2);
  for (int i = 0; i < Qvpf::kFinishingAreas; ++i) {
    const Qvpf::FinishingTipRecord& record = (*preview.ToolTips()->Buffer())[static_cast<std::size_t>(i)];
    RECT spot = Qvpf::CFinishingBitmapTT::AreaRect(placed, i, record.shown == 1);
    if (record.shown == 1) {
      spot.left -= placed.left;
      spot.right -= placed.left;
      spot.top -= placed.top;
      spot.bottom -= placed.top;
    }
    std::cout << "tool " << Qvpf::kFinishingFirstTool + i << " " << spot.left << "," << spot.top << "," << spot.right
              << "," << spot.bottom << " \"" << Field(preview.ToolTips()->Text(i)) << "\"\n";
  }
  if (!o.png.empty()) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, kClientWidth, kClientHeight);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, picture);
    preview.PaintComposite(memory);
    SelectObject(memory, old);
    DeleteDC(memory);
    std::string error;
    const bool written = qv::gdi::WriteBitmapPng(picture, o.png, &error);
    DeleteObject(picture);
    if (!written) throw CommandError{"writing \"" + Field(o.png) + "\": " + error};
    std::cout << "picture " << Field(o.png) << " " << kClientWidth << "x" << kClientHeight << "\n";
  }
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "ui", "the settings plug-in's view of an installed printer");
  auto options = std::make_shared<PreviewOptions>();
  auto* command = group->add_subcommand("preview", "the Basic tab's finishing preview: state, layers, tips, picture");
  command->add_option("PRINTER", options->printer, "installed printer")->required();
  command->add_option("--set", options->settings, "FEATURE=OPTION set in memory first (repeatable)");
  command->add_option("--png", options->png, "write the preview as the control paints it to FILE");
  command->callback([options] { Preview(*options); });
});

}  // namespace
