// render colour PRINTER [--adjust L,S,C] [--set FEATURE=OPTION]... [R,G,B ...]: the job's colour
// pipeline as a job start builds it from the printer's settings (--adjust answers one adjustment set
// for all in place of the device's), then colours through it:
//   requests 0x... NAMES
//   engine loaded 0|1
//   matrix L,S,C -> m0 .. m8 offset O         (each adjustment matrix)
//   convert text|graphics|image R,G,B -> R,G,B | darkness D
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "host/host_render.h"
#include "render/engine/colour_and_images.h"
#include "render/engine/colour_pipeline.h"
#include "render/engine/raster_image.h"
#include "render/engine/render_engine.h"

namespace {

using qv::render::IRenderDevice;

std::vector<int> Triple(const std::string& text, const std::string& what, int low, int high) {
  std::vector<int> values;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    try {
      std::size_t used = 0;
      values.push_back(std::stoi(part, &used));
      if (used != part.size() || values.back() < low || values.back() > high) throw std::out_of_range(part);
    } catch (const std::exception&) {
      throw qvhost::CommandError{"\"" + text + "\" is not " + what};
    }
  }
  if (values.size() != 3) throw qvhost::CommandError{"\"" + text + "\" is not " + what};
  return values;
}

// The printer's device with one adjustment set for all answered from the command line.
class AdjustedDevice : public IRenderDevice {
 public:
  AdjustedDevice(IRenderDevice* inner, std::vector<int> adjust) : inner_(inner), adjust_(std::move(adjust)) {}
  int32_t GetEffectiveDeviceAttribute(uint16_t id, uint16_t type, uint16_t size) override {
    if (const auto v = Own(id)) return *v;
    return inner_->GetEffectiveDeviceAttribute(id, type, size);
  }
  uint32_t GetDeviceAttributeByType(uint16_t id, uint16_t type) override {
    if (const auto v = Own(id)) return static_cast<uint32_t>(*v);
    return inner_->GetDeviceAttributeByType(id, type);
  }
  std::u16string GetDeviceAttributeText(uint16_t id) override { return inner_->GetDeviceAttributeText(id); }
  bool IsCapSupported(uint32_t capability) override { return inner_->IsCapSupported(capability); }
  std::optional<std::string> GetJobPrintType() override { return inner_->GetJobPrintType(); }
  std::optional<std::string> GetFeatureValue(std::string_view feature) override { return inner_->GetFeatureValue(feature); }
  std::optional<uint32_t> GetDeviceKeywordNumber(std::string_view keyword) override {
    return inner_->GetDeviceKeywordNumber(keyword);
  }
  std::optional<std::pair<int32_t, int32_t>> GetFeatureLimits(std::string_view feature) override {
    return inner_->GetFeatureLimits(feature);
  }
  std::optional<bool> CanSelectPaperTypeWithDuplex() override { return inner_->CanSelectPaperTypeWithDuplex(); }

 private:
  std::optional<int32_t> Own(uint16_t id) const {
    switch (id) {
      case 1314: return 0;
      case 273: return 7;
      case 274: return adjust_[0];
      case 278: return adjust_[1];
      case 282: return adjust_[2];
      default: return std::nullopt;
    }
  }
  IRenderDevice* inner_;
  std::vector<int> adjust_;
};

std::string RequestNames(WORD requests) {
  static const char* kNames[] = {"text-matrix", "text-curve", "graphics-matrix", "graphics-curve", "image-matrix",
                                 "one-matrix",  "one-curve",  "preset",          "first-icc",      "second-icc",
                                 "engine"};
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", requests);
  std::string text = hex;
  for (int bit = 0; bit < 11; ++bit)
    if (requests & (1 << bit)) text += std::string(" ") + kNames[bit];
  return text;
}

void PrintPipeline(RenderPdev* record, IRenderDevice* device, const std::vector<std::string>& colours) {
  const ColourPipeline* p = record->output.colourPipeline;
  std::cout << "requests " << RequestNames(p ? p->requests : 0) << "\n";
  std::cout << "engine loaded " << (p && p->engineHandle ? 1 : 0) << "\n";
  if (p) {
    struct Set {
      const AdjustMatrix* matrix;
      uint16_t ids[3];
    };
    const bool one = p->requests & kColourOneMatrix;
    const Set sets[] = {{p->textMatrix, {275, 279, 283}}, {p->graphicsMatrix, {276, 280, 284}},
                        {p->imageMatrix, {277, 281, 285}}};
    const AdjustMatrix* shown = nullptr;
    for (const Set& s : sets) {
      if (!s.matrix || s.matrix == shown) continue;
      shown = s.matrix;
      std::cout << "matrix ";
      for (int i = 0; i < 3; ++i) {
        const uint16_t id = one ? static_cast<uint16_t>(274 + 4 * i) : s.ids[i];
        std::cout << (i ? "," : "") << static_cast<SHORT>(device->GetEffectiveDeviceAttribute(id, 2, 2));
      }
      std::cout << " ->";
      for (int i = 0; i < 9; ++i) std::cout << " " << s.matrix->m[i];
      std::cout << " offset " << s.matrix->m[9] << "\n";
    }
  }
  for (const std::string& colour : colours) {
    const auto v = Triple(colour, "a colour R,G,B of 0 to 255", 0, 255);
    const BYTE bgr[3] = {BYTE(v[2]), BYTE(v[1]), BYTE(v[0])};
    auto show = [&](const char* kind, int result, const BYTE* out) {
      std::cout << "convert " << kind << " " << colour << " -> ";
      if (result == 2) std::cout << "darkness " << int{out[0]} << "\n";
      else if (result == 1) std::cout << int{out[2]} << "," << int{out[1]} << "," << int{out[0]} << "\n";
      else std::cout << "failed " << result << "\n";
    };
    for (int kind : {0, 1}) {
      BYTE out[3] = {};
      show(kind == 0 ? "text" : "graphics", ConvertColours(record, bgr, out, 1, 1, kind, FALSE), out);
    }
    BYTE pixel[3] = {bgr[0], bgr[1], bgr[2]};
    const int prepared = PrepareImageColour(record, 1, 1, 24, 2, 204);
    show("image", prepared == 0 ? ConvertImage(record, pixel, 1, nullptr, 0) : -1, pixel);
  }
}

void Colour(const std::string& printerName, const std::string& adjust, const std::vector<std::string>& sets,
            const std::vector<std::string>& colours) {
  std::vector<int> triple;
  if (!adjust.empty()) triple = Triple(adjust, "an adjustment L,S,C of -100 to 100 each", -32768, 32767);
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
  if (!record || !record->owner || !record->owner->device) {
    if (record) DrvDisablePDEVImpl(record);
    throw qvhost::CommandError{"the render engine made no record for \"" + qvhost::Field(printerName) + "\"", 1};
  }
  pdev.renderPdev = record;
  IRenderDevice* own = record->owner->device;
  std::unique_ptr<AdjustedDevice> adjusted;
  if (!triple.empty()) {
    adjusted = std::make_unique<AdjustedDevice>(own, triple);
    record->owner->device = adjusted.get();
  }
  const int built = CreateJobColourPipeline(record);
  if (built == 0) PrintPipeline(record, record->owner->device, colours);
  DestroyJobColourPipeline(record);
  record->owner->device = own;
  DrvDisablePDEVImpl(record);
  pdev.renderPdev = nullptr;
  if (built != 0)
    throw qvhost::CommandError{"the job's colour pipeline was not built (" + std::to_string(built) +
                                   "): a profile could not be used and the warning was cancelled",
                               1};
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* render = qvhost::Subcommand(app, "render", "the rendering plug-in's side");
  auto* colour = render->add_subcommand("colour", "the job's colour pipeline, and colours through it");
  auto printer = std::make_shared<std::string>();
  auto adjust = std::make_shared<std::string>();
  auto sets = std::make_shared<std::vector<std::string>>();
  auto colours = std::make_shared<std::vector<std::string>>();
  colour->add_option("printer", *printer, "installed printer")->required();
  colour->add_option("--adjust", *adjust, "lightness,saturation,contrast for every colour (-100 to 100)");
  colour->add_option("--set", *sets, "FEATURE=OPTION set in memory first (repeatable)");
  colour->add_option("colours", *colours, "colours R,G,B to convert");
  colour->callback([printer, adjust, sets, colours] { Colour(*printer, *adjust, *sets, *colours); });
});

}  // namespace
