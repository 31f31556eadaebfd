/*
 * Translates a device's raw answers into options of the printer description. FillInstallableOption
 * picks a rule by feature name and the rule writes its choice into an AdcOptionMap, after which
 * FitToDescription clamps or drops entries the description cannot hold. Trays take a separate
 * path: GatherTrays reads the tray records into AdcTrayEntries, and ApplyTrays is the one function
 * here that writes settings. The map is also input: the hole-punching rule looks at the finisher
 * entry, so the finisher should be filled before it. An attribute the device does not answer
 * usually makes no entry, but some rules count it as "not installed".
 */
#include "ui/controls/adc_device_answers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "framework/constraints/cst_info.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/support/device_codes.h"
#include "platform/kernel/codepage.h"
#include "platform/outside/qvadc/qvadc.h"

namespace Qvpf {
namespace {

using qv::outside::kAdcTrayLength;
using qv::outside::kAdcTrayMediaColour;
using qv::outside::kAdcTrayMediaType;
using qv::outside::kAdcTrayNameBytes;
using qv::outside::kAdcTrayRecordSize;
using qv::outside::kAdcTrayWidth;

// The constraint level at which an option counts as hidden and is not proposed for a tray size or
// tray composition.
constexpr int kHiddenState = 9;
// Inclusive tolerance for comparing paper sides, in the unit shared by the tray records and
// "PaperDimension".
constexpr LONG kSizeTolerance = 1000;
// An ordinary result, not an error: it is stored in the tray's settings when no size or medium
// matches.
constexpr const char* kUndefined = "*Undefined";

// "True", "False", or "" when the device does not answer.
std::string ReadBoolean(IAdcAnswers& device, const char* name) {
  // The empty text is a third state. Boolean() makes no entry from it, while rules that compare
  // with "True" take it as "no".
  WORD value = 0;
  if (!IsAdcAnswer(device.GetBoolean(name, &value))) return {};
  return value ? "True" : "False";
}

// Keeps "no answer" apart from a genuine 0: a finisher type of 0 gives "None", a missing one gives
// no entry.
std::optional<LONG> ReadInteger(IAdcAnswers& device, const char* name) {
  LONG value = 0;
  if (!IsAdcAnswer(device.GetInteger(name, &value))) return std::nullopt;
  return value;
}

std::string ModelValue(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::string value;
  if (dataMgr->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

// The map's entry when it is there and not empty, else the model's current value.
std::string MapOrModelValue(IDataMgr_UI* dataMgr, const AdcOptionMap& map, const std::string& feature) {
  auto it = map.find(feature);
  return it != map.end() && !it->second.empty() ? it->second : ModelValue(dataMgr, feature);
}

// Empty when there is no default. Rules may store that empty text, and FitToDescription leaves it
// in the map.
std::string FirstDefault(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::vector<std::string> values;
  if (dataMgr->GetFeatureKeyword(feature, "DefaultOption", values) != S_OK || values.empty()) return {};
  return values.front();
}

// `ok` tells a failed listing from a feature that lists no options; both give an empty vector.
std::vector<std::string> Options(IDataMgr_UI* dataMgr, const std::string& feature, bool* ok = nullptr) {
  std::vector<std::string> options;
  HRESULT hr = dataMgr->EnumOptions(feature, options, 0);
  if (ok) *ok = hr == S_OK;
  if (hr != S_OK) options.clear();
  return options;
}

// A missing keyword gives an empty text, which the parsers below reject, so callers need no
// separate check for it.
std::string FirstOptionKeyword(IDataMgr_UI* dataMgr, const std::string& feature, const std::string& option,
                               const std::string& keyword) {
  std::vector<std::string> values;
  if (dataMgr->GetOptionKeyword(feature, option, keyword, values) != S_OK || values.empty()) return {};
  return values.front();
}

// If the option states cannot be read the set is empty and every option counts as visible.
std::set<std::string> HiddenOptions(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::set<std::string> hidden;
  CCstOptionsInfo info;
  if (!dataMgr->GetOptionsInfo(feature, info)) return hidden;
  for (const CstOptionState& state : info.GetEntries())
    if (state.level == kHiddenState) hidden.insert(state.option);
  return hidden;
}

// The whole text must be a number: "12" and "-12" parse, while "12a", " 12", "+12" and an empty
// text give nullopt, as does a value too large for the type.
std::optional<long long> ParseDecimal(std::string_view text) {
  long long value = 0;
  if (text.empty()) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A decimal that fits the 32-bit LONG the device and the model use.
std::optional<LONG> ParseLong(std::string_view text) {
  // Parsing straight into LONG makes from_chars report 2147483648 as out of range, where narrowing
  // a wider number later would change its value.
  LONG value = 0;
  if (text.empty()) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A limit that is not a plain decimal is treated like a missing one.
std::optional<LONG> FeatureNumber(IDataMgr_UI* dataMgr, const std::string& feature, const char* keyword) {
  std::vector<std::string> values;
  if (dataMgr->GetFeatureKeyword(feature, keyword, values) != S_OK || values.empty()) return std::nullopt;
  return ParseLong(values.front());
}

// A number within the feature's "*MinValue:"/"*MaxValue:" when it has either, else an option the
// feature lists (or any, for a feature whose options cannot be listed); false to drop the entry.
bool FitEntry(IDataMgr_UI* dataMgr, const std::string& feature, std::string& option) {
  // With limits 0 and 50, "75" is rewritten in place to "50", while "abc" is dropped. One limit
  // alone is enough to make the feature numeric, and its option list is then not consulted. The
  // lower limit is applied last, so it wins if the two contradict each other.
  const auto low = FeatureNumber(dataMgr, feature, "*MinValue:");
  const auto high = FeatureNumber(dataMgr, feature, "*MaxValue:");
  if (low || high) {
    auto number = ParseLong(option);
    if (!number) return false;
    if (high && *number > *high) *number = *high;
    if (low && *number < *low) *number = *low;
    option = std::to_string(*number);
    return true;
  }
  bool listed = false;
  const auto options = Options(dataMgr, feature, &listed);
  return !listed || options.empty() || std::find(options.begin(), options.end(), option) != options.end();
}

// A firmware level "a[.b[.c]]" as (a << 16) | (b << 8) | c; nullopt for a text that is not such a
// level (letters, more than three parts, a part over 255, more than 31 characters).
std::optional<LONG> ParseRomLimit(const std::string& text) {
  if (text.empty() || text.size() > 31) return std::nullopt;
  // Parts left out stay 0, so "1.2" means 1.2.0 and gives 65536 + 512 = 66048.
  std::array<long long, 3> parts{0, 0, 0};
  std::size_t start = 0;
  for (std::size_t i = 0;; ++i) {
    if (i == parts.size()) return std::nullopt;
    std::size_t dot = text.find('.', start);
    std::string_view part(text.data() + start, (dot == std::string::npos ? text.size() : dot) - start);
    auto value = ParseDecimal(part);
    if (!value || *value < 0 || *value > 255) return std::nullopt;
    parts[i] = *value;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // Each part fits one byte, so the largest level is 16777215 and levels compare correctly as
  // plain integers.
  return static_cast<LONG>((parts[0] << 16) | (parts[1] << 8) | parts[2]);
}

// Each option's limit is an exclusive upper bound, and the first option whose limit lies above the
// device's level is chosen. This relies on the options being listed in ascending order. For limits
// 1.2 and 2.0, level 1.5.0 takes the second option, and level 1.2.0 does too, because an equal
// limit does not match.
void RomVersion(IDataMgr_UI* dataMgr, IAdcAnswers& device, AdcOptionMap& map) {
  LONG level = 0;
  for (const char* name : {"PrinterRomVersionMajor", "PrinterRomVersionMinor", "PrinterRomVersionRevision"}) {
    auto part = ReadInteger(device, name);
    // A part outside a byte would spill into its neighbour.
    if (!part || *part < 0 || *part > 255) return;
    level = (level << 8) | *part;
  }
  // Three zero parts are taken as no version at all, and no entry is made.
  if (level == 0) return;
  const auto options = Options(dataMgr, "ROMVersion");
  if (options.empty()) return;
  // The last option is left out because it catches every level at or above the other limits; its
  // own limit is not read.
  for (std::size_t i = 0; i + 1 < options.size(); ++i) {
    auto limit = ParseRomLimit(FirstOptionKeyword(dataMgr, "ROMVersion", options[i], "*Talvex_ROMLimit:"));
    // An unreadable or zero limit ends the search without an entry. Skipping the option instead
    // could assign the level to a neighbour it does not belong to.
    if (!limit || *limit == 0) return;
    if (*limit > level) {
      map["ROMVersion"] = options[i];
      return;
    }
  }
  map["ROMVersion"] = options.back();
}

// Only an exact match counts: an answer of 512 needs an option whose "*DdmMap:" is 512, and
// nothing is rounded to the nearest size. The first match in listing order wins.
void InstalledMemory(IDataMgr_UI* dataMgr, IAdcAnswers& device, AdcOptionMap& map) {
  auto megabytes = ReadInteger(device, "MemorySizeInMByte");
  if (!megabytes) return;
  for (const std::string& option : Options(dataMgr, "InstalledMemory")) {
    auto mapped = ParseDecimal(FirstOptionKeyword(dataMgr, "InstalledMemory", option, "*DdmMap:"));
    if (mapped && *mapped == *megabytes) {
      map["InstalledMemory"] = option;
      return;
    }
  }
}

// An unanswered attribute counts as a tray that is not there, so this rule always writes an entry.
// The tests run from the largest configuration down, and the first that applies decides.
void TrayComposition(IDataMgr_UI* dataMgr, IAdcAnswers& device, AdcOptionMap& map) {
  const bool ex1 = ReadBoolean(device, "InTrayEx1") == "True";
  const bool ex2 = ReadBoolean(device, "InTrayEx2") == "True";
  const bool ex2hcf = ReadBoolean(device, "InTrayEx2HCF") == "True";
  const bool ex3 = ReadBoolean(device, "InTrayEx3") == "True";
  const bool ex3hcf = ReadBoolean(device, "InTrayEx3HCF") == "True";
  std::string option;
  if (ex2hcf || ex3hcf) {
    option = "4TrayHC";
  } else if (ex3) {
    option = "4Tray";
  } else if (ex2) {
    // "3Tray" is used only when the description lists it and does not hide it; otherwise the same
    // hardware is reported as "4Tray".
    const auto options = Options(dataMgr, "TrayComposition");
    const auto hidden = HiddenOptions(dataMgr, "TrayComposition");
    bool threeTray = false;
    for (const auto& candidate : options)
      if (candidate == "3Tray" && !hidden.count(candidate)) threeTray = true;
    option = threeTray ? "3Tray" : "4Tray";
  } else if (ex1) {
    option = "2Tray";
  } else {
    // The default may be missing, in which case the entry is an empty text.
    option = FirstDefault(dataMgr, "TrayComposition");
  }
  map["TrayComposition"] = option;
}

// Besides its own feature, this rule writes "TriFoldOutputTray" when the description knows the
// folding finisher. That entry stays even if the finisher type is then not answered.
void Finisher(IDataMgr_UI* dataMgr, IAdcAnswers& device, AdcOptionMap& map) {
  bool foldKnown = false;
  for (const auto& option : Options(dataMgr, "Finisher"))
    if (option == "DFinisherFold") foldKnown = true;
  std::string folder;
  if (foldKnown) {
    // Asked only if "DFinisherFold" is listed, since the answer has no use for the finisher choice
    // otherwise.
    folder = ReadBoolean(device, "FinisherFolder");
    if (!folder.empty()) map["TriFoldOutputTray"] = folder;
  }
  auto type = ReadInteger(device, "FinisherType");
  if (!type) return;
  std::string option;
  // Type 5 becomes "DFinisherFold" only with a confirmed folder; a "False" or missing answer gives
  // "DFinisher". A type number not listed here means "None", unlike an unanswered type, which has
  // already returned.
  switch (*type) {
    case 2: option = "BFinisher"; break;
    case 4: option = "CFinisher"; break;
    case 5: option = foldKnown && folder == "True" ? "DFinisherFold" : "DFinisher"; break;
    case 6:
    case 8: option = "AFinisher"; break;
    case 7: option = "SBFinisher"; break;
    default: option = "None"; break;
  }
  map["Finisher"] = option;
}

void HolePunching(IDataMgr_UI* dataMgr, IAdcAnswers& device, AdcOptionMap& map) {
  const bool h2 = ReadBoolean(device, "FinisherPunchHole2") == "True";
  const bool h3 = ReadBoolean(device, "FinisherPunchHole3") == "True";
  const bool h4 = ReadBoolean(device, "FinisherPunchHole4") == "True";
  const bool h24 = ReadBoolean(device, "FinisherPunchHole2_4") == "True";
  const bool h23 = ReadBoolean(device, "FinisherPunchHole2_3") == "True";
  std::string option;
  // The combined attributes outrank the single ones, which are then paired. If 2, 3 and 4 holes
  // are all reported singly, the result is "2_3_Holes", because 3 is tested before 4. With no
  // positive answer it is "None".
  if (h24) option = "2_4_Holes";
  else if (h23) option = "2_3_Holes";
  else if (h2) option = h3 ? "2_3_Holes" : h4 ? "2_4_Holes" : "2_Holes";
  else if (h3) option = h4 ? "3_4Holes" : "3_Holes";
  else option = h4 ? "4_Holes" : "None";
  // With "CFinisher" the combined choice is narrowed to "3_Holes". The finisher comes from this
  // map if it was filled earlier, else from the stored setting, so the order in which features are
  // filled can change the result.
  if (option == "2_3_Holes" && MapOrModelValue(dataMgr, map, "Finisher") == "CFinisher") option = "3_Holes";
  map["HolePunchingSettings"] = option;
}

void CreepSize(IDataMgr_UI* dataMgr, IAdcAnswers& device, const std::string& feature, const char* attribute,
               AdcOptionMap& map) {
  std::optional<LONG> size;
  // The device is asked only while the stored "TrimmerSquareFold" is "True"; an entry for it in
  // the current map has no effect here. In all other cases, and when the device is silent, the
  // default is written.
  if (ModelValue(dataMgr, "TrimmerSquareFold") == "True") size = ReadInteger(device, attribute);
  map[feature] = size ? std::to_string(*size) : FirstDefault(dataMgr, feature);
}

using Rule = std::function<void(IDataMgr_UI*, IAdcAnswers&, AdcOptionMap&)>;

// The rule keeps the two pointers, not copies of the text, so the names must outlive it. String
// literals do.
Rule Boolean(const char* feature, const char* attribute) {
  return [feature, attribute](IDataMgr_UI*, IAdcAnswers& device, AdcOptionMap& map) {
    std::string value = ReadBoolean(device, attribute);
    if (!value.empty()) map[feature] = value;
  };
}

// An integer attribute through `choose`; an empty choice makes no entry.
Rule Integer(const char* feature, const char* attribute, std::function<std::string(LONG)> choose) {
  return [feature, attribute, choose](IDataMgr_UI*, IAdcAnswers& device, AdcOptionMap& map) {
    auto value = ReadInteger(device, attribute);
    if (!value) return;
    std::string option = choose(*value);
    if (!option.empty()) map[feature] = option;
  };
}

// Gives a non-empty text for any number, so an answered attribute always produces an entry.
std::function<std::string(LONG)> TrueWhen(std::function<bool(LONG)> test) {
  return [test](LONG v) { return std::string(test(v) ? "True" : "False"); };
}

// Built on the first call and constant afterwards; C++ guarantees a single initialisation even if
// several threads arrive at once. The key is the feature a caller asks for, and a rule may write
// more than that key, as Finisher does.
const std::map<std::string, Rule>& Rules() {
  static const std::map<std::string, Rule> rules = [] {
    std::map<std::string, Rule> r;
    r["ROMVersion"] = RomVersion;
    r["HardDisk"] = Boolean("HardDisk", "HardDisk");
    r["RamDisk"] = Boolean("RamDisk", "RamDisk");
    r["EnvelopeTraySetting"] = Integer("EnvelopeTraySetting", "EnvelopeTraySetting", TrueWhen([](LONG v) { return v == 1; }));
    r["EnvelopeFuser"] = Integer("EnvelopeFuser", "UseEnvelopeAsPaperType", TrueWhen([](LONG v) { return v == 1; }));
    r["SmallSizeFeederSetting"] =
        Integer("SmallSizeFeederSetting", "SmallTraySetting", TrueWhen([](LONG v) { return v == 1; }));
    r["DuplexOption"] = Boolean("DuplexOption", "DuplexModule");
    r["InstalledMemory"] = InstalledMemory;
    r["SeparatorsCoversTray"] = Boolean("SeparatorsCoversTray", "FinisherInterposer");
    r["TrayComposition"] = TrayComposition;
    // "True" needs an explicit "no finisher" answer. If the finisher question goes unanswered, the
    // result is "False" even with the offset tray present.
    r["OffsetCatchTray"] = [](IDataMgr_UI*, IAdcAnswers& device, AdcOptionMap& map) {
      const bool offset = ReadBoolean(device, "OffsetCatch") == "True";
      const bool noFinisher = ReadBoolean(device, "Finisher") == "False";
      map["OffsetCatchTray"] = offset && noFinisher ? "True" : "False";
    };
    // The table order is the priority. If both "InTrayHCF2" and "InTrayHCFA3" are reported, "HCF2"
    // is chosen and the remaining attributes are not asked.
    r["HCFTray"] = [](IDataMgr_UI*, IAdcAnswers& device, AdcOptionMap& map) {
      static constexpr std::pair<const char*, const char*> kTrays[] = {{"InTrayHCF", "HCF1"},
                                                                       {"InTrayHCF2", "HCF2"},
                                                                       {"InTrayHCFA3", "HCF1A3"},
                                                                       {"InTrayHCFA3_2", "HCF2A3"},
                                                                       {"InTrayHCF3_1", "HCF1A3_31"}};
      std::string option = "None";
      for (const auto& [attribute, name] : kTrays) {
        if (ReadBoolean(device, attribute) == "True") {
          option = name;
          break;
        }
      }
      map["HCFTray"] = option;
    };
    r["SideOutputTray"] = Boolean("SideOutputTray", "OutTraySide");
    r["Finisher"] = Finisher;
    r["HolePunchingSettings"] = HolePunching;
    r["BookletTray"] = Boolean("BookletTray", "FinisherBooklet");
    // Writes the same entry as the finisher rule, but asks the device whether or not the
    // description has the folding finisher. An unanswered question leaves an existing entry as it
    // is.
    r["TriFoldOutputTray"] = Boolean("TriFoldOutputTray", "FinisherFolder");
    r["TrimmerSquareFold"] = Boolean("TrimmerSquareFold", "TrimmerSquareFold");
    r["CoilPunch"] = Boolean("CoilPunch", "GBCPuncher");
    // No option carries more than three digits: a larger count makes no entry.
    r["MaxBookletNumber"] = Integer("MaxBookletNumber", "FinisherBookletImpression", [](LONG v) {
      return v >= 0 && v <= 999 ? "MaxBookletNum_" + std::to_string(v) : std::string();
    });
    r["InnerOutputTray"] = Boolean("InnerOutputTray", "OutTrayCenter2");
    r["MailboxTray"] = Boolean("MailboxTray", "OutTrayMailBox");
    // A set bit withdraws the permission: an answer of 5, binary 101, gives "False" for mailboxes
    // 1 and 3 and "True" for the others. The number is captured by value, so each rule keeps its
    // own after the loop ends.
    for (int i = 1; i <= 10; ++i) {
      r["PermissionMailbox" + std::to_string(i)] = [i](IDataMgr_UI*, IAdcAnswers& device, AdcOptionMap& map) {
        auto bins = ReadInteger(device, "MonopolyMailboxBin");
        if (bins) map["PermissionMailbox" + std::to_string(i)] = (*bins >> (i - 1)) & 1 ? "False" : "True";
      };
    }
    r["FaxModule"] = Boolean("FaxModule", "FAXUnit");
    r["FaxKit2"] = Integer("FaxKit2", "FAXType", TrueWhen([](LONG v) { return v == 2; }));
    r["PhonebookExpansion"] = Integer("PhonebookExpansion", "FAXMaxSpeedDial", TrueWhen([](LONG v) { return v >= 999; }));
    r["Stacker"] = Boolean("Stacker", "OutTrayHCS");
    r["CancelGlossLimitation"] =
        Integer("CancelGlossLimitation", "PrintLimitedOffCoating1", TrueWhen([](LONG v) { return v != 0; }));
    // The answer counts from 1, so 3 selects "Legal13". Values outside 1 to 5 give an empty choice
    // and therefore no entry, which also keeps the index within the array.
    r["RegionalPaperSetting"] = Integer("RegionalPaperSetting", "PaperSizeGroupSetting", [](LONG v) {
      static constexpr const char* kGroups[] = {"Mm", "Inch", "Legal13", "Kai", "Legal"};
      return v >= 1 && v <= 5 ? std::string(kGroups[v - 1]) : std::string();
    });
    // Any answered value other than 1 becomes "GCO".
    r["SwitchPaperSize"] =
        Integer("SwitchPaperSize", "PaperSize8KSetting", [](LONG v) { return std::string(v == 1 ? "Taiwan" : "GCO"); });
    r["SpeedModeSetting"] = Integer("SpeedModeSetting", "SpeedModeSetting", TrueWhen([](LONG v) { return v != 0; }));
    // No option carries more than two digits: a longer length makes no entry.
    r["MinDigitPasscode"] = Integer("MinDigitPasscode", "MinPasswordLength", [](LONG v) {
      return v >= 0 && v <= 99 ? std::to_string(v) : std::string();
    });
    // Only 0, 1 and 2 have a name of their own; every other value, negative ones included, becomes
    // "Both".
    r["SelectAccountingID"] = Integer("SelectAccountingID", "UserPromptSetting", [](LONG v) {
      return std::string(v == 0 ? "None" : v == 1 ? "UserID" : v == 2 ? "AccountID" : "Both");
    });
    r["NormalPaperCreepSize"] = [](IDataMgr_UI* dataMgr, IAdcAnswers& device, AdcOptionMap& map) {
      CreepSize(dataMgr, device, "NormalPaperCreepSize", "TrimmingShiftValueStationaryPaper", map);
    };
    r["ThickPaperCreepSize"] = [](IDataMgr_UI* dataMgr, IAdcAnswers& device, AdcOptionMap& map) {
      CreepSize(dataMgr, device, "ThickPaperCreepSize", "TrimmingShiftValueThickPaper", map);
    };
    return r;
  }();
  return rules;
}

// Device medium names and the options they stand for, matched exactly and with case. The first row
// turns an empty name into "None". A suffix such as "(reverse)" is part of the key; only names
// starting with "customPaper" have their parentheses removed before the search.
const std::pair<const char*, const char*> kPaperTypes[] = {
    {"", "None"},
    {"fineQuality", "Bond"},
    {"fineQuality(reverse)", "BondBackside"},
    {"fineQuality(heavyWeight2)", "FineThick2"},
    {"stationery", "Plain"},
    {"stationeryS1", "PlainS1"},
    {"reverse", "PlainBackside"},
    {"stationeryS1(reverse)", "PlainBacksideS1"},
    {"recycled", "Recycled"},
    {"recycledS1", "RecycledS1"},
    {"recycled(reverse)", "RecycledBackside"},
    {"lightWeight", "Thin"},
    {"heavyWeight", "Thick1"},
    {"heavyWeight(reverse)", "Thick1Backside"},
    {"heavyWeightS1", "Thick1S1"},
    {"heavyWeightA", "Thick1A"},
    {"heavyWeightA(reverse)", "Thick1ABackside"},
    {"heavyWeightB", "Thick1B"},
    {"heavyWeightB(reverse)", "Thick1BBackside"},
    {"heavyWeightC", "Thick1C"},
    {"heavyWeightC(reverse)", "Thick1CBackside"},
    {"heavyWeightS", "Thick1S"},
    {"heavyWeightS(reverse)", "Thick1SBackside"},
    {"heavyWeight2", "Thick2"},
    {"heavyWeight2(reverse)", "Thick2Backside"},
    {"heavyWeight2S1", "Thick2S1"},
    {"heavyWeight2A", "Thick2A"},
    {"heavyWeight2A(reverse)", "Thick2ABackside"},
    {"heavyWeight2B", "Thick2B"},
    {"heavyWeight2B(reverse)", "Thick2BBackside"},
    {"heavyWeight2C", "Thick2C"},
    {"heavyWeight2C(reverse)", "Thick2CBackside"},
    {"heavyWeight2D", "Thick2D"},
    {"heavyWeight2D(reverse)", "Thick2DBackside"},
    {"heavyWeight2S", "Thick2S"},
    {"heavyWeight2S(reverse)", "Thick2SBackside"},
    {"heavyWeight3", "Thick3"},
    {"heavyWeight3(reverse)", "Thick3Backside"},
    {"heavyWeight1F", "Thick_F"},
    {"heavyWeightFA", "Thick_FA"},
    {"heavyWeightFB", "Thick_FB"},
    {"heavyWeightFC", "Thick_FC"},
    {"heavyWeightFS", "Thick_FS"},
    {"transparency", "OHP"},
    {"pre-punched", "Punched"},
    {"letterhead", "LetterHead"},
    {"preprinted", "PrePrinted"},
    {"labels", "Label"},
    {"labels1", "Label1"},
    {"labels2", "Label2"},
    {"labels3", "Label3"},
    {"tabHeavyWeight1", "Tab1"},
    {"tabHeavyWeight2", "Tab2"},
    {"coated", "Coated1"},
    {"coated(reverse)", "Coated1Backside"},
    {"coatedA", "Coated1A"},
    {"coatedB", "Coated1B"},
    {"coated2", "Coated2"},
    {"coated2(reverse)", "Coated2Backside"},
    {"coated3", "Coated3"},
    {"coated3(reverse)", "Coated3Backside"},
    {"coated1F", "Coated_F"},
    {"tackFilm", "TackFilm"},
    {"envelope", "Envelope"},
    {"postCard", "Hagaki"},
    {"postCard(reverse)", "HagakiBackside"},
    {"xxxxx", "Glossy"},
    {"customPaper", "Custom_PaperType01"},
    {"customPaper2", "Custom_PaperType02"},
    {"customPaper3", "Custom_PaperType03"},
    {"customPaper4", "Custom_PaperType04"},
    {"customPaper5", "Custom_PaperType05"},
    {"preprintedS1", "PlainS1_PrePrinted"},
    {"preprintedLightWeight", "Thin_PrePrinted"},
    {"preprintedHeavyWeight1", "Thick1_PrePrinted"},
    {"preprintedHeavyWeight2", "Thick2_PrePrinted"},
    {"preprintedHeavyWeight1S1", "Thick1S1_PrePrinted"},
    {"preprintedHeavyWeight2S1", "Thick2S1_PrePrinted"},
    {"other", "Other"},
};
// Stops the build when a row is added or lost unnoticed; the number must change together with the
// table.
static_assert(std::size(kPaperTypes) == 79);

// Kept apart from the paper types because the same device name can mean different options: "xxxxx"
// is "Auto" here and "Glossy" there. There is no row for an empty name, so an empty colour goes on
// to the keyword search.
const std::pair<const char*, const char*> kPaperColours[] = {
    {"white", "White"},       {"blue", "Blue"},        {"yellow", "Yellow"},     {"green", "Green"},
    {"pink", "Pink"},         {"transparent", "Clear"}, {"ivory", "Ivory"},       {"gray", "Gray"},
    {"buff", "Buff"},         {"goldenrod", "Goldenrod"}, {"red", "Red"},         {"orange", "Orange"},
    {"custom1", "Custom01"},  {"custom2", "Custom02"}, {"custom3", "Custom03"},   {"custom4", "Custom04"},
    {"custom5", "Custom05"},  {"other", "Other"},      {"xxxxx", "Auto"},
};
static_assert(std::size(kPaperColours) == 19);

// The name features of the custom rows in both tables, formed as option plus "_CustomName". A new
// custom row needs its feature here too, or ApplyTrays will not clear its old name.
const char* const kCustomNameFeatures[] = {
    "Custom01_CustomName",           "Custom02_CustomName",           "Custom03_CustomName",
    "Custom04_CustomName",           "Custom05_CustomName",           "Custom_PaperType01_CustomName",
    "Custom_PaperType02_CustomName", "Custom_PaperType03_CustomName", "Custom_PaperType04_CustomName",
    "Custom_PaperType05_CustomName",
};

// Assembles a little-endian value byte by byte, so neither the record's alignment nor the host's
// byte order matters: 10 27 00 00 in hexadecimal gives 10000. The last cast restores the sign, so
// four FF bytes give -1.
LONG ReadInt32(const BYTE* record, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | record[offset + static_cast<std::size_t>(i)];
  return static_cast<LONG>(static_cast<std::int32_t>(value));
}

}  // namespace

// True says that a rule exists for the feature, not that it made an entry; a silent device still
// gives true. For an unknown feature the map is left untouched.
bool FillInstallableOption(IDataMgr_UI* dataMgr, IAdcAnswers& device, const std::string& feature, AdcOptionMap& map) {
  auto it = Rules().find(feature);
  if (it == Rules().end()) return false;
  it->second(dataMgr, device, map);
  return true;
}

void FitToDescription(IDataMgr_UI* dataMgr, AdcOptionMap& map) {
  for (auto it = map.begin(); it != map.end();) {
    // An empty entry is left to the request, which applies none.
    const bool keep = it->second.empty() || FitEntry(dataMgr, it->first, it->second);
    // Erasing invalidates the current iterator, so the next one comes from erase() itself and the
    // loop header has no increment.
    it = keep ? std::next(it) : map.erase(it);
  }
}

std::string TrayPaperSize(IDataMgr_UI* dataMgr, LONG width, LONG length) {
  if (width < 1 || length < 1) return kUndefined;
  // The sides are sorted so that the tray's orientation does not affect the size;
  // TrayPaperDirection works that out separately. The first "PaperDimension" value is compared
  // with the short side. A tray of 297500 by 209200 thus matches an option of 210000 and 297000,
  // being 800 and 500 away.
  const LONG s = std::min(width, length), l = std::max(width, length);
  bool listed = false;
  const auto options = Options(dataMgr, "PaperSize", &listed);
  // Without a list there is nothing to compare with, so the size is undefined, not a custom one.
  if (!listed) return kUndefined;
  const auto hidden = HiddenOptions(dataMgr, "PaperSize");
  for (const std::string& option : options) {
    if (option == "SpecifySize" || hidden.count(option)) continue;
    std::vector<std::string> values;
    if (dataMgr->GetOptionKeyword("PaperSize", option, "PaperDimension", values) != S_OK || values.size() < 2)
      continue;
    // Bounded to LONG, so that the differences below cannot overflow.
    auto d1 = ParseLong(values[0]), d2 = ParseLong(values[1]);
    if (!d1 || !d2) continue;
    // Both sides must be within the tolerance, and the first option that fits is returned, so
    // listing order decides between sizes that lie close together.
    if (std::llabs(static_cast<long long>(s) - *d1) <= kSizeTolerance &&
        std::llabs(static_cast<long long>(l) - *d2) <= kSizeTolerance)
      return option;
  }
  char text[32];
  // No option fits, so the size itself becomes the value, short side first, as in
  // "*Size:100000,200000". The longest possible text needs 28 bytes with its terminator.
  std::snprintf(text, sizeof text, "*Size:%ld,%ld", static_cast<long>(s), static_cast<long>(l));
  return text;
}

std::string TrayPaperDirection(const std::string& paperSize, LONG width, LONG length) {
  const long long difference = static_cast<long long>(width) - length;
  // A nearly square custom size counts as "SEF" whichever side is longer: 200000 by 200500 gives
  // "SEF", whereas a listed size with the same sides gives "LEF". The subtraction is widened so
  // that extreme values cannot overflow.
  if (paperSize.starts_with("*Size:") && std::llabs(difference) <= kSizeTolerance) return "SEF";
  return width >= length ? "SEF" : "LEF";
}

std::string TrayMediaOption(IDataMgr_UI* dataMgr, const char* name, bool colour, std::string& customName) {
  customName.clear();
  // The name may fill its whole field without a terminator, so the length is bounded by the field
  // size.
  std::string medium(name, strnlen(name, kAdcTrayNameBytes));
  const std::string_view prefix = colour ? "custom" : "customPaper";
  bool custom = false;
  // "customPaper2(My stock)" is split into the key "customPaper2" and the custom name "My stock".
  // The first opening and the last closing parenthesis are used, so parentheses inside the name
  // survive.
  if (medium.starts_with(prefix)) {
    std::size_t open = medium.find('(');
    std::size_t close = medium.rfind(')');
    // Without its closing parenthesis the name is not a custom one and matches no row.
    if (open != std::string::npos && close != std::string::npos && close > open) {
      customName = medium.substr(open + 1, close - open - 1);
      medium.resize(open);
      custom = true;
    }
  }
  using Rows = std::span<const std::pair<const char*, const char*>>;
  for (const auto& [device, option] : colour ? Rows(kPaperColours) : Rows(kPaperTypes)) {
    if (medium == device) {
      if (!custom) customName.clear();
      return option;
    }
  }
  // The key matched no row, so the custom name is discarded. The search goes on with the shortened
  // key, comparing it with the first "*TalvexName:" value of each option.
  customName.clear();
  const std::string feature = colour ? "PaperColor" : "PaperType";
  // An option without the keyword names no medium (not even the empty one).
  for (const std::string& option : Options(dataMgr, feature)) {
    std::vector<std::string> values;
    if (dataMgr->GetOptionKeyword(feature, option, "*TalvexName:", values) == S_OK && !values.empty() &&
        values.front() == medium)
      return option;
  }
  return kUndefined;
}

bool GatherTrays(IDataMgr_UI* dataMgr, IAdcAnswers& device, bool highCapacity, AdcTrayEntries& entries) {
  entries = {};
  WORD count = 0;
  // A device claiming more trays than any has gives no tray a meaning: nothing is asked.
  if (!IsAdcAnswer(device.GetTrayCount(&count)) || count > kAdcMaxTrays) return false;
  const UINT codePage = GetDeviceCodePage(dataMgr->GetModelMgr());
  // Results are collected here and moved out only after the last tray. A tray that fails halfway
  // therefore leaves `entries` empty, not partly filled.
  AdcTrayEntries gathered;
  for (DWORD i = 0; i < count; ++i) {
    // The tray at index 4 is neither read nor reported. The later ones keep their place: index 5
    // still enters MapTrayNumber as 6.
    if (i == 4) continue;
    std::array<BYTE, kAdcTrayRecordSize> record{};
    if (!IsAdcAnswer(device.GetTray(i, record.data()))) return false;
    const std::string k = std::to_string(MapTrayNumber(highCapacity, static_cast<int>(i) + 1));
    const LONG width = ReadInt32(record.data(), kAdcTrayWidth);
    const LONG length = ReadInt32(record.data(), kAdcTrayLength);
    const std::string size = TrayPaperSize(dataMgr, width, length);
    std::string typeName, colourName;
    const std::string type =
        TrayMediaOption(dataMgr, reinterpret_cast<const char*>(record.data() + kAdcTrayMediaType), false, typeName);
    const std::string colour = TrayMediaOption(
        dataMgr, reinterpret_cast<const char*>(record.data() + kAdcTrayMediaColour), true, colourName);
    gathered.values.emplace_back("PaperSize_Tray" + k, size);
    gathered.values.emplace_back("PaperDirection_Tray" + k, TrayPaperDirection(size, width, length));
    gathered.values.emplace_back("PaperType_Tray" + k, type);
    gathered.values.emplace_back("PaperColor_Tray" + k, colour);
    gathered.values.emplace_back("PaperWidth_Tray" + k, std::to_string(width));
    gathered.values.emplace_back("PaperLength_Tray" + k, std::to_string(length));
    // Only media matched as custom carry a name. Two trays with the same custom option share one
    // feature, and the later tray's name replaces the earlier one. A name that cannot be converted
    // becomes an empty text, which leaves the feature cleared when it is applied.
    for (const auto& [option, custom] : {std::pair{&type, &typeName}, std::pair{&colour, &colourName}})
      if (!custom->empty())
        gathered.customNames[*option + "_CustomName"] = qv::MultiByteToWide(codePage, *custom).value_or(u"");
  }
  entries = std::move(gathered);
  return true;
}

// All custom names are cleared before the new ones are set, so a name from an earlier reading does
// not outlive the medium it belonged to. The tray values follow last, in the order they were
// gathered. Results of the setters are not checked, so one refused value does not stop the rest.
void ApplyTrays(IDataMgr_UI* dataMgr, const AdcTrayEntries& entries) {
  // The wide setter refuses an empty text: the names are cleared with the plain one.
  for (const char* feature : kCustomNameFeatures) dataMgr->SetValue(feature, "");
  for (const auto& [feature, name] : entries.customNames) dataMgr->SetCurrentOptionW(feature, name);
  for (const auto& [feature, option] : entries.values) dataMgr->SetValue(feature, option);
}

}  // namespace Qvpf
