// render icc FILE|--preset WP,TONE [R,G,B ...]: the colour look-up object a job builds from an ICC
// profile (a path on this computer, read through a copy in the machine's temporary folder, or a
// Windows path of the machine) or from a preset white point and tone, then the given colours through it:
//   header CODE class C space S pcs P      (profiles only)
//   load CODE model matrix|grid|none
//   curve red|green|blue AT VALUE          (entries 0, 64, 128, 192, 255)
//   matrix m0 .. m8
//   apply R,G,B -> R,G,B
//
// render colour PRINTER [--adjust L,S,C] [--set FEATURE=OPTION]... [R,G,B ...]: the job's colour
// pipeline as a job start builds it from the printer's settings (--adjust answers one adjustment set
// for all in place of the device's), then colours through it:
//   requests 0x... NAMES
//   engine loaded 0|1
//   matrix all|text|graphics|image L,S,C -> m0 .. m8 offset O   (each adjustment matrix)
//   convert text|graphics|image R,G,B -> R,G,B | darkness D
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "host/host_render.h"
#include "platform/machine/machine.h"
#include "render/engine/colour/icc_profile.h"
#include "render/engine/colour_and_images.h"
#include "render/engine/colour_pipeline.h"
#include "render/engine/raster_image.h"
#include "render/engine/render_engine.h"

namespace {

using qv::render::IRenderDevice;

// `count` comma-separated numbers from `low` to `high`; a command error otherwise.
std::vector<int> Numbers(const std::string& text, std::size_t count, const std::string& what, int low, int high) {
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
  if (values.size() != count) throw qvhost::CommandError{"\"" + text + "\" is not " + what};
  return values;
}

// The printer's device with one adjustment set for all answered from the command line, under the
// printer's own rule: adjustments count only in the image adjustment modes that use them (attribute
// 293 is 2 or 4), saturation only in colour output.
class AdjustedDevice : public IRenderDevice {
 public:
  AdjustedDevice(IRenderDevice* inner, std::vector<int> adjust) : inner_(inner), adjust_(std::move(adjust)) {}
  int32_t GetEffectiveDeviceAttribute(uint16_t id, uint16_t type, uint16_t size) override {
    if (const auto v = Own(id)) return *v;
    return inner_->GetEffectiveDeviceAttribute(id, type, size);
  }
  uint32_t GetDeviceAttributeByType(uint16_t id, uint16_t type) override {
    // The raw value in the attribute's own width, as the device answers it: a lightness of -1 is 0xFFFF.
    if (const auto v = Own(id))
      return static_cast<uint32_t>(*v) & (type == 8 ? 0xFFu : type == 2 || type == 3 ? 0xFFFFu : ~0u);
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
    const int32_t mode = inner_->GetEffectiveDeviceAttribute(293, 3, 2);
    const bool adjusting = mode == 2 || mode == 4;
    const bool colour = inner_->GetEffectiveDeviceAttribute(270, 8, 1) != 1;
    switch (id) {
      case 1314: return 0;
      case 273: return adjusting ? 7 : 0;
      case 274: return adjusting ? adjust_[0] : 0;
      case 278: return adjusting && colour ? adjust_[1] : 0;
      case 282: return adjusting ? adjust_[2] : 0;
      default: return std::nullopt;
    }
  }
  IRenderDevice* inner_;
  std::vector<int> adjust_;
};

// Four characters of the header; "-" when the file is not one of this computer or is shorter.
std::string Signature(const std::vector<char>& header, std::size_t at) {
  if (header.size() < at + 4) return "-";
  std::string s;
  for (std::size_t i = at; i < at + 4; ++i) s += header[i] >= 32 && header[i] < 127 ? header[i] : '?';
  return s;
}

void Icc(const std::string& file, const std::string& preset, const std::vector<std::string>& colours) {
  ColourLut lut;
  int load = 0;
  if (!preset.empty()) {
    const auto v = Numbers(preset, 2, "a white point and tone (e.g. 6500,10)", 0, 100000);
    load = BuildPresetLut(&lut, v[0], v[1]);
  } else {
    if (file.empty()) throw qvhost::CommandError{"name a profile or --preset"};
    std::string path = file;
    std::vector<char> header;
    if (std::filesystem::is_regular_file(file)) {
      // A file of this computer: the job reads profiles through the machine's paths.
      const auto copy = qv::Machine::Current().DriveC() / "Windows" / "Temp" / "qvhost-profile.icc";
      std::filesystem::create_directories(copy.parent_path());
      std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
      path = "C:\\Windows\\Temp\\qvhost-profile.icc";
      header.resize(132);
      std::ifstream(file, std::ios::binary).read(header.data(), 132);
    }
    const int code = CheckIccProfileHeader(path.c_str());
    std::cout << "header " << code << " class " << Signature(header, 12) << " space " << Signature(header, 16)
              << " pcs " << Signature(header, 20) << "\n";
    load = LoadIccProfileLut(path.c_str(), &lut);
  }
  std::cout << "load " << load << " model "
            << (lut.mode == kLutMatrix ? "matrix" : lut.mode == kLutGrid ? "grid" : "none") << "\n";
  if (lut.mode != kLutNone) {
    const char* names[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c)
      for (int at : {0, 64, 128, 192, 255}) std::cout << "curve " << names[c] << " " << at << " " << lut.curves[c][at] << "\n";
    if (lut.mode == kLutMatrix) {
      std::cout << "matrix";
      for (LONG m : lut.matrix) std::cout << " " << m;
      std::cout << "\n";
    }
  }
  for (const std::string& colour : colours) {
    const auto v = Numbers(colour, 3, "a colour R,G,B of 0 to 255", 0, 255);
    const BYTE in[3] = {BYTE(v[2]), BYTE(v[1]), BYTE(v[0])};
    BYTE out[3];
    ApplyColourLut(&lut, in, out, 1);
    std::cout << "apply " << colour << " -> " << int{out[2]} << "," << int{out[1]} << "," << int{out[0]} << "\n";
  }
  FreeColourLut(&lut);
}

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
      const char* name;
      const AdjustMatrix* matrix;
      uint16_t ids[3];
    };
    const bool one = p->requests & kColourOneMatrix;
    const Set sets[] = {{"text", p->textMatrix, {275, 279, 283}},
                        {"graphics", p->graphicsMatrix, {276, 280, 284}},
                        {"image", p->imageMatrix, {277, 281, 285}}};
    const AdjustMatrix* shown = nullptr;
    for (const Set& s : sets) {
      if (!s.matrix || s.matrix == shown) continue;
      shown = s.matrix;
      // One matrix serves all three sets when the settings give one set for everything.
      std::cout << "matrix " << (one ? "all" : s.name) << " ";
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
    const auto v = Numbers(colour, 3, "a colour R,G,B of 0 to 255", 0, 255);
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
  if (!adjust.empty()) triple = Numbers(adjust, 3, "an adjustment L,S,C of -100 to 100 each", -32768, 32767);
  qvhost::PrinterModel model(printerName, PRINTER_ACCESS_USE, std::make_unique<Qvpf::CDeviceModelMgrDdm>());
  auto& manager = static_cast<Qvpf::CDeviceModelMgrDdm&>(model.Manager());
  manager.LoadSettings(model.Handle(), 0, false, false);
  qvhost::SetOptionPairs(manager, sets);
  qvhost::PluginLoad plugin = qvhost::LoadRenderPlugin(model.Handle());
  qvhost::HostPdev pdev(manager);
  pdev.printer = model.Handle();
  GDIINFO gdi{};
  DEVINFO dev{};
  RenderPdev* record = qvhost::EnableRecord(pdev, manager, printerName, gdi, dev);
  if (!record->owner || !record->owner->device) {
    DrvDisablePDEVImpl(record);
    pdev.renderPdev = nullptr;
    throw qvhost::CommandError{"the render engine's record for \"" + qvhost::Field(printerName) + "\" has no device", 1};
  }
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
  auto* icc = render->add_subcommand("icc", "an ICC profile's or a preset's colour look-up table, and colours through it");
  auto file = std::make_shared<std::string>();
  auto preset = std::make_shared<std::string>();
  auto toConvert = std::make_shared<std::vector<std::string>>();
  icc->add_option("file", *file, "an RGB display or scanner profile");
  icc->add_option("--preset", *preset, "white point and tone: 5000, 6500 or 9300 and 10, 14, 18, 22 or 26");
  icc->add_option("colours", *toConvert, "colours R,G,B to convert");
  icc->callback([file, preset, toConvert] {
    // With a preset the first colour lands where a profile would.
    if (!preset->empty() && !file->empty()) toConvert->insert(toConvert->begin(), *file), file->clear();
    Icc(*file, *preset, *toConvert);
  });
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
