#include "platform/coredriver/core_devmode.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/base/byte_order.h"

namespace qv::coredriver {
namespace {

constexpr CorePrivateLayout kUnidrvLayout{kUnidrvPrivateSignature, 8, 10, 12};
constexpr CorePrivateLayout kPscriptLayout{kPscriptPrivateSignature, 114, 116, 118};

// Public fields that follow a core feature: the option's value for the field, per option name.
struct PublicFieldRule {
  const char* feature;
  std::size_t offset;  // of a SHORT in DEVMODEW
  DWORD fieldBit;
  std::initializer_list<std::pair<const char*, SHORT>> values;
};

const PublicFieldRule kPublicRules[] = {
    {"PaperSize",
     offsetof(DEVMODEW, dmPaperSize),
     DM_PAPERSIZE,
     {{"LETTER", DMPAPER_LETTER},
      {"LEGAL", DMPAPER_LEGAL},
      {"EXECUTIVE", DMPAPER_EXECUTIVE},
      {"A3", DMPAPER_A3},
      {"A4", DMPAPER_A4},
      {"A5", DMPAPER_A5},
      {"B4", DMPAPER_B4},
      {"B5", DMPAPER_B5},
      {"TABLOID", DMPAPER_TABLOID},
      {"ENV_10", DMPAPER_ENV_10},
      // The width and length travel in dmPaperWidth and dmPaperLength.
      {"CUSTOMSIZE", DMPAPER_USER}}},
    {"PageSize",
     offsetof(DEVMODEW, dmPaperSize),
     DM_PAPERSIZE,
     {{"Letter", DMPAPER_LETTER},
      {"Legal", DMPAPER_LEGAL},
      {"Executive", DMPAPER_EXECUTIVE},
      {"A3", DMPAPER_A3},
      {"A4", DMPAPER_A4},
      {"A5", DMPAPER_A5},
      {"B4", DMPAPER_B4},
      {"B5", DMPAPER_B5},
      {"Tabloid", DMPAPER_TABLOID},
      {"Env10", DMPAPER_ENV_10}}},
    {"Orientation",
     offsetof(DEVMODEW, dmOrientation),
     DM_ORIENTATION,
     {{"PORTRAIT", DMORIENT_PORTRAIT},
      {"LANDSCAPE_CC90", DMORIENT_LANDSCAPE},
      {"LANDSCAPE_CC270", DMORIENT_LANDSCAPE}}},
    {"%Orientation",
     offsetof(DEVMODEW, dmOrientation),
     DM_ORIENTATION,
     {{"Portrait", DMORIENT_PORTRAIT}, {"Landscape", DMORIENT_LANDSCAPE}, {"RotatedLandscape", DMORIENT_LANDSCAPE}}},
    {"Duplex",
     offsetof(DEVMODEW, dmDuplex),
     DM_DUPLEX,
     {{"NONE", DMDUP_SIMPLEX},
      {"VERTICAL", DMDUP_VERTICAL},
      {"HORIZONTAL", DMDUP_HORIZONTAL},
      {"None", DMDUP_SIMPLEX},
      {"DuplexNoTumble", DMDUP_VERTICAL},
      {"DuplexTumble", DMDUP_HORIZONTAL}}},
    {"Collate",
     offsetof(DEVMODEW, dmCollate),
     DM_COLLATE,
     {{"ON", DMCOLLATE_TRUE}, {"OFF", DMCOLLATE_FALSE}, {"True", DMCOLLATE_TRUE}, {"False", DMCOLLATE_FALSE}}},
    {"ColorMode",
     offsetof(DEVMODEW, dmColor),
     DM_COLOR,
     {{"Mono", DMCOLOR_MONOCHROME},
      {"24bpp", DMCOLOR_COLOR},
      {"Color", DMCOLOR_COLOR},
      {"Gray", DMCOLOR_MONOCHROME},
      {"CMYK", DMCOLOR_COLOR},
      {"RGB", DMCOLOR_COLOR}}},
};

// The feature whose options carry the device resolution, which dmPrintQuality and dmYResolution follow.
constexpr const char* kResolutionFeature = "Resolution";

// A colour mode option that says whether it prints colour stands for dmColor by that flag,
// whatever its name.
std::optional<SHORT> ColourFlagValue(const PublicFieldRule& rule, const CoreOption& option) {
  if (rule.offset != offsetof(DEVMODEW, dmColor) || !option.colour) return std::nullopt;
  return *option.colour ? SHORT{DMCOLOR_COLOR} : SHORT{DMCOLOR_MONOCHROME};
}

void SyncPublicFields(const CoreDescription& description, MutableDevmodeView& view, const std::vector<BYTE>& indexes) {
  if (const int f = description.FindFeature(kResolutionFeature); f >= 0) {
    const auto& options = description.features[static_cast<std::size_t>(f)].options;
    if (indexes[static_cast<std::size_t>(f)] < options.size())
      if (const auto& dpi = options[indexes[static_cast<std::size_t>(f)]].dpi) {
        view.SetShort(offsetof(DEVMODEW, dmPrintQuality), dpi->first);
        view.SetShort(offsetof(DEVMODEW, dmYResolution), dpi->second);
        view.SetDword(offsetof(DEVMODEW, dmFields),
                      view.Dword(offsetof(DEVMODEW, dmFields)).value_or(0) | DM_PRINTQUALITY | DM_YRESOLUTION);
      }
  }
  for (const auto& rule : kPublicRules) {
    int f = description.FindFeature(rule.feature);
    if (f < 0 || indexes[f] >= description.features[f].options.size()) continue;
    const CoreOption& chosen = description.features[f].options[indexes[f]];
    const std::string& option = chosen.name;
    if (const std::optional<SHORT> flagged = ColourFlagValue(rule, chosen)) {
      view.SetShort(rule.offset, *flagged);
      view.SetDword(offsetof(DEVMODEW, dmFields), view.Dword(offsetof(DEVMODEW, dmFields)).value_or(0) | rule.fieldBit);
      continue;
    }
    for (const auto& [name, value] : rule.values)
      if (option == name) {
        view.SetShort(rule.offset, value);
        view.SetDword(offsetof(DEVMODEW, dmFields),
                      view.Dword(offsetof(DEVMODEW, dmFields)).value_or(0) | rule.fieldBit);
      }
  }
}

// Where the core's private part lies in the driver-extra bytes of a valid DEVMODE: its size, or 0
// when this core's part is not there.
std::size_t PrivatePartSize(const CoreDescription& description, const DevmodeView& view) {
  if (!view.IsValid()) return 0;
  std::span<const BYTE> extra = view.DriverExtraBytes();
  const CorePrivateLayout& layout = LayoutOf(description.kind);
  std::size_t size = CorePrivateSize(description.kind, description.features.size());
  if (extra.size() < size) return 0;
  if (LoadLE<DWORD>(extra.data()) != layout.signature) return 0;
  if (LoadLE<WORD>(extra.data() + layout.featureCountField) != description.features.size()) return 0;
  // The plug-in area follows the core's part: an offset word that says otherwise is not this core's.
  if (LoadLE<WORD>(extra.data() + layout.pluginOffsetField) != size) return 0;
  return size;
}

// The public fields of a DEVMODE a caller may give, by their dmFields bit.
struct PublicField {
  DWORD bit;
  std::size_t offset;
  std::size_t size;
};
#define QV_FIELD(bit, member) \
  PublicField { bit, offsetof(DEVMODEW, member), sizeof(DEVMODEW::member) }
constexpr PublicField kPublicFields[] = {
    QV_FIELD(DM_ORIENTATION, dmOrientation),
    QV_FIELD(DM_PAPERSIZE, dmPaperSize),
    QV_FIELD(DM_PAPERLENGTH, dmPaperLength),
    QV_FIELD(DM_PAPERWIDTH, dmPaperWidth),
    QV_FIELD(DM_SCALE, dmScale),
    QV_FIELD(DM_COPIES, dmCopies),
    QV_FIELD(DM_DEFAULTSOURCE, dmDefaultSource),
    QV_FIELD(DM_PRINTQUALITY, dmPrintQuality),
    QV_FIELD(DM_COLOR, dmColor),
    QV_FIELD(DM_DUPLEX, dmDuplex),
    QV_FIELD(DM_YRESOLUTION, dmYResolution),
    QV_FIELD(DM_TTOPTION, dmTTOption),
    QV_FIELD(DM_COLLATE, dmCollate),
    QV_FIELD(DM_FORMNAME, dmFormName),
    QV_FIELD(DM_LOGPIXELS, dmLogPixels),
    QV_FIELD(DM_BITSPERPEL, dmBitsPerPel),
    QV_FIELD(DM_PELSWIDTH, dmPelsWidth),
    QV_FIELD(DM_PELSHEIGHT, dmPelsHeight),
    QV_FIELD(DM_NUP, dmNup),
    QV_FIELD(DM_DISPLAYFLAGS, dmDisplayFlags),
    QV_FIELD(DM_DISPLAYFREQUENCY, dmDisplayFrequency),
    QV_FIELD(DM_ICMMETHOD, dmICMMethod),
    QV_FIELD(DM_ICMINTENT, dmICMIntent),
    QV_FIELD(DM_MEDIATYPE, dmMediaType),
    QV_FIELD(DM_DITHERTYPE, dmDitherType),
    QV_FIELD(DM_PANNINGWIDTH, dmPanningWidth),
    QV_FIELD(DM_PANNINGHEIGHT, dmPanningHeight),
};
#undef QV_FIELD

}  // namespace

std::vector<BYTE> MergePublicFields(const std::vector<BYTE>& defaults, const std::vector<BYTE>& input) {
  std::vector<BYTE> out = defaults;
  DevmodeView in(input);
  const std::size_t inSize = in.PublicSize();
  const DWORD inFields = in.Dword(offsetof(DEVMODEW, dmFields)).value_or(0);
  for (const PublicField& field : kPublicFields) {
    if (!(inFields & field.bit) || field.offset + field.size > inSize) continue;
    std::copy_n(input.begin() + field.offset, field.size, out.begin() + field.offset);
  }
  const DWORD defaultFields = DevmodeView(defaults).Dword(offsetof(DEVMODEW, dmFields)).value_or(0);
  MutableDevmodeView(out).SetDword(offsetof(DEVMODEW, dmFields), defaultFields | inFields);
  return out;
}

const CorePrivateLayout& LayoutOf(CoreKind kind) { return kind == CoreKind::Unidrv ? kUnidrvLayout : kPscriptLayout; }

std::size_t CorePrivateSize(CoreKind kind, std::size_t featureCount) {
  return (LayoutOf(kind).optionIndexes + featureCount + 3) / 4 * 4;
}

std::vector<BYTE> BuildDefaultDevmode(const CoreDescription& description, std::u16string_view deviceName,
                                      WORD pluginSize) {
  const CorePrivateLayout& layout = LayoutOf(description.kind);
  std::size_t privateSize = CorePrivateSize(description.kind, description.features.size());
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + privateSize + pluginSize, 0);

  DEVMODEW dm{};
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = kCoreDriverVersion;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = static_cast<WORD>(privateSize + pluginSize);
  dm.dmFields = DM_COPIES | DM_SCALE | DM_PRINTQUALITY | DM_YRESOLUTION;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmPrintQuality = 600;
  dm.dmYResolution = 600;
  StoreDevmode(dm, bytes);

  MutableDevmodeView view(bytes);
  view.SetDeviceName(deviceName);
  BYTE* extra = bytes.data() + sizeof(DEVMODEW);
  StoreLE<DWORD>(extra, layout.signature);
  StoreLE<WORD>(extra + layout.pluginOffsetField, static_cast<WORD>(privateSize));
  StoreLE<WORD>(extra + layout.featureCountField, static_cast<WORD>(description.features.size()));
  std::vector<BYTE> indexes;
  for (const auto& feature : description.features) {
    int index = feature.FindOption(feature.defaultOption);
    indexes.push_back(static_cast<BYTE>(index < 0 ? 0 : index));
  }
  WriteOptionIndexes(description, bytes, indexes);
  return bytes;
}

std::optional<std::vector<BYTE>> ReadOptionIndexes(const CoreDescription& description, std::span<const BYTE> devmode) {
  DevmodeView view(devmode);
  if (PrivatePartSize(description, view) == 0) return std::nullopt;
  const BYTE* first = view.DriverExtraBytes().data() + LayoutOf(description.kind).optionIndexes;
  std::vector<BYTE> indexes(first, first + description.features.size());
  for (std::size_t f = 0; f < indexes.size(); ++f)
    if (indexes[f] >= description.features[f].options.size()) indexes[f] = 0;
  return indexes;
}

bool WriteOptionIndexes(const CoreDescription& description, std::span<BYTE> devmode, const std::vector<BYTE>& indexes) {
  MutableDevmodeView view(devmode);
  if (PrivatePartSize(description, view) == 0 || indexes.size() != description.features.size()) return false;
  std::copy(indexes.begin(), indexes.end(), view.DriverExtraBytes().data() + LayoutOf(description.kind).optionIndexes);
  SyncPublicFields(description, view, indexes);
  return true;
}

void TakeNamedPublicFields(const CoreDescription& description, std::span<BYTE> devmode, DWORD fields) {
  std::optional<std::vector<BYTE>> indexes = ReadOptionIndexes(description, devmode);
  if (!indexes) return;
  const DevmodeView view(devmode.data(), devmode.size());
  for (const auto& rule : kPublicRules) {
    if (!(fields & rule.fieldBit)) continue;
    const int f = description.FindFeature(rule.feature);
    const std::optional<SHORT> value = view.Short(rule.offset);
    if (f < 0 || !value) continue;
    const auto& options = description.features[static_cast<std::size_t>(f)].options;
    auto standsFor = [&](std::size_t index) {
      if (const std::optional<SHORT> flagged = ColourFlagValue(rule, options[index])) return *flagged == *value;
      return std::any_of(rule.values.begin(), rule.values.end(), [&](const auto& pair) {
        return pair.second == *value && options[index].name == pair.first;
      });
    };
    BYTE& index = (*indexes)[static_cast<std::size_t>(f)];
    if (standsFor(index)) continue;
    for (std::size_t o = 0; o < options.size() && o <= 0xFF; ++o) {
      if (!standsFor(o)) continue;
      index = static_cast<BYTE>(o);
      break;
    }
  }
  // A resolution the caller names selects the resolution option of those dots per inch, else the
  // first of its dots across; a quality (a negative dmPrintQuality) leaves the option as it is.
  if (const int f = description.FindFeature(kResolutionFeature); f >= 0 && (fields & DM_PRINTQUALITY)) {
    const std::optional<SHORT> x = view.Short(offsetof(DEVMODEW, dmPrintQuality));
    const std::optional<SHORT> y =
        (fields & DM_YRESOLUTION) ? view.Short(offsetof(DEVMODEW, dmYResolution)) : x;
    const auto& options = description.features[static_cast<std::size_t>(f)].options;
    std::optional<std::size_t> exact, across;
    for (std::size_t o = 0; x && y && *x > 0 && o < options.size() && o <= 0xFF; ++o) {
      if (!options[o].dpi || options[o].dpi->first != *x) continue;
      if (!across) across = o;
      if (options[o].dpi->second == *y && !exact) exact = o;
    }
    if (exact || across) (*indexes)[static_cast<std::size_t>(f)] = static_cast<BYTE>(exact ? *exact : *across);
  }
  WriteOptionIndexes(description, devmode, *indexes);
}

BYTE* PluginAreaOf(CoreKind kind, std::vector<BYTE>& devmode) {
  qv::DevmodeView view{std::span<const BYTE>(devmode)};
  if (!view.IsValid()) return nullptr;
  const std::size_t size = view.PublicSize(), extra = view.DriverExtra();
  const std::size_t field = LayoutOf(kind).pluginOffsetField;
  if (field + 2 > extra) return nullptr;
  const WORD offset = static_cast<WORD>(devmode[size + field] | (devmode[size + field + 1] << 8));
  return offset < extra ? devmode.data() + size + offset : nullptr;
}

}  // namespace qv::coredriver
