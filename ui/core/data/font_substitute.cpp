/*
 * Maps installed TrueType fonts to the printer's own fonts, with one variant that holds the table
 * itself and one that passes reads and changes to the core driver. Enumeration callbacks get their
 * target through the LPARAM and fill the font lists, which are then sorted; this has to happen
 * before the TrueType list is read or defaults are worked out. In the Unidrv variant edits stay in
 * memory until Save turns display names into file names and writes the bytes, and Load takes the
 * same path backwards. The PScript5 variant keeps no map, just the font lists.
 */
#include "ui/core/data/font_substitute.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "framework/description/support/driver_info.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/text_convert.h"
#include "platform/coredriver/core_helper.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_enum.h"
#include "platform/spooler/printers.h"
#include "platform/user/window.h"
#include "ui/core/data/data_mgr.h"
#include "platform/base/byte_order.h"

namespace Qvpf {
namespace {

constexpr const char16_t* kTableValue = u"FontSubTable";
constexpr const char16_t* kTableSizeValue = u"FontSubTableSize";
constexpr const char* kNoSubstitutionFeature = "DontSubstiture";

// The two zero bytes end the text, so an empty text is stored as those two bytes alone. That form
// serves both as an empty file name and as the end mark of the table.
void AppendUnits(std::vector<BYTE>& out, std::u16string_view text) {
  qv::AppendUtf16LE(out, text);
  out.push_back(0);
  out.push_back(0);
}

// Reads UTF-16LE units from `at` up to a 16-bit 0 inside `bytes`; false when none comes first.
bool ReadTerminated(std::span<const BYTE> bytes, std::size_t& at, std::u16string& text) {
  if (at >= bytes.size()) {
    text.clear();
    return false;
  }
  // With the bytes 41 00 00 00 the text is "A" and `at` moves by 1 * 2 + 2 = 4, to the start of
  // the next text.
  bool terminated = false;
  text = qv::LoadUtf16LE(bytes.data() + at, bytes.size() - at, &terminated);
  // Past the text and its terminator; without one, past every whole unit.
  at += terminated ? text.size() * 2 + 2 : (bytes.size() - at) / 2 * 2;
  return terminated;
}

// A device font's attribute as text: wide for "DisplayName", UTF-8 for the others, each read no
// further than the size the model gives.
bool DeviceFontText(IDataMgr_UI* dataMgr, const std::string& font, const char* attribute, std::u16string& text) {
  DWORD type = 0;
  BYTE* data = nullptr;
  DWORD size = 0;
  // Success with a null data pointer counts as a missing attribute, so the reads below have a
  // buffer to work on.
  if (!dataMgr || dataMgr->GetDeviceFontValue(font.c_str(), attribute, &type, &data, &size) != S_OK || !data)
    return false;
  if (type == kADT_UNICODE) {
    std::u16string wide;
    // Testing at + 1 keeps both bytes of a unit inside the data: with a size of 5 the units at 0
    // and 2 are read and the odd fifth byte is not.
    for (DWORD at = 0; at + 1 < size; at += 2) {
      char16_t unit = 0;
      // The data is a plain byte pointer that may not be aligned for char16_t, hence the copy.
      std::memcpy(&unit, data + at, sizeof unit);
      if (unit == 0) break;
      wide.push_back(unit);
    }
    text = std::move(wide);
    return true;
  }
  const auto* narrow = reinterpret_cast<const char*>(data);
  // When no zero byte comes within the size, find returns the end and the whole data becomes the
  // text.
  text = qv::Utf8ToUtf16(std::string_view(narrow, static_cast<std::size_t>(std::find(narrow, narrow + size, '\0') - narrow)));
  return true;
}

// A name that fills its array may have no terminator, so the scan stops at the capacity as well.
std::u16string FixedText(const WCHAR* text, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && text[n]) ++n;
  return std::u16string(text, n);
}

// Sorting has to come first, as unique removes just neighbouring equals.
void SortUnique(std::vector<std::u16string>& names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

// Carries the family names out of the first enumeration, so that they can be worked through after
// it has returned.
struct Families {
  std::vector<std::u16string> trueType;
};

// Returning 1 keeps the enumeration going, where 0 would end it at this font; the other two
// callbacks do the same.
int CollectTrueTypeFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (type & TRUETYPE_FONTTYPE)
    reinterpret_cast<Families*>(param)->trueType.push_back(FixedText(font->lfFaceName, LF_FACESIZE));
  return 1;
}

int AddTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (type & TRUETYPE_FONTTYPE) {
    // GDI passes an ENUMLOGFONTW here, whose first member is the LOGFONTW of the signature, so the
    // cast reaches the full name.
    const auto* face = reinterpret_cast<const ENUMLOGFONTW*>(font);
    reinterpret_cast<CFontSubstitute*>(param)->AddTrueTypeFont(FixedText(face->elfFullName, LF_FULLFACESIZE));
  }
  return 1;
}

int AddPrinterDeviceFont(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM param) {
  const auto* ntm = reinterpret_cast<const NEWTEXTMETRICW*>(metrics);
  if (!(type & TRUETYPE_FONTTYPE) && !(ntm->ntmFlags & NTM_PS_OPENTYPE) && (type & DEVICE_FONTTYPE)) {
    const auto* face = reinterpret_cast<const ENUMLOGFONTW*>(font);
    // Goes through the virtual AddDeviceFont: CFontSubstitutePS stores the name, while the base
    // version drops it.
    reinterpret_cast<CFontSubstitute*>(param)->AddDeviceFont(FixedText(face->elfFullName, LF_FULLFACESIZE));
  }
  return 1;
}

}  // namespace

// One record ("Arial", "F1") gives 12 + 6 bytes and the end mark 2, so 20 in all. A TrueType name
// must not be empty, as it would read back as the end mark.
std::vector<BYTE> EncodeFontSubTable(const FontSubRecords& records) {
  std::vector<BYTE> bytes;
  for (const auto& [trueType, file] : records) {
    AppendUnits(bytes, trueType);
    AppendUnits(bytes, file);
  }
  AppendUnits(bytes, u"");
  return bytes;
}

FontSubRecords DecodeFontSubTable(std::span<const BYTE> bytes) {
  FontSubRecords records;
  std::size_t at = 0;
  std::u16string trueType;
  std::u16string file;
  while (at < bytes.size()) {
    // An empty TrueType name is the end mark. An empty file name is valid data, so the next read
    // checks its terminator alone.
    if (!ReadTerminated(bytes, at, trueType) || trueType.empty()) break;
    if (!ReadTerminated(bytes, at, file)) break;  // a partial last record is dropped
    records.emplace_back(trueType, file);
  }
  return records;
}

// --- the base ---

CFontSubstitute::CFontSubstitute(IDataMgr_UI* dataMgr, HANDLE printer)
    : dataMgr_(dataMgr), printer_(printer), screen_(GetDC(GetDesktopWindow())) {}

// A context from GetDC is given back with ReleaseDC for the same window. The printer handle is not
// closed here.
CFontSubstitute::~CFontSubstitute() {
  if (screen_) ReleaseDC(GetDesktopWindow(), screen_);
}

HRESULT CFontSubstitute::GetDeviceFontChoices(std::list<std::u16string>&) { return S_OK; }

HRESULT CFontSubstitute::GetTrueTypeFonts(std::list<std::u16string>& fonts) {
  if (trueTypeFonts_.empty()) return E_FAIL;
  fonts.insert(fonts.begin(), trueTypeFonts_.begin(), trueTypeFonts_.end());
  return S_OK;
}

HRESULT CFontSubstitute::GetSubstitution(const std::u16string&, std::u16string&) { return S_OK; }
HRESULT CFontSubstitute::SetSubstitution(const std::u16string&, const std::u16string&) { return S_OK; }
bool CFontSubstitute::Save() { return true; }
// CFontSubstitutePS inherits this and the empty ResetDefaults, GetTable and SetTable below, as its
// table lies with the core driver; GetTable then leaves the caller's map as it was.
void CFontSubstitute::Load() {}
void CFontSubstitute::ResetDefaults() {}
void CFontSubstitute::GetTable(FontSubTable&) {}
void CFontSubstitute::SetTable(FontSubTable) {}
void CFontSubstitute::AddTrueTypeFont(const std::u16string& name) { trueTypeFonts_.push_back(name); }
// A variant must call this after its own enumeration, since names added later would be neither
// sorted nor checked for duplicates.
void CFontSubstitute::EnumerateFonts() { SortUnique(trueTypeFonts_); }
void CFontSubstitute::AddDeviceFont(const std::u16string&) {}

// Without a data manager the text stays untouched. Callers therefore pass a fresh string, which
// then stands for an empty no-substitution text.
bool CFontSubstitute::NoSubstitutionText(std::u16string& text) {
  return dataMgr_ && dataMgr_->GetFeatureDisplayName(std::string(kNoSubstitutionFeature), text);
}

// --- Unidrv: the plug-in's own table ---

void CFontSubstituteUni::EnumerateFonts() {
  // Two passes are needed: the first yields family names, the second asks for the faces of each
  // family to get the full names that key the table.
  Families families;
  EnumFontFamiliesW(screen_, nullptr, CollectTrueTypeFamily, reinterpret_cast<LPARAM>(&families));
  for (const auto& family : families.trueType)
    EnumFontFamiliesW(screen_, family.c_str(), AddTrueTypeFace, reinterpret_cast<LPARAM>(this));
  CFontSubstitute::EnumerateFonts();
}

HRESULT CFontSubstituteUni::GetDeviceFontChoices(std::list<std::u16string>& choices) {
  choices.clear();
  std::u16string none;
  NoSubstitutionText(none);
  choices.push_back(none);
  std::vector<std::string> fonts;
  // On this failure or the one in the loop, the list keeps what was added so far, at least the
  // no-substitution text.
  if (!dataMgr_ || dataMgr_->GetDeviceFontNames(fonts) != S_OK) return E_FAIL;
  for (const auto& font : fonts) {
    std::u16string display;
    if (!DeviceFontText(dataMgr_, font, "DisplayName", display)) return E_FAIL;
    choices.push_back(std::move(display));
  }
  return S_OK;
}

HRESULT CFontSubstituteUni::GetSubstitution(const std::u16string& trueTypeFont, std::u16string& deviceFont) {
  // A mapped font answers S_OK even if its device font name is empty, as Load leaves it when no
  // device font has the stored file name.
  if (auto it = table_.find(trueTypeFont); it != table_.end()) {
    deviceFont = it->second;
    return S_OK;
  }
  // Not substituted: the no-substitution text, or an empty text when the description has none
  // (never what the output held before, which a caller would take for this font's substitute).
  std::u16string none;
  NoSubstitutionText(none);
  deviceFont = none;
  return S_FALSE;
}

HRESULT CFontSubstituteUni::SetSubstitution(const std::u16string& trueTypeFont, const std::u16string& deviceFont) {
  std::u16string none;
  NoSubstitutionText(none);
  // Choosing the no-substitution text removes the entry instead of storing the text as a font
  // name. If the description has no such text, an empty name does the same.
  if (deviceFont == none) table_.erase(trueTypeFont);
  else table_[trueTypeFont] = deviceFont;
  return S_OK;
}

std::vector<std::pair<std::u16string, std::u16string>> CFontSubstituteUni::DeviceFontFiles() {
  std::vector<std::pair<std::u16string, std::u16string>> files;
  std::vector<std::string> fonts;
  if (!dataMgr_ || dataMgr_->GetDeviceFontNames(fonts) != S_OK) return files;
  for (const auto& font : fonts) {
    std::u16string display;
    // A missing display name ends the list, while a missing "*XFMName:" merely leaves out that one
    // font.
    if (!DeviceFontText(dataMgr_, font, "DisplayName", display)) break;
    std::u16string file;
    if (DeviceFontText(dataMgr_, font, "*XFMName:", file)) files.emplace_back(std::move(display), std::move(file));
  }
  return files;
}

bool CFontSubstituteUni::Save() {
  // The table holds display names but the stored form needs file names. If two fonts share a
  // display name, the file of the later one is used.
  std::map<std::u16string, std::u16string> fileOf;
  for (auto& [display, file] : DeviceFontFiles()) fileOf[display] = file;
  FontSubRecords records;
  for (const auto& [trueType, display] : table_) {
    auto it = fileOf.find(display);
    // An entry whose device font has no known file is still written, with an empty file name, so
    // the number of records equals the table's size.
    records.emplace_back(trueType, it == fileOf.end() ? u"" : it->second);
  }
  const std::vector<BYTE> bytes = EncodeFontSubTable(records);
  // On a failure the renderer finds the earlier table or none.
  return SetPrinterDataBytes(printer_, u"", kTableValue, bytes) &&
         SetPrinterDataDword(printer_, u"", kTableSizeValue, static_cast<DWORD>(bytes.size()));
}

void CFontSubstituteUni::Load() {
  std::vector<BYTE> bytes;
  // A missing or empty value leaves the table in memory unchanged.
  if (!GetPrinterDataBytes(printer_, u"", kTableValue, &bytes) || bytes.empty()) return;
  // The stored byte count bounds the records too, when it is smaller than the value.
  DWORD stored = 0;
  // A missing or larger count has no effect. For a 20-byte value with the count 18, just the end
  // mark is cut and the records still decode.
  if (GetPrinterDataDword(printer_, u"", kTableSizeValue, &stored) && stored < bytes.size()) bytes.resize(stored);
  std::map<std::u16string, std::u16string> displayOf;
  // The reverse of the map in Save: if two device fonts share a file name, the display name of the
  // later one is found.
  for (auto& [display, file] : DeviceFontFiles()) displayOf[file] = display;
  for (const auto& [trueType, file] : DecodeFontSubTable(bytes)) {
    auto it = displayOf.find(file);
    table_.emplace(trueType, it == displayOf.end() ? u"" : it->second);  // existing entries win
  }
}

void CFontSubstituteUni::ResetDefaults() {
  std::list<std::u16string> listed;
  // The result can be ignored: with no enumerated fonts the set is empty, no name below matches
  // and the table ends up empty.
  GetTrueTypeFonts(listed);
  const std::set<std::u16string> installed(listed.begin(), listed.end());
  std::vector<std::string> fonts;
  // Without a data manager the font list stays empty, so the loop that uses the pointer is never
  // entered.
  if (dataMgr_) dataMgr_->GetDeviceFontNames(fonts);
  table_.clear();
  for (const auto& font : fonts) {
    std::vector<std::u16string> substitutes;
    dataMgr_->GetSubstituteFontNames(font, substitutes);
    std::u16string display;
    if (!DeviceFontText(dataMgr_, font, "DisplayName", display)) continue;
    // If two device fonts name the same installed TrueType font, the later one overwrites the
    // earlier.
    for (const auto& name : substitutes)
      if (installed.count(name)) table_[name] = display;
  }
  // An empty result is not saved, so the printer data keeps what it held.
  if (!table_.empty()) Save();
}

void CFontSubstituteUni::GetTable(FontSubTable& table) { table = table_; }
void CFontSubstituteUni::SetTable(FontSubTable table) { table_ = std::move(table); }

// --- PScript5: the core driver's table ---

CFontSubstitutePS::CFontSubstitutePS(IDataMgr_UI* dataMgr, HANDLE printer) : CFontSubstitute(dataMgr, printer) {
  CPrinterInfoBuffer info(printer, 4);
  // Each early exit leaves infoContext_ null; EnumerateFonts then skips the printer and the device
  // font list stays empty.
  if (!info.Load()) return;
  const auto* level4 = reinterpret_cast<const PRINTER_INFO_4W*>(info.Buffer());
  if (!level4->pPrinterName) return;
  infoContext_ = CreateICW(nullptr, level4->pPrinterName, nullptr, nullptr);
  if (infoContext_) SetGraphicsMode(infoContext_, GM_ADVANCED);
}

CFontSubstitutePS::~CFontSubstitutePS() {
  // A context made by CreateICW is deleted, unlike the screen's, which is released.
  if (infoContext_) DeleteDC(infoContext_);
}

void CFontSubstitutePS::EnumerateFonts() {
  Families families;
  EnumFontFamiliesW(screen_, nullptr, CollectTrueTypeFamily, reinterpret_cast<LPARAM>(&families));
  // Family names go straight into the list, without the second pass over faces that the Unidrv
  // variant makes.
  for (const auto& family : families.trueType) AddTrueTypeFont(family);
  CFontSubstitute::EnumerateFonts();
  if (infoContext_) EnumFontFamiliesW(infoContext_, nullptr, AddPrinterDeviceFont, reinterpret_cast<LPARAM>(this));
  // The callback may add a name several times, so the list is sorted after the enumeration has
  // ended.
  SortUnique(deviceFonts_);
}

void CFontSubstitutePS::AddDeviceFont(const std::u16string& name) { deviceFonts_.push_back(name); }

HRESULT CFontSubstitutePS::GetDeviceFontChoices(std::list<std::u16string>& choices) {
  choices.clear();
  std::u16string none;
  NoSubstitutionText(none);
  choices.push_back(none);
  choices.insert(choices.end(), deviceFonts_.begin(), deviceFonts_.end());
  return S_OK;
}

HRESULT CFontSubstitutePS::GetSubstitution(const std::u16string& trueTypeFont, std::u16string& deviceFont) {
  // Cleared first, so that a failure or a null substitute leaves an empty text and not the
  // caller's old one.
  deviceFont.clear();
  if (!dataMgr_) return E_FAIL;
  LPCWSTR substitute = nullptr;
  const HRESULT hr = dataMgr_->GetFontSubstitution(trueTypeFont.c_str(), &substitute);
  if (SUCCEEDED(hr) && substitute) deviceFont = substitute;
  return hr;
}

HRESULT CFontSubstitutePS::SetSubstitution(const std::u16string& trueTypeFont, const std::u16string& deviceFont) {
  if (!dataMgr_) return E_FAIL;
  std::u16string none;
  // Both an empty name and the no-substitution text reach the core as a null pointer, which stands
  // for no substitute.
  const bool noName = deviceFont.empty() || (NoSubstitutionText(none) && deviceFont == none);
  return dataMgr_->SetFontSubstitution(trueTypeFont.c_str(), noName ? nullptr : deviceFont.c_str());
}

bool CFontSubstitutePS::Save() {
  if (!dataMgr_) return false;
  std::vector<std::string> features;
  dataMgr_->EnumFeatures(features);
  for (const auto& feature : features) {
    std::vector<std::string> mapped;
    // Features of another type or without a keyword mapping are passed over; the first that fits
    // decides the result, and later ones are not tried.
    if (dataMgr_->GetFeatureType(feature) != 2 || dataMgr_->GetFeatureKeyword(feature, "*PPDKeywordMap:", mapped) != S_OK ||
        mapped.empty())
      continue;
    // Writing one core-mapped setting back makes the core store its settings, the table with them.
    std::string value;
    return dataMgr_->GetValue(feature, value) == S_OK && SUCCEEDED(dataMgr_->SetValue(feature, value));
  }
  return true;
}

CFontSubstitute* CreateFontSubstitute(IDataMgr_UI* dataMgr, HANDLE printer) {
  std::string pluginType;
  // Without a data manager the type stays empty, which selects the Unidrv variant.
  if (dataMgr) dataMgr->GetValue("PluginType", pluginType);
  CFontSubstitute* object = pluginType == "PScript" ? static_cast<CFontSubstitute*>(new CFontSubstitutePS(dataMgr, printer))
                                                    : new CFontSubstituteUni(dataMgr, printer);
  // Called here and not in the base constructor, where a virtual call would not reach the variant.
  // The Unidrv table is still empty afterwards, until Load, SetTable or an edit fills it.
  object->EnumerateFonts();
  return object;
}

}  // namespace Qvpf
