// libFuzzer target: a pretend device answering auto-configuration, read through every installable
// option rule and the tray rules as a sheet reads a real one: any answer code, booleans and
// integers of any value, a tray count of any size, and tray records whose size fields hold any
// number and whose media names fill their 64 bytes without a NUL; and a firmware limit of the
// model's first firmware option of any text.
//
// Every entry a rule makes names an option the model has, or a value the rule is known to write
// (a count, a creep size, a custom size); a tray count over the most a device has gathers nothing;
// the trays gathered are never more than a device has, each with its six features, a size that
// is an option, a custom size or "*Undefined", and a type and colour never blank.
//
// Input: byte 0: bit 0 high-capacity trays, bit 1 the trimmer installed in the model, bit 2 the
// three-tray option hidden; byte 1: the length of the firmware limit text, which follows; 2 bytes:
// the length of the option rules' answers, which follow; the rest the tray rules' answers. Answers
// come in the order they are asked: each a code byte (0 and 1 answer, as the library's 0 and 8;
// others refuse) and, for an answer, its value: 2 bytes for a boolean or a tray count, 4 for an
// integer, 552 for a tray record (a short input is padded with its last byte). Once its answers
// are used up, every question is refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "platform/outside/qvadc/qvadc.h"
#include "ui/controls/adc_device_answers.h"
#include "ui/controls/tests/adc_table_model.h"

namespace {

// The features auto-configuration reaches, with their options and keywords.
class CAdcModel : public Qvpf::test::CAdcTableModel {
 public:
  std::set<std::string> hiddenTrayCompositions;

  bool GetOptionsInfo(const std::string& feature, Qvpf::CCstOptionsInfo& info) override {
    if (feature == "TrayComposition")
      for (const auto& option : hiddenTrayCompositions) info.Add(option, 9, "");
    return true;
  }
  bool Lists(const std::string& feature, const std::string& option) const {
    auto it = options.find(feature);
    return it != options.end() && std::find(it->second.begin(), it->second.end(), option) != it->second.end();
  }
};

// The device: its answers read in turn from the input.
class CPretendDevice : public Qvpf::IAdcAnswers {
 public:
  CPretendDevice(const std::uint8_t* bytes, std::size_t size) : at_(bytes), end_(bytes + size) {}

  INT GetBoolean(const char*, WORD* value) override { return Answer(value); }
  INT GetInteger(const char*, LONG* value) override { return Answer(value); }
  INT GetTrayCount(WORD* count) override { return Answer(count); }
  INT GetTray(DWORD, BYTE* record) override {
    const INT code = Code();
    if (!Qvpf::IsAdcAnswer(code)) return code;
    const std::size_t taken = std::min<std::size_t>(end_ - at_, qv::outside::kAdcTrayRecordSize);
    std::memcpy(record, at_, taken);
    std::memset(record + taken, taken ? at_[taken - 1] : 'x', qv::outside::kAdcTrayRecordSize - taken);
    at_ += taken;
    return code;
  }

 private:
  INT Code() {
    if (at_ == end_) return 2;
    const std::uint8_t code = *at_++;
    return code == 0 ? 0 : code == 1 ? 8 : code;
  }
  template <class T>
  INT Answer(T* value) {
    const INT code = Code();
    if (!Qvpf::IsAdcAnswer(code)) return code;
    std::uint32_t read = 0;
    for (std::size_t i = 0; i < sizeof(T) && at_ != end_; ++i) read |= std::uint32_t{*at_++} << (8 * i);
    *value = static_cast<T>(read);
    return code;
  }

  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

const char* const kRuleFeatures[] = {"ROMVersion",
                                     "HardDisk",
                                     "RamDisk",
                                     "EnvelopeTraySetting",
                                     "EnvelopeFuser",
                                     "SmallSizeFeederSetting",
                                     "DuplexOption",
                                     "InstalledMemory",
                                     "SeparatorsCoversTray",
                                     "TrayComposition",
                                     "OffsetCatchTray",
                                     "HCFTray",
                                     "SideOutputTray",
                                     "Finisher",
                                     "HolePunchingSettings",
                                     "BookletTray",
                                     "TriFoldOutputTray",
                                     "TrimmerSquareFold",
                                     "CoilPunch",
                                     "MaxBookletNumber",
                                     "InnerOutputTray",
                                     "MailboxTray",
                                     "PermissionMailbox1",
                                     "PermissionMailbox10",
                                     "FaxModule",
                                     "FaxKit2",
                                     "PhonebookExpansion",
                                     "Stacker",
                                     "CancelGlossLimitation",
                                     "RegionalPaperSetting",
                                     "SwitchPaperSize",
                                     "SpeedModeSetting",
                                     "MinDigitPasscode",
                                     "SelectAccountingID",
                                     "NormalPaperCreepSize",
                                     "ThickPaperCreepSize"};

bool IsWholeNumber(const std::string& text, std::size_t maxDigits) {
  const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  return text.size() > start && text.size() - start <= maxDigits &&
         std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// An entry of the rules' map: an option of its feature, or one of the values a rule writes itself.
bool IsKnownEntry(const CAdcModel& model, const std::string& feature, const std::string& value) {
  static const std::set<std::string> kFree = {"True", "False", "None"};
  if (model.Lists(feature, value) || kFree.count(value)) return true;
  if (feature == "MaxBookletNumber")
    return value.rfind("MaxBookletNum_", 0) == 0 && IsWholeNumber(value.substr(14), 3) && value[14] != '-';
  if (feature == "MinDigitPasscode") return IsWholeNumber(value, 2) && value[0] != '-';
  if (feature.find("CreepSize") != std::string::npos) return IsWholeNumber(value, 10) || value.empty();
  static const std::set<std::string> kRuleOptions = {
      "2Tray",         "3Tray",      "4Tray",     "4TrayHC",   "AFinisher", "BFinisher", "CFinisher", "DFinisher",
      "DFinisherFold", "SBFinisher", "HCF1",      "HCF2",      "HCF1A3",    "HCF2A3",    "HCF1A3_31", "2_Holes",
      "3_Holes",       "4_Holes",    "2_3_Holes", "2_4_Holes", "3_4Holes",  "Mm",        "Inch",      "Legal13",
      "Kai",           "Legal",      "Taiwan",    "GCO",       "UserID",    "AccountID", "Both"};
  return kRuleOptions.count(value) != 0;
}

// A tray's paper size: an option, "*Undefined", or "*Size:S,L" with 1 <= S <= L.
bool IsTraySize(const CAdcModel& model, const std::string& value) {
  if (value == "*Undefined" || model.Lists("PaperSize", value)) return true;
  long long s = 0, l = 0;
  char tail = 0;
  return std::sscanf(value.c_str(), "*Size:%lld,%lld%c", &s, &l, &tail) == 2 && s >= 1 && s <= l;
}

}  // namespace

int FuzzAdcDevice(const std::uint8_t* bytes, std::size_t size) {
  if (size < 4 || size > 16384) return 0;
  const std::uint8_t flags = bytes[0];
  const std::size_t limitLength = std::min<std::size_t>(bytes[1], size - 4);
  const std::uint8_t* answers = bytes + 2 + limitLength;
  const std::size_t answersSize = std::min<std::size_t>(answers[0] | (answers[1] << 8), size - 4 - limitLength);
  CAdcModel model;
  model.values = {{"TrimmerSquareFold", flags & 2 ? "True" : "False"}};
  model.FillAdcTables();
  model.optionKeywords[{"ROMVersion", "Rom1", "*Talvex_ROMLimit:"}] = {
      std::string(reinterpret_cast<const char*>(bytes + 2), limitLength)};
  if (flags & 4) model.hiddenTrayCompositions.insert("3Tray");
  CPretendDevice device(answers + 2, answersSize);
  CPretendDevice trays(answers + 2 + answersSize, size - 4 - limitLength - answersSize);

  Qvpf::AdcOptionMap map;
  for (const char* feature : kRuleFeatures)
    if (!Qvpf::FillInstallableOption(&model, device, feature, map)) __builtin_trap();
  for (const auto& [feature, value] : map)
    if (!IsKnownEntry(model, feature, value)) __builtin_trap();

  Qvpf::AdcTrayEntries entries;
  if (!Qvpf::GatherTrays(&model, trays, flags & 1, entries)) {
    if (!entries.values.empty() || !entries.customNames.empty()) __builtin_trap();
    return 0;
  }
  if (entries.values.size() % 6 != 0 || entries.values.size() / 6 > Qvpf::kAdcMaxTrays) __builtin_trap();
  for (std::size_t i = 0; i < entries.values.size(); i += 6) {
    const std::string& size = entries.values[i].second;
    if (!IsTraySize(model, size)) __builtin_trap();
    const std::string& type = entries.values[i + 2].second;
    const std::string& colour = entries.values[i + 3].second;
    if (type != "*Undefined" && type.empty()) __builtin_trap();
    if (colour != "*Undefined" && colour.empty()) __builtin_trap();
  }
  for (const auto& [feature, name] : entries.customNames)
    if (name.size() > qv::outside::kAdcTrayNameBytes) __builtin_trap();
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return FuzzAdcDevice(data, size); }
#endif
