#include "framework/description/dxd/pre_config_info.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/description/support/printer_identity.h"
#include "framework/description/support/qv_file.h"
#include "framework/description/support/text_convert.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/system_folders.h"
#include "platform/kernel/temp_files.h"

namespace Qvpf {

namespace {

// A ".cfg" larger than this is not read: an administrator's file is a few hundred bytes, and the
// section buffer is sized by the file.
constexpr DWORD kMaxConfigFileSize = DWORD{1} << 20;
// MAX_PATH: the characters GetTempFileNameW may write, terminator included.
constexpr std::size_t kMaxPathChars = 260;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

struct Macro {
  const char* name;
  std::array<const char*, 4> lines;  // unused slots are null
};

constexpr Macro kMacros[] = {
    {"SECURE_PRINT",
     {"JobType.display=dimout", "JobType.enforced=secure_print", "Option_HardDisk.display=dimout",
      "Option_HardDisk.enforced=on"}},
    {"MONOCOLOR_PRINT", {"ColorMode.display=dimout", "ColorMode.enforced=gray", nullptr, nullptr}},
    {"BANNER_PRINT", {"BannerSheet.display=dimout", "BannerSheet.enforced=1", nullptr, nullptr}},
    {"DUPLEX_PRINT_LONG",
     {"Duplex.display=dimout", "Duplex.enforced=1", "Option_Duplex.display=dimout", "Option_Duplex.enforced=on"}},
    {"DUPLEX_PRINT_SHORT",
     {"Duplex.display=dimout", "Duplex.enforced=2", "Option_Duplex.display=dimout", "Option_Duplex.enforced=on"}},
};

struct ValueWord {
  const char* word;
  const char* number;
};

constexpr ValueWord kValueWords[] = {
    {"on", "1"},
    {"true", "1"},
    {"gray", "1"},
    {"dimout", "1"},
    {"secure_print", "1"},
    {"start_page", "1"},
    {"duplex_long", "1"},
    {"ab_series", "1"},
    {"simp", "1"},
    {"LightFinisher", "1"},
    {"option1", "1"},
    {"hole2", "1"},
    {"tray2", "1"},
    {"hcf1", "1"},
    {"off", "0"},
    {"false", "0"},
    {"auto_color", "0"},
    {"hide", "0"},
    {"normal_print", "0"},
    {"use_setting", "0"},
    {"none_duplex", "0"},
    {"ab13in_series", "0"},
    {"trad", "0"},
    {"option0", "0"},
    {"hole_none", "0"},
    {"tray1", "0"},
    {"hcf_none", "0"},
    {"color", "2"},
    {"show", "2"},
    {"sample_print", "2"},
    {"none", "2"},
    {"duplex_short", "2"},
    {"ab8k16k_series", "2"},
    {"FinisherB", "2"},
    {"option2", "2"},
    {"hole2or4", "2"},
    {"tray3", "2"},
    {"hcf2", "2"},
    {"box_print", "3"},
    {"ab13in14in_series", "3"},
    {"FinisherC", "3"},
    {"option3", "3"},
    {"hole3", "3"},
    {"tray4", "3"},
    {"hcf1a3", "3"},
    {"delay_print", "4"},
    {"inch_series", "4"},
    {"FinisherD", "4"},
    {"option4", "4"},
    {"hole2or3", "4"},
    {"tray4hc", "4"},
    {"hcf2a3", "4"},
    {"dfax_print", "5"},
    {"FinisherC_Booklet", "5"},
    {"option5", "5"},
    {"FinisherD_CZFold", "6"},
    {"option6", "6"},
    {"FinisherSB", "7"},
    {"option7", "7"},
    {"option8", "8"},
    {"option9", "9"},
    {"FinisherA", "10"},
};
static_assert(std::size(kValueWords) == 62);

using NumberTable = std::vector<std::pair<std::string_view, std::string_view>>;

const NumberTable kYesNo = {{"0", "False"}, {"1", "True"}};
const NumberTable kOnOff = {{"0", "Off"}, {"1", "On"}};
const NumberTable kDisplay = {
    {"0", CPreConfigInfo::kHide}, {"1", CPreConfigInfo::kDimout}, {"2", CPreConfigInfo::kShow}};

struct Alias {
  const char* alias;
  const char* feature;
  // Null for "InstalledMemory", whose option is the value with "MB" appended.
  const NumberTable* numbers;
};

const NumberTable kJobType = {{"0", "NormalPrint"},   {"1", "SecurePrint"},  {"2", "SamplePrint"},
                              {"3", "SaveToMailBox"}, {"4", "DelayedPrint"}, {"5", "Fax"}};
const NumberTable kBannerSheet = {{"0", "Printer"}, {"1", "StartPage"}, {"2", "None"}};
const NumberTable kColorMode = {{"0", "Auto"}, {"1", "Gray"}, {"2", "Color"}};
const NumberTable kDuplex = {{"0", "None"}, {"1", "DuplexLongEdge"}, {"2", "DuplexShortEdge"}};
const NumberTable kBanner = {{"0", "Off"}, {"1", "PrintedCovers"}, {"2", "BlankCovers"}};
const NumberTable kFontSubst = {
    {"0", "UseTrueTypeFontReplacePrinterFont"}, {"1", "UseTrueTypeFont"}, {"2", "UsePrinterFont"}};
const NumberTable kAccountMode = {{"0", "Administrator"}, {"1", "User"}};
const NumberTable kHiCapacityTray = {{"0", "None"}, {"1", "HCF1"}, {"2", "HCF2"}, {"3", "HCF1A3"}, {"4", "HCF2A3"}};
const NumberTable kPunchHole = {
    {"0", "None"}, {"1", "2_Holes"}, {"2", "2_4_Holes"}, {"3", "3_Holes"}, {"4", "2_3_Holes"}};
const NumberTable kPaperSetting = {{"0", "Legal13"}, {"1", "Mm"}, {"2", "Kai"}, {"3", "Legal"}, {"4", "Inch"}};
const NumberTable kPaperSwitch = {{"0", "Taiwan"}, {"1", "GCO"}};
const NumberTable kIntray = {{"0", "1Tray"}, {"1", "2Tray"}, {"2", "3Tray"}, {"3", "4Tray"}, {"4", "4TrayHC"}};
const NumberTable kFinisher = {
    {"0", "None"},      {"1", "Light"},     {"10", "AFinisher"},       {"2", "BFinisher"},
    {"3", "CFinisher"}, {"4", "DFinisher"}, {"5", "CFinisherBooklet"}, {"6", "DFinisherFold"},
    {"7", "SBFinisher"}};

const Alias kAliases[] = {
    {"JobType", "JobType", &kJobType},
    {"Option_HardDisk", "HardDisk", &kYesNo},
    {"BannerSheet", "BannerSheet", &kBannerSheet},
    {"ColorMode", "OutputColor", &kColorMode},
    {"Option_Duplex", "DuplexOption", &kYesNo},
    {"Duplex", "Duplex", &kDuplex},
    {"Banner", "CoverType", &kBanner},
    {"Fonttype", "UseTrueTypeFontReplaceBitmapFont", &kOnOff},
    {"Font_subst", "TrueTypeFont", &kFontSubst},
    {"AccountMode", "AccountMode", &kAccountMode},
    {"Popup_admin", "AccountPopup_Admin", &kOnOff},
    {"Popup_user", "AccountPopup_User", &kOnOff},
    {"Option_HiCapacityTray", "HCFTray", &kHiCapacityTray},
    {"Option_SideTray", "SideOutputTray", &kYesNo},
    {"Option_FoldedPaperTray", "TriFoldOutputTray", &kYesNo},
    {"Option_BookletTray", "BookletTray", &kYesNo},
    {"Option_Interposer", "SeparatorsCoversTray", &kYesNo},
    {"Punch_Hole", "HolePunchingSettings", &kPunchHole},
    {"Option_OCT", "OffsetCatchTray", &kYesNo},
    {"Option_MemorySelect", "InstalledMemory", nullptr},
    {"Option_MailBox", "MailboxTray", &kYesNo},
    {"Option_FaxKit", "FaxKit2", &kYesNo},
    {"Paper_Setting", "RegionalPaperSetting", &kPaperSetting},
    {"Paper_Switch_8K16K", "SwitchPaperSize", &kPaperSwitch},
    {"Option_Glossy", "SpeedModeSetting", &kYesNo},
    {"Option_Exit2", "InnerOutputTray", &kYesNo},
    {"Option_PBExp", "PhonebookExpansion", &kYesNo},
    {"Option_Intray", "TrayComposition", &kIntray},
    {"Option_Finisher", "Finisher", &kFinisher},
    {"Option_HCS", "Stacker", &kYesNo},
    {"Option_GBCPuncher", "CoilPunch", &kYesNo},
    {"Option_TrimmerSquareFold", "TrimmerSquareFold", &kYesNo},
    {"Option_EnvelopeTray", "EnvelopeTraySetting", &kYesNo},
    {"IndependentScaling", "IndependentScaling", &kOnOff},
    {"ImageableAreaSetting", "ImageableAreaSetting", &kOnOff},
};
static_assert(std::size(kAliases) == 35);

std::optional<std::string_view> LookUp(const NumberTable& table, std::string_view number) {
  for (const auto& [key, value] : table)
    if (key == number) return value;
  return std::nullopt;
}

// The memory size of "Option_MemorySelect" becomes an option keyword of the generated text, so it
// may hold only what a keyword holds: a blank, brace, quote or comment mark would change the text's
// structure and could make the whole description fail to load.
bool IsPlainKeyword(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  });
}

// The key of a "key=value" line (text before the first "="), or nothing without "=".
std::optional<std::string_view> KeyOf(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return line.substr(0, equals);
}

// The lines of one section, in file order; empty when the section is missing or empty.
std::vector<std::string> ReadSection(const std::u16string& section, const std::u16string& path, DWORD fileSize) {
  // Each line of the list is at most as long as the file's line, plus its terminator: a buffer of
  // the file's size in characters (and the list's last terminator) holds the whole section.
  std::vector<char16_t> buffer(static_cast<std::size_t>(fileSize) + 2, u'\0');
  const DWORD length =
      GetPrivateProfileSectionW(section.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < length && at < buffer.size() && buffer[at] != u'\0') {
    const std::u16string_view entry(buffer.data() + at);
    lines.push_back(WideToUtf8(entry));
    at += entry.size() + 1;
  }
  return lines;
}

// Macro lines are replaced by their setting lines, which come first, in the order of the macros;
// every other line follows in file order.
std::vector<std::string> ExpandMacros(const std::vector<std::string>& lines) {
  std::vector<std::string> expanded;
  std::vector<std::string> remaining;
  for (const auto& line : lines) {
    const auto key = KeyOf(line);
    const Macro* macro = nullptr;
    if (key)
      for (const auto& candidate : kMacros)
        if (EqualsNoCase(*key, candidate.name)) macro = &candidate;
    if (!macro) {
      remaining.push_back(line);
      continue;
    }
    const std::string_view value = std::string_view(line).substr(key->size() + 1);
    if (EqualsNoCase(value, "on") || value == "1")
      for (const char* setting : macro->lines)
        if (setting) expanded.emplace_back(setting);
  }
  expanded.insert(expanded.end(), remaining.begin(), remaining.end());
  return expanded;
}

}  // namespace

CPreConfigInfo::CPreConfigInfo(HANDLE printer, std::optional<std::u16string> iniPath) : printer_(printer) {
  Load(std::move(iniPath));
}

std::string CPreConfigInfo::SectionForDriverName(const std::u16string& driverName) {
  std::string section = WideToUtf8(driverName);
  std::replace_if(
      section.begin(), section.end(), [](char c) { return c == ' ' || c == '/' || c == '-'; }, '_');
  return section;
}

void CPreConfigInfo::Load(std::optional<std::u16string> iniPath) {
  const std::u16string path = iniPath ? *iniPath : FindDriverFileByExtension(printer_, u".cfg");
  if (path.empty()) return;
  const DWORD size = GetFileSizeByName(path);
  if (size == 0 || size > kMaxConfigFileSize) return;

  std::vector<std::string> lines;
  const std::string model = SectionForDriverName(GetPrinterDriverName(printer_));
  if (!model.empty()) lines = ReadSection(qv::Utf8ToUtf16(model), path, size);
  if (lines.empty()) lines = ReadSection(u"DEFAULT", path, size);

  for (const auto& line : ExpandMacros(lines)) AddSettingLine(line);
}

void CPreConfigInfo::AddSettingLine(const std::string& line) {
  const std::size_t dot = line.find('.');
  const std::size_t equals = line.find('=');
  if (dot == std::string::npos || equals == std::string::npos || equals < dot) return;
  const std::string_view text(line);
  const std::string_view aliasName = text.substr(0, dot);
  const std::string_view kind = text.substr(dot + 1, equals - dot - 1);
  std::string value(text.substr(equals + 1));

  for (const auto& word : kValueWords)
    if (EqualsNoCase(value, word.word)) {
      value = word.number;
      break;
    }
  const Alias* alias = nullptr;
  for (const auto& candidate : kAliases)
    if (EqualsNoCase(aliasName, candidate.alias)) alias = &candidate;
  if (!alias) return;

  std::map<std::string, std::string>* target = nullptr;
  std::string option;
  if (EqualsNoCase(kind, "enforced") || EqualsNoCase(kind, "default")) {
    target = EqualsNoCase(kind, "enforced") ? &enforced_ : &defaults_;
    if (!alias->numbers) {
      if (!IsPlainKeyword(value)) return;
      option = value + "MB";
    } else {
      const auto found = LookUp(*alias->numbers, value);
      if (!found) return;
      option = std::string(*found);
    }
  } else if (EqualsNoCase(kind, "display")) {
    target = &display_;
    const auto found = LookUp(kDisplay, value);
    if (!found) return;
    option = std::string(*found);
  } else {
    return;
  }
  // The first line of a feature and kind wins, so a macro's lines win over lines written out.
  target->emplace(alias->feature, std::move(option));
}

std::string CPreConfigInfo::GenerateDescriptionText() const {
  std::string text;
  for (const auto& [feature, value] : display_) {
    text += "*ForcedConstraintsArray: PreConfig_" + feature + "_display_" + value + "\n{\n";
    text += "*Constraint: LIST(" + feature + ", " + value + ", NONE)\n}\n";
  }
  for (const auto& [feature, option] : defaults_)
    text += "*Feature: " + feature + "\n{\n*DefaultOption: " + option + "\n}\n";
  for (const auto& [feature, option] : enforced_) {
    const std::string chosen = feature + "." + option;
    text += "*Feature: " + feature + "\n{\n*DefaultOption: " + option + "\n}\n";
    text += "*ForcedConstraintsArray: PreConfig_" + feature + "_enforced_" + option + "\n{\n";
    text += "*Constraint: LIST(" + feature + ".!" + option + ", SILENTCHANGE, " + chosen + ")\n";
    text += "*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, " + chosen + ")\n";
    text += "*Constraint: LIST(Printing:START, SILENTCHANGE, " + chosen + ")\n}\n";
    text += "*ConstraintsArray: PreConfig_" + feature + "_dimout_" + option + "\n{\n";
    text += "*Constraint: LIST(" + feature + ".!" + option + ", DIMOUT, NONE)\n}\n";
  }
  return text;
}

bool CPreConfigInfo::WriteConstraintFile(std::u16string& outPath) const {
  const std::string text = GenerateDescriptionText();
  if (text.empty()) return false;
  std::vector<char16_t> folder(8192, u'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length == 0 || length >= folder.size()) return false;
  std::vector<char16_t> name(kMaxPathChars, u'\0');
  if (GetTempFileNameW(folder.data(), u"DXD", 0, name.data()) == 0) return false;
  const std::u16string path(name.data());
  bool written = false;
  {
    CQvFile file;
    written =
        file.Open(path, CQvFile::kModeWrite) && file.Write(text.data(), static_cast<DWORD>(text.size())) == text.size();
    // A close that fails may have lost bytes still buffered.
    written = file.Close() && written;
  }
  if (!written) {
    // No half-written description is left for anyone to load.
    DeleteFilePath(path);
    return false;
  }
  outPath = path;
  return true;
}

bool CPreConfigInfo::GetEnforcedValue(const std::string& feature, std::string& option) const {
  const auto found = enforced_.find(feature);
  if (found == enforced_.end()) return false;
  option = found->second;
  return true;
}

bool CPreConfigInfo::GetDefaultValue(const std::string& feature, std::string& option) const {
  const auto found = defaults_.find(feature);
  if (found == defaults_.end()) return false;
  option = found->second;
  return true;
}

bool CPreConfigInfo::IsDisplayShown(const std::string& feature) const {
  const auto found = display_.find(feature);
  return found != display_.end() && found->second == kShow;
}

}  // namespace Qvpf
