/*
 * Reads a print job's numbered attributes, capabilities and named features from the device,
 * reduces them to plain numbers in one settings record, and can list that record as text. The fill
 * runs small helpers in sequence over the shared record, reading attributes through a thin wrapper
 * that narrows raw values to the width wanted. Later helpers test fields that earlier ones stored,
 * such as the QNT level, the print type and the booklet state, so the order of the calls is part
 * of the logic. Fields the fill does not write, such as the document's names and values, stay as
 * the caller left them. A null device is replaced by an object that answers nothing, so the same
 * path yields the defaults.
 */
#include "render/engine/record/job_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/utf.h"
#include "platform/kernel/sysinfo.h"

namespace qv::render {

namespace {

// Attribute reads with the rules the fill relies on: a missing attribute reads as 0.
class Attributes {
 public:
  // Only a reference is kept, so the device must outlive this reader.
  explicit Attributes(IRenderDevice& device) : device_(device) {}
  // Compared with numbers: a 16-bit enumeration.
  uint16_t Enum(uint16_t id) { return static_cast<uint16_t>(device_.GetDeviceAttributeByType(id, kAttrEnum)); }
  int16_t Short(uint16_t id) { return static_cast<int16_t>(device_.GetDeviceAttributeByType(id, kAttrShort)); }
  uint8_t Byte(uint16_t id) { return static_cast<uint8_t>(device_.GetDeviceAttributeByType(id, kAttrByte)); }
  // Keeps all 32 bits, which Set depends on: a value of 0x00010000 counts as set here, while Enum
  // would cut it to 0.
  uint32_t Flags(uint16_t id) { return device_.GetDeviceAttributeByType(id, kAttrFlags); }
  // Tested as set: 32-bit flags.
  bool Set(uint16_t id) { return Flags(id) != 0; }
  // Tells only whether there is text; the text itself is dropped.
  bool Text(uint16_t id) { return !device_.GetDeviceAttributeText(id).empty(); }
  // Read as it applies to the job: compared with numbers as an enumeration, tested as set as flags.
  // A value that cannot be read or decided (-1) counts as not set.
  int32_t EffectiveEnum(uint16_t id) { return device_.GetEffectiveDeviceAttribute(id, kAttrEnum, 2); }
  bool EffectiveSet(uint16_t id) {
    const int32_t v = device_.GetEffectiveDeviceAttribute(id, kAttrFlags, 4);
    return v != 0 && v != -1;
  }
  bool Cap(uint32_t capability) { return device_.IsCapSupported(capability); }

 private:
  IRenderDevice& device_;
};

// The keyword must match exactly, case included. A missing or unknown keyword gives a normal
// print.
int32_t PrintTypeOf(IRenderDevice& device) {
  std::optional<std::string> text = device.GetJobPrintType();
  if (!text) return kPrintTypeNormal;
  static constexpr struct {
    const char* keyword;
    int32_t type;
  } kTypes[] = {{"NormalPrint", kPrintTypeNormal},
                {"SecurePrint", kPrintTypeSecure},
                {"SamplePrint", kPrintTypeSample},
                {"SaveToMailBox", kPrintTypeSaveToMailBox},
                {"DelayedPrint", kPrintTypeDelayed}};
  for (const auto& row : kTypes)
    if (*text == row.keyword) return row.type;
  return kPrintTypeNormal;
}

// Settles the colour mode first, because two-colour printing is accepted only while the mode is 0.
// An unreadable mode (-1) matches no case and also ends as 0.
void FillColour(JobSettings& s, Attributes& a) {
  s.driverColourDetect = a.Set(1289) ? 1 : 0;
  switch (a.EffectiveEnum(270)) {
    case 1: s.colourMode = 1; break;
    case 2: s.colourMode = 2; break;
    // Value 3 leaves the decision to each page only when the driver detects colour itself;
    // otherwise the job is sent as colour.
    case 3: s.colourMode = s.driverColourDetect ? 0 : 2; break;
    default: s.colourMode = 0; break;
  }
  s.twoColour = a.Set(4129) && a.Byte(5153) == 1 && s.colourMode == 0 ? 1 : 0;
  if (s.twoColour) {
    const uint16_t value = a.Enum(5126);
    // The low byte is the value and the next four bits are the kind: 0x0112 gives kind 1 and value
    // 0x12. The top four bits are ignored, and a kind above 2 turns two-colour off without storing
    // either part.
    const uint32_t kind = (value >> 8) & 0xF;
    if (kind > 2) {
      s.twoColour = 0;
    } else {
      s.twoColourValue = value & 0xFF;
      s.twoColourKind = kind;
    }
  }
}

// Both 2 and 3 mean duplex here. Any other number, including the 0 of a missing attribute, fails
// and leaves the stored sides untouched.
int32_t FillSides(JobSettings& s, Attributes& a) {
  switch (a.Enum(16)) {
    case 1: s.sides = 1; return 0;
    case 2:
    case 3: s.sides = 2; return 0;
    default: return -1;
  }
}

// Only the listed layouts pass; 6, or the 0 of a missing attribute, becomes one page per sheet.
void FillPagesPerSheet(JobSettings& s, Attributes& a) {
  const uint16_t n = a.Enum(295);
  s.pagesPerSheet = n == 2 || n == 4 || n == 8 || n == 9 || n == 16 || n == 32 ? n : 1;
}

// The grid comes from a table because the code's bytes do not give it uniformly: 258 (0x0102) is 2
// columns by 1 row, yet 259 (0x0103) is 1 column by 3 rows. With an unknown code the old columns
// and rows stay in the record, so they mean something only while poster is 1.
void FillPoster(JobSettings& s, Attributes& a) {
  static constexpr struct {
    uint16_t code;
    int16_t columns, rows;
  } kGrids[] = {{258, 2, 1}, {259, 1, 3}, {260, 1, 4}, {514, 2, 2}, {771, 3, 3}, {1028, 4, 4}};
  // A grid the table does not know turns the poster off.
  const uint16_t code = a.Enum(296);
  s.poster = 0;
  for (const auto& grid : kGrids)
    if (grid.code == code) {
      s.poster = 1;
      s.posterColumns = grid.columns;
      s.posterRows = grid.rows;
    }
  s.posterMarks = s.poster && a.Set(1285) ? 1 : 0;
}

// Needs the print type already stored. When the box rule turns the booklet off, the function
// returns before the binding fields, which then keep their earlier contents.
void FillBooklet(JobSettings& s, Attributes& a) {
  s.booklet = 1;
  // A box print keeps the pages in the box: no booklet there.
  if (s.printType == kPrintTypeSaveToMailBox && a.Cap(kCapConstBoxPrint)) s.booklet = 0;
  if (!s.booklet) return;
  const uint8_t binding = a.Byte(446);
  s.bookletBinding = binding <= 2 ? binding : 0;
  // Each binding has its own attribute for the sheets per set; binding 0 reads neither and leaves
  // the field alone.
  if (s.bookletBinding == 1) s.bookletSheetsPerSet = static_cast<int16_t>(a.Enum(4364));
  if (s.bookletBinding == 2) s.bookletSheetsPerSet = static_cast<int16_t>(a.Enum(323));
  // The attribute that asks for the count depends on the finishing capability: byte 465 must be 2
  // with it, attribute 1328 must be 1 without it. The result later helps decide whether the
  // prologue is deferred.
  if (a.Cap(kCapQjclBookletCount) && s.bookletBinding == 1) {
    const bool count = a.Cap(kCapComboBookletFinishing) ? a.Byte(465) == 2 : a.Flags(1328) == 1;
    s.bookletCountInHeader = count ? 1 : 0;
  }
}

// Both texts must be present, otherwise nothing is written. One attribute then chooses front or
// back, and the side not chosen is not cleared.
void FillSheetDrawTexts(JobSettings& s, Attributes& a) {
  if (!a.Text(297) || !a.Text(299)) return;
  if (a.Set(1288)) s.sheetDrawFront = 1;
  else s.sheetDrawBack = 1;
  s.sheetDrawFlag = static_cast<int32_t>(a.Flags(1286));
  s.sheetDrawValue = static_cast<int32_t>(a.Flags(1287));
}

// Reads the layout, booklet, poster, form and slip sheet fields, so it must run after all of them
// are filled. It first takes the device's wishes, then withdraws those the layout rules out.
void FillPaperAndSource(JobSettings& s, Attributes& a) {
  s.trayPaperSize = a.Enum(262) == 267 ? 1 : 0;
  s.sourcePerSheet = 1;
  s.perPageDuplex = a.Set(1350) && a.Set(4103) && IsQntVersionAtLeast(s, 0x01020008) ? 1 : 0;
  // Several pages on a sheet, or a booklet, switch off all three choices; the line after it
  // withdraws only the per-page duplex.
  if (s.pagesPerSheet > 1 || s.booklet) s.trayPaperSize = s.sourcePerSheet = s.perPageDuplex = 0;
  if (s.printType == kPrintTypeSaveToMailBox || s.poster || s.formRegistration || s.slipSheet) s.perPageDuplex = 0;
}

void FillCovers(JobSettings& s, Attributes& a) {
  const bool interposer = a.Cap(kCapInterposerByPdl);
  if (interposer && a.Enum(404) == 1) {
    s.coverTray = a.Enum(407);
    // With the interposer the cover is printed only if attribute 1340 is set and the tray is not
    // 264; in the other cases it is blank.
    s.coverMode = a.Set(1340) && s.coverTray != 264 ? 1 : 2;
  } else {
    switch (a.Enum(332)) {
      case 1: s.coverMode = 1; break;
      // A blank cover without the interposer needs level 0x01020000; below that the job gets no
      // cover rather than a printed one.
      case 2: s.coverMode = IsQntVersionAtLeast(s, 0x01020000) ? 2 : 0; break;
      default: s.coverMode = 0; break;
    }
    s.coverTray = a.Enum(333);
  }
  s.backCover = interposer && a.Enum(405) == 1 ? 1 : 0;
  s.sheetInserts = interposer && a.Enum(406) == 1 ? 1 : 0;
  s.backCoverTray = a.Enum(408);
  s.insertTray = static_cast<int16_t>(a.Enum(409));
  // The entries sit in consecutive attributes, 1834 for the first up to 1853 for the twentieth.
  for (int i = 0; i < kInsertEntries; ++i) s.insertAfterSheet[i] = a.Enum(static_cast<uint16_t>(1834 + i));
  // Comes last so that it overrides both branches above. Only the modes are cleared; the tray
  // numbers stay in the record.
  if (s.printType == kPrintTypeSaveToMailBox && a.Cap(kCapConstBoxPrint))
    s.coverMode = s.backCover = s.sheetInserts = 0;
}

// Pairs each switch with its tray attribute: 1296 with 351, up to 1301 with 356. A slot whose
// switch is off holds 0xFFFF, and one switch that is on raises the common flag.
void FillSheetDrawTrays(JobSettings& s, Attributes& a) {
  s.sheetDrawTrayFlag = 0;
  for (int i = 0; i < 6; ++i) {
    s.sheetDrawTrays[i] = 0xFFFF;
    if (a.Set(static_cast<uint16_t>(1296 + i))) {
      s.sheetDrawTrayFlag = 1;
      s.sheetDrawTrays[i] = a.Enum(static_cast<uint16_t>(351 + i));
    }
  }
  // Tests the raw attributes, not the stored fields: a missing 295 reads as 0 and fails here,
  // although pagesPerSheet falls back to 1 for it.
  s.sheetDrawBooklet =
      s.sheetDrawTrayFlag && a.Enum(321) == 2 && a.Enum(295) == 1 && a.Cap(kCapSwitchBookletHeaderFooter) ? 1 : 0;
}

// A job without a device record: every attribute missing, so the fill picks the defaults.
class NoDevice : public IRenderDevice {
 public:
  int32_t GetEffectiveDeviceAttribute(uint16_t, uint16_t, uint16_t) override { return 0; }
  uint32_t GetDeviceAttributeByType(uint16_t, uint16_t) override { return 0; }
  std::u16string GetDeviceAttributeText(uint16_t) override { return {}; }
  bool IsCapSupported(uint32_t) override { return false; }
  std::optional<std::string> GetJobPrintType() override { return std::nullopt; }
  std::optional<std::string> GetFeatureValue(std::string_view) override { return std::nullopt; }
  std::optional<std::pair<int32_t, int32_t>> GetFeatureLimits(std::string_view) override { return std::nullopt; }
  std::optional<bool> CanSelectPaperTypeWithDuplex() override { return std::nullopt; }
};

// Maps a feature's option name to its number by exact comparison. `otherwise` covers both a
// feature without a value and an option not in the list.
int32_t MatchOf(IRenderDevice& device, std::string_view feature,
                std::initializer_list<std::pair<std::string_view, int32_t>> options, int32_t otherwise) {
  const std::optional<std::string> value = device.GetFeatureValue(feature);
  if (value)
    for (const auto& [option, number] : options)
      if (*value == option) return number;
  return otherwise;
}

template <class T>
std::string List(const T* values, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(values[i]);
  return text;
}

// Stops at the first zero unit or at `units`, so an array filled to its end is not read past it.
std::string Quoted(const char16_t* text, int units) {
  int n = 0;
  while (n < units && text[n]) ++n;
  return "\"" + Utf16ToUtf8(std::u16string_view(text, n)) + "\"";
}

}  // namespace

// An in-range level passes unchanged; 0, which a missing attribute gives, is raised to the oldest.
uint32_t ClampQntVersion(uint32_t version) {
  if (version > kQntVersionNewest) return kQntVersionNewest;
  if (version < kQntVersionOldest) return kQntVersionOldest;
  return version;
}

uint32_t GetEffectiveQntVersion(IRenderDevice* device) {
  if (!device) return kQntVersionOldest;
  const int32_t value = device->GetEffectiveDeviceAttribute(8205, kAttrNumber, 4);
  // -1 is "cannot be read", not a level past the newest.
  if (value == -1) return kQntVersionOldest;
  return ClampQntVersion(static_cast<uint32_t>(value));
}

bool IsQntVersionAtLeast(const JobSettings& settings, uint32_t version) { return settings.qntVersion >= version; }

// Zeroes the bytes directly, so the record must stay plain data without constructors. It also
// wipes the names, host handle and document values, which the fill does not restore, and frees
// nothing the handle may refer to.
void ClearJobSettings(JobSettings& settings) { std::memset(&settings, 0, sizeof settings); }

// The level must be stored before any version test below, and it is read from the original
// pointer, before a null device is replaced.
int32_t FillJobSettings(JobSettings& s, IRenderDevice* device) {
  s.qntVersion = GetEffectiveQntVersion(device);
  OSVERSIONINFOW os{};
  // GetVersionExW requires the structure's size to be set before the call.
  os.dwOSVersionInfoSize = sizeof os;
  if (GetVersionExW(&os)) {
    s.osMajorVersion = static_cast<int16_t>(os.dwMajorVersion);
    s.osMinorVersion = static_cast<int16_t>(os.dwMinorVersion);
  } else {
    s.osMajorVersion = s.osMinorVersion = 0;
  }
  NoDevice none;
  const bool missing = !device;
  if (missing) device = &none;
  Attributes a(*device);
  int32_t result = missing ? -1 : 0;

  s.copies = a.Short(12);
  s.collate = a.Short(18) == 1 ? 1 : 0;
  s.tonerSave = a.Set(1320) ? 1 : 0;
  s.pjlTrailer = a.Cap(kCapPjlTrailer) ? 1 : 0;
  s.printType = PrintTypeOf(*device);
  FillColour(s, a);
  // Combining with OR keeps a -1 from a missing device even when this step succeeds.
  result |= FillSides(s, a);
  FillPagesPerSheet(s, a);
  s.skipBlankPages = a.Set(1334) ? 1 : 0;
  // Poster and booklet exclude each other. Only the chosen branch writes its fields; the other's
  // keep what the record already held, which is 0 after ClearJobSettings.
  switch (a.Enum(321)) {
    case 1: FillPoster(s, a); break;
    case 2: FillBooklet(s, a); break;
    default: break;
  }
  FillSheetDrawTexts(s, a);
  s.formRegistration = a.Enum(336) == 1 ? 1 : 0;
  // An overlay counts only when its text attribute is filled in as well.
  s.formOverlay = a.Enum(339) == 1 && a.Text(340) ? 1 : 0;
  s.slipSheet = a.Set(1313) ? (a.Byte(441) != 0 ? 2 : 1) : 0;
  FillPaperAndSource(s, a);
  // Three states are kept apart: at level 0x01010501 both flags become -1, while from 0x01010701
  // on they are 0 or 1.
  const bool flagsSent = IsQntVersionAtLeast(s, 0x01010701);
  s.pageFlagA = flagsSent ? (a.Set(1293) ? 1 : 0) : -1;
  s.pageFlagB = flagsSent ? (a.Set(1294) ? 1 : 0) : -1;
  FillCovers(s, a);
  FillSheetDrawTrays(s, a);
  s.edgeToEdge = a.Enum(383) == 1 ? 1 : 0;
  s.customMargins = a.Enum(387) == 1 ? 1 : 0;
  s.pageImagesEnabled = 1;
  s.bindingValueA = static_cast<int16_t>(a.Enum(326));
  s.bindingValueB = static_cast<int16_t>(a.Enum(344));
  // The driver repeats the pages itself only for a collated job whose copy count is not 1 and with
  // attribute 8206 clear: 3 collated copies give 1 here, which in turn defers the pages.
  s.driverCopies = s.copies != 1 && a.Short(18) == 1 && !a.Set(8206) ? 1 : 0;
  s.reverseOrder = a.Set(1312) ? 1 : 0;
  // Depends on documentValueA, which the fill only reads, so the caller must have set it
  // beforehand.
  s.spoolToFile = a.Short(1339) != 0 && s.documentValueA != 0 ? 1 : 0;
  s.externalFilter = a.EffectiveSet(1343) ? 1 : 0;
  // Overrides the 1 stored above: an external filter and page images are not used together.
  if (s.externalFilter) s.pageImagesEnabled = 0;
  // Must follow the four fields it sums up; one of them being set is enough.
  s.deferredPages = s.driverCopies || s.reverseOrder || s.externalFilter || s.spoolToFile ? 1 : 0;
  s.emphasisMode = MatchOf(*device, "UniversalEmphasisPrint",
                           {{"ShadeRedTextLight", 1}, {"ShadeRedTextDark", 2}, {"UnderlineRedText", 3}}, 0);
  s.prologueDeferred = s.bookletCountInHeader || s.spoolToFile || s.formRegistration ? 1 : 0;
  s.attribute29253Flag = a.Set(29253) ? 1 : 0;
  // The numbers do not follow the option names: Type2 is 3 and Type3 is 2. The current value is
  // the fallback, so an unknown or missing option leaves it as it was.
  s.transparentMethod =
      static_cast<int16_t>(MatchOf(*device, "TransparentProcessMethod",
                                   {{"Type1", 1}, {"Type2", 3}, {"Type3", 2}, {"Type4", 0}}, s.transparentMethod));
  return result;
}

}  // namespace qv::render

namespace qv::render {

// A new field in the record needs its own row here, placed to match the stored order. The host
// handle appears only as set or none, so no pointer value enters the text.
std::vector<std::string> JobSettingsLines(const JobSettings& s) {
  char version[16];
  // The text takes ten characters and a terminator, which fits the buffer.
  std::snprintf(version, sizeof version, "0x%08X", s.qntVersion);
  const std::pair<const char*, std::string> fields[] = {
      {"qntVersion", version},
      {"osMajorVersion", std::to_string(s.osMajorVersion)},
      {"osMinorVersion", std::to_string(s.osMinorVersion)},
      {"colourMode", std::to_string(s.colourMode)},
      {"driverColourDetect", std::to_string(s.driverColourDetect)},
      {"twoColour", std::to_string(s.twoColour)},
      {"twoColourValue", std::to_string(s.twoColourValue)},
      {"twoColourKind", std::to_string(s.twoColourKind)},
      {"sides", std::to_string(s.sides)},
      {"pagesPerSheet", std::to_string(s.pagesPerSheet)},
      {"prologueDeferred", std::to_string(s.prologueDeferred)},
      {"skipBlankPages", std::to_string(s.skipBlankPages)},
      {"poster", std::to_string(s.poster)},
      {"posterColumns", std::to_string(s.posterColumns)},
      {"posterRows", std::to_string(s.posterRows)},
      {"posterMarks", std::to_string(s.posterMarks)},
      {"booklet", std::to_string(s.booklet)},
      {"bookletBinding", std::to_string(s.bookletBinding)},
      {"bookletSheetsPerSet", std::to_string(s.bookletSheetsPerSet)},
      {"bookletReverse", std::to_string(s.bookletReverse)},
      {"separateCover", std::to_string(s.separateCover)},
      {"bookletCountInHeader", std::to_string(s.bookletCountInHeader)},
      {"sheetDrawFront", std::to_string(s.sheetDrawFront)},
      {"sheetDrawBack", std::to_string(s.sheetDrawBack)},
      {"sheetDrawFlag", std::to_string(s.sheetDrawFlag)},
      {"sheetDrawValue", std::to_string(s.sheetDrawValue)},
      {"trayPaperSize", std::to_string(s.trayPaperSize)},
      {"sourcePerSheet", std::to_string(s.sourcePerSheet)},
      {"perPageDuplex", std::to_string(s.perPageDuplex)},
      {"pageFlagA", std::to_string(s.pageFlagA)},
      {"pageFlagB", std::to_string(s.pageFlagB)},
      {"formRegistration", std::to_string(s.formRegistration)},
      {"formOverlay", std::to_string(s.formOverlay)},
      {"coverMode", std::to_string(s.coverMode)},
      {"sheetDrawTrayFlag", std::to_string(s.sheetDrawTrayFlag)},
      {"sheetDrawBooklet", std::to_string(s.sheetDrawBooklet)},
      {"sheetDrawTrays", List(s.sheetDrawTrays, 6)},
      {"pageImagesEnabled", std::to_string(s.pageImagesEnabled)},
      {"bindingValueA", std::to_string(s.bindingValueA)},
      {"bindingValueB", std::to_string(s.bindingValueB)},
      {"edgeToEdge", std::to_string(s.edgeToEdge)},
      {"customMargins", std::to_string(s.customMargins)},
      {"copies", std::to_string(s.copies)},
      {"deferredPages", std::to_string(s.deferredPages)},
      {"driverCopies", std::to_string(s.driverCopies)},
      {"reverseOrder", std::to_string(s.reverseOrder)},
      {"spoolToFile", std::to_string(s.spoolToFile)},
      {"coverTray", std::to_string(s.coverTray)},
      {"formCopySuppressed", std::to_string(s.formCopySuppressed)},
      {"pjlTrailer", std::to_string(s.pjlTrailer)},
      {"collate", std::to_string(s.collate)},
      {"tonerSave", std::to_string(s.tonerSave)},
      {"printType", std::to_string(s.printType)},
      {"slipSheet", std::to_string(s.slipSheet)},
      {"documentName", Quoted(s.documentName, kJobTextUnits)},
      {"outputFileName", Quoted(s.outputFileName, kJobTextUnits)},
      {"hostHandle", s.hostHandle ? "set" : "none"},
      {"documentValueA", std::to_string(s.documentValueA)},
      {"documentValueB", std::to_string(s.documentValueB)},
      {"backCover", std::to_string(s.backCover)},
      {"sheetInserts", std::to_string(s.sheetInserts)},
      {"backCoverTray", std::to_string(s.backCoverTray)},
      {"insertTray", std::to_string(s.insertTray)},
      {"insertAfterSheet", List(s.insertAfterSheet, kInsertEntries)},
      {"externalFilter", std::to_string(s.externalFilter)},
      {"emphasisMode", std::to_string(s.emphasisMode)},
      {"attribute29253Flag", std::to_string(s.attribute29253Flag)},
      {"transparentMethod", std::to_string(s.transparentMethod)},
  };
  std::vector<std::string> lines;
  for (const auto& [name, value] : fields) lines.push_back(std::string(name) + " " + value);
  return lines;
}

}  // namespace qv::render
