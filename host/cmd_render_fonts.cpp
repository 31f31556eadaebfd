// qvhost render fonts: the device fonts the render engine offers GDI for a printer, as its record
// holds them after EnablePDEV. qvhost render fontsub: the device font standing in for a TrueType face. qvhost render faxcover: the direct-fax cover sheet's text items for
// one destination of a small fixture destination table.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "host/host_render.h"
#include "platform/base/memory.h"
#include "platform/gdi/ddi.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/codepage.h"
#include "render/engine/font_substitution.h"
#include "render/engine/render_engine.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/device_fonts.h"
#include "render/plugin/entry/font_face_block.h"
#include "render/plugin/support/fax_cover_layout.h"
#include "render/plugin/support/plugin_state.h"
#include "render/plugin/support/resource_string_library.h"

namespace {

std::string Hex(DWORD value, int digits) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string FaceText(const IFIMETRICS* ifi, PTRDIFF offset) {
  return qvhost::Field(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + offset));
}

// The render engine's record of a printer as EnablePDEV makes it, released with the object.
class EnabledRecord {
 public:
  explicit EnabledRecord(const std::string& printerName)
      : model_(printerName, PRINTER_ACCESS_USE, std::make_unique<Qvpf::CDeviceModelMgrDdm>()),
        manager_(static_cast<Qvpf::CDeviceModelMgrDdm&>(model_.Manager())),
        plugin_((manager_.LoadSettings(model_.Handle(), 0, false, false), qvhost::LoadRenderPlugin(model_.Handle()))),
        pdev_(manager_) {
    pdev_.printer = model_.Handle();
    GDIINFO gdi{};
    HSURF patterns[HS_DDI_MAX] = {};
    constexpr HDEV kHostDevice = 0x0D000001;
    record_ = DrvEnablePDEVImpl(manager_.GetPublicDevmode(), nullptr, HS_DDI_MAX, patterns, sizeof gdi, &gdi,
                                sizeof dev_, &dev_, kHostDevice, nullptr, model_.Handle(), &pdev_);
    if (!record_) {
      FreeDeviceFontGlyphSets();
      throw qvhost::CommandError{"the render engine made no record for \"" + qvhost::Field(printerName) +
                                     "\" (its device data or page set-up failed, or no device font has the default "
                                     "font's id, attribute 384)",
                                 1};
    }
    pdev_.renderPdev = record_;
  }
  ~EnabledRecord() {
    DrvDisablePDEVImpl(record_);
    pdev_.renderPdev = nullptr;
    FreeDeviceFontGlyphSets();
  }
  EnabledRecord(const EnabledRecord&) = delete;
  EnabledRecord& operator=(const EnabledRecord&) = delete;
  RenderPdev* Record() const { return record_; }
  const DEVINFO& Dev() const { return dev_; }

 private:
  qvhost::PrinterModel model_;
  Qvpf::CDeviceModelMgrDdm& manager_;
  qvhost::PluginLoad plugin_;
  qvhost::HostPdev pdev_;
  DEVINFO dev_{};
  RenderPdev* record_ = nullptr;
};

void Fonts(const std::string& printerName) {
  EnabledRecord enabled(printerName);
  RenderPdev* record = enabled.Record();
  const DEVINFO& dev = enabled.Dev();
  const DeviceFontTable* table = GetDeviceFontTable(record);
  const DWORD total = table ? table->total : 0;
  std::cout << "device-fonts " << total << " available " << record->deviceFontCount << " devinfo-cfonts "
            << dev.cFonts << "\n";
  if (total > 0 && dev.cFonts == 0) {
    if (record->deviceFontCount == 0)
      std::cout << "  GDI is offered none of them: none is available (each has an installed TrueType face's name "
                   "or the alternative name of the font before it, or the TrueType faces could not be listed)\n";
    else if (GetDeviceAttributeLong(record, 292) == 1)
      std::cout << "  GDI is offered none of them: attribute 292 is 1 (text is sent as graphics)\n";
    else
      std::cout << "  GDI is offered none of them: attribute 1343 is 1 for this job\n";
  }
  if (dev.lfDefaultFont.lfFaceName[0])
    std::cout << "default-font \"" << qvhost::Field(dev.lfDefaultFont.lfFaceName) << "\" height "
              << dev.lfDefaultFont.lfHeight << " charset " << static_cast<int>(dev.lfDefaultFont.lfCharSet)
              << " pitch-and-family " << Hex(dev.lfDefaultFont.lfPitchAndFamily, 2) << "\n"
              << "ansi-var-font \"" << qvhost::Field(dev.lfAnsiVarFont.lfFaceName) << "\" pitch-and-family "
              << static_cast<int>(dev.lfAnsiVarFont.lfPitchAndFamily) << "\n"
              << "ansi-fix-font \"" << qvhost::Field(dev.lfAnsiFixFont.lfFaceName) << "\" pitch-and-family "
              << static_cast<int>(dev.lfAnsiFixFont.lfPitchAndFamily) << "\n";
  else
    std::cout << "default-font none\n";
  for (DWORD i = 0; i < total; ++i) {
    const BYTE* block = table->faces[i];
    const IFIMETRICS* ifi = FaceMetrics(block);
    std::cout << "face " << i + 1 << " id " << table->ids[i] << " \"" << FaceText(ifi, ifi->dpwszFaceName)
              << "\" family \"" << FaceText(ifi, ifi->dpwszFamilyName) << "\" available "
              << (i < record->deviceFontCount ? "yes" : "no") << "\n"
              << "  charset " << static_cast<int>(ifi->jWinCharSet) << " pitch-and-family "
              << Hex(ifi->jWinPitchAndFamily, 2) << " weight " << ifi->usWinWeight << " flInfo "
              << Hex(ifi->flInfo, 8) << " ascender " << ifi->fwdWinAscender << " descender " << ifi->fwdWinDescender
              << " kerning-pairs " << ifi->cKerningPairs << "\n"
              << "  widths";
    for (char c : {' ', '0', 'A', 'W', 'i'})
      std::cout << " '" << c << "' " << FaceGlyphWidth(block, static_cast<BYTE>(c));
    std::cout << " default " << FaceDefaultWidth(block) << "\n";
  }
}

struct FontSubOptions {
  std::string printer, face;
  int charSet = 0;
  std::string pitch = "variable";
  int family = 0;
  int weight = 400;
  bool italic = false;
};

// Which device font stands in for a TrueType face: the printer's table first, then the scoring.
void FontSub(const FontSubOptions& o) {
  EnabledRecord enabled(o.printer);
  RenderPdev* record = enabled.Record();
  const std::vector<SubstitutionFont> fonts = ListSubstitutionFonts(record);
  if (fonts.empty())
    throw qvhost::CommandError{"\"" + qvhost::Field(o.printer) + "\" offers no device font to substitute", 1};
  TrueTypeFacts facts;
  facts.charSet = static_cast<BYTE>(o.charSet);
  facts.fixedPitch = o.pitch == "fixed";
  facts.family = static_cast<BYTE>(o.family & 0xF0);
  facts.weight = static_cast<WORD>(o.weight);
  facts.italic = o.italic;
  const std::optional<std::u16string> face = qv::MultiByteToWide(CP_UTF8, o.face);
  if (!face || face->size() > 31) throw qvhost::CommandError{"the face name must be at most 31 characters", 2};
  // The route the job's attributes choose, as the text path takes it.
  const LONG attribute17 = EngineAttribute(record, 17, qv::render::kAttrShort, 2);
  const LONG attribute292 = EngineAttribute(record, 292, qv::render::kAttrByte, 1);
  const SubstitutionRoute route = ChooseSubstitutionRoute(attribute17, attribute292);
  const bool substitutes = route == SubstitutionRoute::TableOnly || route == SubstitutionRoute::TableThenScoring;
  std::cout << "route "
            << (route == SubstitutionRoute::TableOnly          ? "table"
                : route == SubstitutionRoute::TableThenScoring ? "table-then-scoring"
                : route == SubstitutionRoute::PrintTrueType    ? "truetype"
                                                               : "none")
            << " (attribute 17 is " << attribute17 << ", 292 is " << attribute292 << ")\n";
  FontSubstitutionCache cache{record->fontSubstitution, record->fontSubstitution != nullptr};
  SubstitutionTrace trace;
  WORD index = 0;
  // A route without a substitute still shows what the table and the scoring would give.
  const WORD status =
      route == SubstitutionRoute::TableOnly
          ? SubstituteFontByTable(&cache, &facts, *face, record->printer, fonts, &index, &trace)
          : SubstituteFontByMatch(&cache, &facts, *face, record->printer, fonts, &index, &trace);
  record->fontSubstitution = cache.table;
  std::cout << "path " << (trace.usedTable ? "table" : "scoring") << "\n";
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    std::cout << "font " << i << " \"" << qvhost::Field(fonts[i].name) << "\"";
    for (std::size_t r = 0; r < trace.rules.size(); ++r)
      std::cout << " " << trace.rules[r] << " " << static_cast<int>(trace.scores[r][i]);
    std::cout << "\n";
  }
  if (!substitutes)
    std::cout << "none " << kSubstituteNone << " (the job prints the TrueType font itself)\n";
  else if (status == kSubstituteChosen)
    std::cout << "chosen " << index << " \"" << qvhost::Field(fonts[index].name) << "\"\n";
  else
    std::cout << "none " << status << "\n";
}

// The fixture: three destinations (the second a single destination, the third with the other
// prefix), a subject and a two-line message in the header.
std::vector<BYTE> FixtureTable() {
  std::vector<BYTE> table(kFaxTableHeaderSize + 3 * kFaxEntrySize, 0);
  auto text = [&](std::size_t at, const std::u16string& value) {
    std::memcpy(table.data() + at, value.data(), value.size() * 2);
  };
  table[kFaxTableCountOffset] = 3;
  text(kFaxTableText1Offset, u"Quarterly figures");
  text(kFaxTableText2Offset, u"Please find the figures attached.\r\nCall me with any questions.");
  const struct {
    const char16_t* name;
    const char16_t* number;
    BYTE single, prefix;
  } entries[] = {{u"Accounts", u"555-0123", 0, 1}, {u"Head office", u"555-0456", 1, 1}, {u"Branch", u"555-0789", 0, 2}};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t at = kFaxTableHeaderSize + i * kFaxEntrySize;
    table[at] = entries[i].single;
    text(at + kFaxEntryNameOffset, entries[i].name);
    text(at + kFaxEntryNumberOffset, entries[i].number);
    table[at + kFaxEntryPrefixOffset] = entries[i].prefix;
  }
  return table;
}

template <std::size_t N>
void Put(WCHAR (&slot)[N], const std::u16string& text) {
  std::memcpy(slot, text.data(), std::min(text.size(), N - 1) * 2);
}

void FaxCover(const std::string& printerName, int destination, int variant, bool ownDestination) {
  qvhost::PrinterModel model(printerName, PRINTER_ACCESS_USE, std::make_unique<Qvpf::CDeviceModelMgrDdm>());
  qvhost::PluginLoad plugin = qvhost::LoadRenderPlugin(model.Handle());
  const bool loaded = LoadResourceStringLibrary(model.Handle()) == 0;
  if (!loaded) std::cout << "labels none (no resource-string library)\n";
  auto release = [&] {
    if (loaded) UnloadResourceStringLibrary();
  };
  const std::vector<BYTE> table = FixtureTable();
  FaxDestinationRecord record{};
  if (destination < 0 ||
      !CopyFaxDestinationRecord(table.data(), static_cast<DWORD>(table.size()), static_cast<DWORD>(destination), &record)) {
    release();
    throw qvhost::CommandError{"no destination " + std::to_string(destination) +
                                   " in the fixture table (it holds 3, numbered from 0)",
                               2};
  }
  FaxSettingsRecord settings{};
  settings.variant = static_cast<WORD>(variant);
  settings.ownDestination = ownDestination ? 1 : 0;
  settings.choice1 = 1;
  settings.choice2 = 2;
  settings.prefixSwitch = 1;
  Put(settings.mainText, u"2026-12-12");
  Put(settings.destinationText, u"My own fax");
  Put(settings.textA, u"J. Smith");
  Put(settings.textB, u"QV Printing Systems\r\nSales");
  Put(settings.textC, u"555-0100");
  Put(settings.textD, u"555-0199");
  AnnotationTextItem* items = nullptr;
  DWORD count = 0;
  if (!BuildAnnotationTextLines(&record, &settings, u"Dept. ", u"Attn. ", &items, &count)) {
    release();
    throw qvhost::CommandError{"the cover sheet's item block could not be allocated", 1};
  }
  std::cout << "destination " << destination << " \"" << qvhost::Field(record.name) << "\" items " << count << "\n";
  for (DWORD i = 0; i < count; ++i)
    std::cout << "item " << i + 1 << " x " << items[i].x << " y " << items[i].y << " size " << items[i].size
              << " font " << items[i].fontCode << " \"" << qvhost::Field(items[i].text) << "\"\n";
  GlobalFree(items);
  release();
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* render = qvhost::Subcommand(app, "render", "the rendering plug-in's side");
  auto* fonts = render->add_subcommand("fonts", "the device fonts the render engine's record offers GDI");
  fonts->footer(
      "The record is made as EnablePDEV makes it. Printed: the default font of DEVINFO, then each face\n"
      "(available ones first) with its names, character set, pitch and family, weight, flInfo and a few\n"
      "widths in 1/1000 em.");
  auto fontsPrinter = std::make_shared<std::string>();
  fonts->add_option("printer", *fontsPrinter, "installed printer")->required();
  fonts->callback([fontsPrinter] { Fonts(*fontsPrinter); });

  auto* fontsub = render->add_subcommand("fontsub", "the device font that stands in for a TrueType face");
  fontsub->footer(
      "The route attributes 17 and 292 choose for the job: the substitution table only, the table then\n"
      "the scoring, or no substitute. The printer's table is its printer data, else its device data;\n"
      "when it gives nothing, every device font is scored (shown for a route without a substitute too).\n"
      "Printed: the route, the path, each device font's score after each rule, then the chosen font\n"
      "(0-based), or none and the answer (1 where the route takes no substitute).");
  auto sub = std::make_shared<FontSubOptions>();
  fontsub->add_option("printer", sub->printer, "installed printer")->required();
  fontsub->add_option("face", sub->face, "TrueType face name")->required();
  fontsub->add_option("--charset", sub->charSet, "character set")->check(CLI::Range(0, 255));
  fontsub->add_option("--pitch", sub->pitch, "fixed or variable")->check(CLI::IsMember({"fixed", "variable"}));
  fontsub->add_option("--family", sub->family, "family byte, e.g. 0x20")->check(CLI::Range(0, 255));
  fontsub->add_option("--weight", sub->weight, "weight, 1-1000")->check(CLI::Range(1, 1000));
  fontsub->add_flag("--italic", sub->italic, "an italic face");
  fontsub->callback([sub] { FontSub(*sub); });

  auto* fax = render->add_subcommand("faxcover", "the direct-fax cover sheet's text items for one destination");
  fax->footer(
      "Laid out for one destination of a fixture table of three, with the printer's resource-string\n"
      "labels: every text item (x and y in 0.1 mm, size in 0.1 point).");
  auto faxPrinter = std::make_shared<std::string>();
  auto dest = std::make_shared<int>(0);
  auto variant = std::make_shared<int>(0);
  auto own = std::make_shared<bool>(false);
  fax->add_option("printer", *faxPrinter, "installed printer")->required();
  fax->add_option("--dest", *dest, "destination number, from 0")->required();
  fax->add_option("--variant", *variant, "0 or 1: the layout variant")->check(CLI::Range(0, 1));
  fax->add_flag("--own-dest", *own, "the settings carry the destination themselves");
  fax->callback([faxPrinter, dest, variant, own] { FaxCover(*faxPrinter, *dest, *variant, *own); });
});

}  // namespace
