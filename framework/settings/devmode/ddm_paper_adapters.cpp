/*
 * Translates between the numbers of the paper ids and the option texts kept in a DEVMODE. Reads
 * fetch a feature's option and turn it into a number, in most adapters through the option's
 * "*DdmMap:" attribute or its place in a list; writes search the other way and store the option
 * found. The tray adapter first maps an id to a tray feature, exchanging ids when a feeder is
 * selected, and its size, width and length ids depend on each other. Form codes and the custom
 * form ids share one numbering, the position in the list of DdmFormsList, so its order matters to
 * both.
 */
#include "framework/settings/devmode/ddm_paper_adapters.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/number_parse.h"
#include "framework/settings/devmode/form.h"

namespace Qvpf {
namespace {

constexpr const char* kSameAsPaperSize = "SameAsPaperSize";
constexpr const char* kUndefined = "*Undefined";
// How many form positions have a code: 5 from 0x106 and 15 from 0x11F. The custom form ids also
// cover 20 forms.
constexpr std::size_t kFormPositions = 20;

// The first "*DdmMap:" number of an option.
bool FirstDdmMap(CDeviceModelMgr* manager, const std::string& feature, const std::string& option, LONG* number) {
  // On false the caller's number is left as it was, so callers either preset it or use it only
  // after true.
  std::vector<std::string> values;
  if (manager->GetOptionAttributeValues(feature, option, "*DdmMap:", values) != S_OK || values.empty()) return false;
  *number = StringToNumberA(values.front());
  return true;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Callers multiply in 64 bits and test here before they write, so that a scaled value never wraps
// into a wrong but plausible LONG.
bool FitsLong(std::int64_t value) {
  return value >= std::numeric_limits<LONG>::min() && value <= std::numeric_limits<LONG>::max();
}

// The paper-size numbers of the "OutputPaperSize" options other than the same-as-paper one, in the
// description's order: what both output paper size adapters list.
void AppendOutputPaperNumbers(CDeviceModelMgr* manager, std::vector<LONG>& values) {
  // The names come from "OutputPaperSize" but their numbers are looked up under "PaperSize". An
  // option without a number there is left out, so the list can be shorter than the option list.
  std::vector<std::string> names;
  if (manager->GetOptionNames("OutputPaperSize", names, 0) != S_OK) return;
  for (const auto& option : names) {
    LONG number = 0;
    if (option != kSameAsPaperSize && FirstDdmMap(manager, "PaperSize", option, &number)) values.push_back(number);
  }
}

// --- the tray id table ---

using Attribute = CDdmAdpt_PaperInDevice::Attribute;

// One attribute of the trays with its two id ranges: 15 base ids and 5 extra ids. For the paper
// size these are 0x1801 to 0x180F and 0x184C to 0x1850.
struct TrayAttribute {
  Attribute kind;
  const char* prefix;
  WORD base;   // B + 0 .. B + 14
  WORD extra;  // E + 0 .. E + 4
};
// The ranges of all rows are disjoint, which lets AttributeOfId stop at the first row that holds
// the id. A changed base must keep that.
constexpr TrayAttribute kTrayAttributes[] = {
    {CDdmAdpt_PaperInDevice::kSize, "PaperSize", 0x1801, 0x184C},
    {CDdmAdpt_PaperInDevice::kDirection, "PaperDirection", 0x1810, 0x185B},
    {CDdmAdpt_PaperInDevice::kType, "PaperType", 0x181F, 0x186A},
    {CDdmAdpt_PaperInDevice::kWidth, "PaperWidth", 0x182E, 0x1879},
    {CDdmAdpt_PaperInDevice::kLength, "PaperLength", 0x183D, 0x1888},
    {CDdmAdpt_PaperInDevice::kColor, "PaperColor", 0x1897, 0x18A6},
};
constexpr WORD kBaseIds = 15;
constexpr WORD kExtraIds = 5;
// The order in which the ids of one tray position are declared.
constexpr Attribute kDeclareOrder[] = {CDdmAdpt_PaperInDevice::kWidth, CDdmAdpt_PaperInDevice::kLength,
                                       CDdmAdpt_PaperInDevice::kSize,  CDdmAdpt_PaperInDevice::kDirection,
                                       CDdmAdpt_PaperInDevice::kType,  CDdmAdpt_PaperInDevice::kColor};
// The offsets from a tray's paper-size id to its width and length ids.
constexpr WORD kWidthFromSize = 0x182E - 0x1801;
// Size to width is 0x2D and size to length 0x3C, in the extra ranges as well as the base ranges
// (0x1879 - 0x184C is also 0x2D, 0x1888 - 0x184C also 0x3C). One pair of offsets therefore serves
// both, and the table must keep this spacing.
constexpr WORD kLengthFromSize = 0x183D - 0x1801;

const TrayAttribute* AttributeOfId(WORD id) {
  for (const auto& attribute : kTrayAttributes)
    if ((id >= attribute.base && id < attribute.base + kBaseIds) ||
        (id >= attribute.extra && id < attribute.extra + kExtraIds))
      return &attribute;
  return nullptr;
}

const TrayAttribute& AttributeOfKind(Attribute kind) {
  for (const auto& attribute : kTrayAttributes)
    if (attribute.kind == kind) return attribute;
  // Not reached for the kinds in kDeclareOrder, since each has a row; it only gives the function a
  // result on every path.
  return kTrayAttributes[0];
}

// The id pairs that a feeder option exchanges, as offsets: an extra id E + j and a base id B + k.
struct HcfExchange {
  const char* option;
  WORD extra;
  WORD base;
};
// Offsets inside the base range, not tray numbers: LookUp gives offset 6 the suffix "_Tray7" and
// offset 10 the suffix "_Tray8".
constexpr WORD kTray7 = 6;
constexpr WORD kTray8 = 10;
// "HCF2A3" has two rows because it exchanges two pairs, so a search must go on after a row whose
// option matches but whose ids do not.
constexpr HcfExchange kHcfExchanges[] = {
    {"HCF1A3", 0, kTray7},
    {"HCF2", 1, kTray7},
    {"HCF2A3", 2, kTray7},
    {"HCF2A3", 3, kTray8},
};

}  // namespace

// Asks for the forms anew on each call and gives an empty list when there is no CForm. A form's
// index here is its identity for the form codes, the custom size ids and the name ids, so users of
// the list must not filter it before counting.
std::vector<FormRecord> DdmFormsList(CDeviceModelMgr* manager) {
  std::vector<FormRecord> list;
  if (CForm* forms = CForm::GetInstance(manager)) forms->EnumForms(list, kEnumCommonForms | kEnumLocalForms, false);
  return list;
}

// Positions 0 to 4 give 0x106 to 0x10A and positions 5 to 19 give 0x11F to 0x12D; position 7, for
// example, gives 0x11F + 2 = 0x121. A later position has no code and gives 0.
LONG DdmFormPositionCode(std::size_t position) {
  if (position < 5) return 0x106 + static_cast<LONG>(position);
  if (position < kFormPositions) return 0x11F + static_cast<LONG>(position - 5);
  return 0;
}

// The inverse of DdmFormPositionCode: 0x121 gives 2 + 5 = 7. It knows nothing of the forms list,
// so the caller has to check the position against the list's size.
bool DdmFormPositionOfCode(LONG code, std::size_t* position) {
  if (code >= 0x106 && code <= 0x10A) {
    *position = static_cast<std::size_t>(code - 0x106);
    return true;
  }
  if (code >= 0x11F && code <= 0x12D) {
    *position = static_cast<std::size_t>(code - 0x11F) + 5;
    return true;
  }
  return false;
}

// --- output paper size ---

CDdmAdpt_OutputPaperSize::CDdmAdpt_OutputPaperSize(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_OutputPaperSize::GetIds(std::vector<WORD>& ids) { ids.push_back(0x106); }

HRESULT CDdmAdpt_OutputPaperSize::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  if (!value) return E_FAIL;
  // For every kind but "QNT", "FitToNewPage" at "Off" decides the answer before "OutputPaperSize"
  // is looked at, because that option can still hold an earlier size. With "QNT", same-as-paper is
  // told by the option itself.
  std::string pdl, fit;
  if (ReadOption(devmode, size, "PDLKind", pdl) == S_OK && pdl != "QNT" &&
      ReadOption(devmode, size, "FitToNewPage", fit) == S_OK && fit == "Off") {
    *value = kDdmPaperSameAsPaper;
    return S_OK;
  }
  std::string option;
  if (ReadOption(devmode, size, "OutputPaperSize", option) != S_OK) return E_FAIL;
  if (option == kSameAsPaperSize) {
    *value = kDdmPaperSameAsPaper;
    return S_OK;
  }
  std::string number;
  GetDmPaperSizeForOption(number, Manager(), option);
  *value = StringToNumberA(number);
  return S_OK;
}

HRESULT CDdmAdpt_OutputPaperSize::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  // Mirrors GetValue: "QNT" stores same-as-paper as an option, the other kinds by turning
  // "FitToNewPage" off, which leaves the stored size alone.
  if (value == kDdmPaperSameAsPaper) {
    std::string pdl;
    const HRESULT hr = ReadOption(devmode, size, "PDLKind", pdl);
    if (hr != S_OK) return hr;
    return pdl == "QNT" ? WriteOption(devmode, size, "OutputPaperSize", kSameAsPaperSize)
                        : WriteOption(devmode, size, "FitToNewPage", "Off");
  }
  bool wrote = false;
  HRESULT last = E_FAIL;
  std::vector<std::string> names;
  const HRESULT namesRead = Manager()->GetOptionNames("PaperSize", names, 0);
  if (namesRead == S_OK) {
    for (const auto& option : names) {
      std::string number;
      GetDmPaperSizeForOption(number, Manager(), option);
      if (StringToNumberA(number) != value) continue;
      // Fitting has to be on with a real size, or GetValue would go on answering same-as-paper.
      // The result returned is that of the size write below.
      WriteOption(devmode, size, "FitToNewPage", "On");
      last = WriteOption(devmode, size, "OutputPaperSize", option);
      wrote = true;
      break;
    }
  }
  // The two long sizes are written by fixed option names, whether or not the search above found a
  // number for them. If it did, this write comes later and decides both the stored option and the
  // result.
  if (value == kDdmPaperLongA || value == kDdmPaperLongB) {
    WriteOption(devmode, size, "FitToNewPage", "On");
    last = WriteOption(devmode, size, "OutputPaperSize", value == kDdmPaperLongA ? "LONG_A" : "LONG_B");
    wrote = true;
  }
  if (wrote) return last;
  // A code that no paper size carries changed nothing: that is no success.
  return FAILED(namesRead) ? namesRead : E_FAIL;
}

bool CDdmAdpt_OutputPaperSize::GetValueList(WORD, std::vector<LONG>& values) {
  // Same-as-paper is put in by hand because the helper skips that option.
  values.push_back(kDdmPaperSameAsPaper);
  AppendOutputPaperNumbers(Manager(), values);
  return true;
}

CDdmAdpt_OutputPaperSize_PS::CDdmAdpt_OutputPaperSize_PS(CDeviceModelMgr* manager)
    : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_OutputPaperSize_PS::GetIds(std::vector<WORD>& ids) { ids.push_back(0x106); }

HRESULT CDdmAdpt_OutputPaperSize_PS::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  if (!value) return E_FAIL;
  // The booklet pair is asked first and wins only if it is on and its size has a number; otherwise
  // the plain pair is tried. If neither is on, same-as-paper remains. A plain size without a
  // number gives kDdmPaperNoNumber, so a failed read never fails the call.
  LONG result = kDdmPaperSameAsPaper;
  std::string flag, option;
  LONG number = 0;
  if (ReadOption(devmode, size, "BookletFitToNewPage", flag) == S_OK && flag == "On" &&
      ReadOption(devmode, size, "BookletOutputPaperSize", option) == S_OK &&
      FirstDdmMap(Manager(), "BookletOutputPaperSize", option, &number)) {
    result = number;
  } else if (ReadOption(devmode, size, "FitToNewPage", flag) == S_OK && flag == "On" &&
             ReadOption(devmode, size, "OutputPaperSize", option) == S_OK) {
    result = FirstDdmMap(Manager(), "PaperSize", option, &number) ? number : kDdmPaperNoNumber;
  }
  *value = result;
  return S_OK;
}

HRESULT CDdmAdpt_OutputPaperSize_PS::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  std::string booklet;
  HRESULT hr = ReadOption(devmode, size, "BookletFitToNewPage", booklet);
  if (hr != S_OK) return hr;
  // The booklet switch chooses which pair of features is written, and any text other than "Off"
  // chooses the booklet pair. If the switch cannot be read, nothing is written.
  const bool bookletOff = booklet == "Off";
  if (value == kDdmPaperSameAsPaper)
    return bookletOff ? WriteOption(devmode, size, "FitToNewPage", "Off")
                      : WriteOption(devmode, size, "BookletFitToNewPage", "Off");
  const char* list = bookletOff ? "OutputPaperSize" : "BookletOutputPaperSize";
  std::vector<std::string> names;
  hr = Manager()->GetOptionNames(list, names, 0);
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  // The first option carrying the number wins if several share it. With booklet fitting already
  // on, only the size is written; in the plain case "FitToNewPage" is turned on too, since
  // GetValue ignores the size without it.
  for (const auto& option : names) {
    LONG number = 0;
    if (!FirstDdmMap(Manager(), list, option, &number) || number != value) continue;
    if (!bookletOff) return WriteOption(devmode, size, "BookletOutputPaperSize", option);
    WriteOption(devmode, size, "FitToNewPage", "On");
    return WriteOption(devmode, size, "OutputPaperSize", option);
  }
  // A code that no option carries changed nothing: that is no success.
  return E_FAIL;
}

bool CDdmAdpt_OutputPaperSize_PS::GetValueList(WORD, std::vector<LONG>& values) {
  AppendOutputPaperNumbers(Manager(), values);
  return true;
}

// --- paper in the trays ---

CDdmAdpt_PaperInDevice::CDdmAdpt_PaperInDevice(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {}

// Has three outcomes: false for an id outside the table, true with a feature name, and true with
// an empty name for a declared id that has no tray behind it. For example 0x1807 (k = 6) gives
// "PaperSize_Tray7", 0x180B (k = 10) "PaperSize_Tray8" and 0x1808 an empty name. Extra ids come
// out empty too, so they reach a tray only through Exchange.
bool CDdmAdpt_PaperInDevice::LookUp(WORD id, Attribute* attribute, std::string& feature) {
  const TrayAttribute* row = AttributeOfId(id);
  if (!row) return false;
  *attribute = row->kind;
  feature.clear();
  if (id >= row->base && id < row->base + kBaseIds) {
    const int k = id - row->base;
    if (k <= kTray7) feature = std::string(row->prefix) + "_Tray" + std::to_string(k + 1);
    if (k == kTray8) feature = std::string(row->prefix) + "_Tray8";
  }
  return true;
}

// Declares 120 ids, the six attributes of one position together: 15 x 6 base ids, then 5 x 6 extra
// ids.
void CDdmAdpt_PaperInDevice::GetIds(std::vector<WORD>& ids) {
  for (WORD k = 0; k < kBaseIds; ++k)
    for (Attribute kind : kDeclareOrder) ids.push_back(AttributeOfKind(kind).base + k);
  for (WORD j = 0; j < kExtraIds; ++j)
    for (Attribute kind : kDeclareOrder) ids.push_back(AttributeOfKind(kind).extra + j);
}

// Succeeds without adding a value, so the caller's list stays as it was.
bool CDdmAdpt_PaperInDevice::GetValueList(WORD, std::vector<LONG>&) { return true; }

// Tells what feeders the model offers, not which one the DEVMODE selects: 0 for none, 2 if an
// option with two high-capacity names "HCF2" or "HCF2A3" is listed, else 1. Exchange reads the
// selected one.
int CDdmAdpt_PaperInDevice::FeederKind() {
  std::vector<std::string> names;
  if (Manager()->GetOptionNames("HCFTray", names, 0) != S_OK || names.empty()) return 0;
  return Contains(names, "HCF2") || Contains(names, "HCF2A3") ? 2 : 1;
}

// Swaps ids in both directions, so applying it twice gives the first id back. With "HCF2A3"
// selected, 0x184E and 0x1807 change places, as do 0x184F and 0x180B: 0x184E then reaches
// "PaperSize_Tray7", while 0x1807 becomes an id without a tray. An unread or unlisted feeder
// changes nothing.
WORD CDdmAdpt_PaperInDevice::Exchange(DEVMODEW* devmode, DWORD size, WORD id) {
  std::string feeder;
  const TrayAttribute* row = AttributeOfId(id);
  if (!row || ReadOption(devmode, size, "HCFTray", feeder) != S_OK) return id;
  for (const auto& pair : kHcfExchanges) {
    if (feeder != pair.option) continue;
    const WORD extra = row->extra + pair.extra;
    const WORD base = row->base + pair.base;
    if (id == extra) return base;
    if (id == base) return extra;
  }
  return id;
}

// False only for a direction read as "FB"; a failed read counts as true. The flag decides which of
// "SEF" and "LEF" is 2 and which is 1, and GetValue and SetValue must use it alike for a direction
// to come back unchanged.
bool CDdmAdpt_PaperInDevice::FeedFlag(DEVMODEW* devmode, DWORD size) {
  std::string direction;
  return !(ReadOption(devmode, size, "pfsst_FeedDirection", direction) == S_OK && direction == "FB");
}

// Returns the first option in list order whose number matches. Options without a number are passed
// over, and on false the caller's text is untouched, which lets SetValue try a second list.
bool CDdmAdpt_PaperInDevice::FindOptionByNumber(const char* feature, LONG value, std::string& option,
                                                bool skipSameAsPaper) {
  std::vector<std::string> names;
  if (Manager()->GetOptionNames(feature, names, 0) != S_OK) return false;
  for (const auto& name : names) {
    LONG number = 0;
    if (skipSameAsPaper && name == kSameAsPaperSize) continue;
    if (FirstDdmMap(Manager(), feature, name, &number) && number == value) {
      option = name;
      return true;
    }
  }
  return false;
}

HRESULT CDdmAdpt_PaperInDevice::GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (!value) return E_FAIL;
  std::string composition;
  const bool fourTrayHc =
      ReadOption(devmode, size, "TrayComposition", composition) == S_OK && composition == "4TrayHC";
  const int feeder = FeederKind();
  // From here on the exchanged id is used, including in the tray tests below, which therefore
  // speak of the tray really read and not of the id asked for.
  const WORD tray = feeder != 0 ? Exchange(devmode, size, id) : id;
  Attribute attribute{};
  std::string feature;
  if (!LookUp(tray, &attribute, feature)) return E_FAIL;
  // A declared id without a tray answers 0 with success, unlike an id outside the table.
  if (feature.empty()) {
    *value = 0;
    return S_OK;
  }
  std::string option;
  switch (attribute) {
    case kSize:
      return GetSize(devmode, size, tray, feature, feeder, fourTrayHc, value);
    case kDirection: {
      const HRESULT hr = ReadOption(devmode, size, feature.c_str(), option);
      if (hr != S_OK) return hr;
      // With the flag set "SEF" is 2 and "LEF" is 1, without it the reverse; any other text, such
      // as "*Undefined", is 0.
      const bool flag = FeedFlag(devmode, size);
      *value = option == "SEF" ? (flag ? 2 : 1) : option == "LEF" ? (flag ? 1 : 2) : 0;
      return S_OK;
    }
    case kType:
    case kColor: {
      const char* list = attribute == kType ? "PaperType" : "PaperColor";
      // 28 is also the number that SetValue turns into "*Undefined" for a type, so an undefined
      // type survives a read and a write.
      const LONG fallback = attribute == kType ? 28 : 0;
      const HRESULT hr = ReadOption(devmode, size, feature.c_str(), option);
      // The fallback is stored even when the read failed, with the failure returned. An empty
      // option gives the fallback and success.
      if (hr != S_OK || option.empty()) {
        *value = fallback;
        return hr;
      }
      std::vector<std::string> names;
      if (Manager()->GetOptionNames(list, names, 0) != S_OK || !Contains(names, option)) {
        names.clear();
        // A type that a write took from the bypass tray's list reads back as its own number.
        if (attribute == kType && Manager()->GetOptionNames("BypassPaperType", names, 0) == S_OK &&
            Contains(names, option)) {
          list = "BypassPaperType";
        } else {
          *value = fallback;
          return S_OK;
        }
      }
      std::vector<std::string> numbers;
      const HRESULT read = Manager()->GetOptionAttributeValues(list, option, "*DdmMap:", numbers);
      // An option that is listed but has no number is an error, whereas an option in no list gives
      // the fallback. A success code other than S_OK is turned into E_FAIL, so that no value goes
      // missing under a success.
      if (read != S_OK || numbers.empty()) return FAILED(read) ? read : E_FAIL;
      *value = StringToNumberA(numbers.front());
      return S_OK;
    }
    case kWidth:
    case kLength: {
      const HRESULT hr = ReadOption(devmode, size, feature.c_str(), option);
      if (hr != S_OK) return hr;
      // The option text holds a hundred times the id's value: "297000" gives 2970. The division
      // drops any remainder.
      LONG number = AsciiToLongA(option.c_str()) / 100;
      // Trays 3 and 4 are not there with the four-tray high-capacity composition, trays 5 and 6
      // only with it.
      const bool tray34 = tray == 0x1830 || tray == 0x1831 || tray == 0x183F || tray == 0x1840;
      // Widths are 0x182E + k and lengths 0x183D + k, so 0x1832 and 0x1841 (k = 4) are the width
      // and length of "_Tray5".
      const bool tray56 = tray == 0x1832 || tray == 0x1833 || tray == 0x1841 || tray == 0x1842;
      if ((fourTrayHc && tray34) || (!fourTrayHc && tray56)) number = 0;
      *value = number;
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT CDdmAdpt_PaperInDevice::GetSize(DEVMODEW* devmode, DWORD size, WORD id, const std::string& feature, int feeder,
                                        bool fourTrayHc, LONG* value) {
  // Takes the id after the exchange. Offsets 2 and 3 (trays 3 and 4) are undefined with "4TrayHC",
  // offsets 4 and 5 (trays 5 and 6) without it, whatever option the DEVMODE still holds for them.
  if (fourTrayHc ? (id == 0x1803 || id == 0x1804) : (id == 0x1805 || id == 0x1806)) {
    *value = kDdmPaperUndefined;
    return S_OK;
  }
  std::string option;
  std::vector<std::string> names;
  if (ReadOption(devmode, size, feature.c_str(), option) != S_OK ||
      Manager()->GetOptionNames("OutputPaperSize", names, 0) != S_OK)
    return S_OK;
  if (Contains(names, option)) {
    LONG number = 0;
    if (FirstDdmMap(Manager(), "OutputPaperSize", option, &number)) {
      *value = number;
      return S_OK;
    }
    // A common form: coded by its position in the forms list.
    const auto forms = DdmFormsList(Manager());
    *value = kDdmPaperCustom;
    // The index counts local forms too, although only a common form may match, because SetSize
    // uses the code as an index into the whole list. A match at index 6 gives 0x120; one at index
    // 20 or later has no code and stays kDdmPaperCustom.
    for (std::size_t i = 0; i < forms.size(); ++i) {
      if (forms[i].OptionName != option || forms[i].FormType != kFormTypeCommon) continue;
      if (i < kFormPositions) *value = DdmFormPositionCode(i);
      break;
    }
    return S_OK;
  }
  // The text form that SetSize writes for a size matching no form; the numbers in it are not
  // needed here, as the width and length ids give them.
  if (option.rfind("*Size:", 0) == 0) {
    *value = kDdmPaperCustom;
    return S_OK;
  }
  // What is left is undefined for a tray that the feeder kind provides and 0 for one it does not.
  // Kind 0 has the ids up to 0x1806, kind 1 adds 0x1807 and kind 2 adds 0x180B as well.
  const bool exists = feeder == 0 ? id < 0x1807 : feeder == 1 ? id < 0x1808 : (id < 0x1808 || id == 0x180B);
  *value = exists ? kDdmPaperUndefined : 0;
  return S_OK;
}

HRESULT CDdmAdpt_PaperInDevice::SetSize(DEVMODEW* devmode, DWORD size, WORD callerId, const std::string& feature,
                                        LONG value) {
  // 0 is what GetValue gives for a tray that is not there, so writing it back succeeds and leaves
  // the DEVMODE alone.
  if (value == 0) return S_OK;
  if (value == kDdmPaperUndefined) return WriteOption(devmode, size, feature.c_str(), kUndefined);
  std::size_t position = 0;
  if (DdmFormPositionOfCode(value, &position)) {
    const auto forms = DdmFormsList(Manager());
    if (position >= forms.size()) return S_OK;
    return WriteOption(devmode, size, feature.c_str(), forms[position].OptionName);
  }
  if (value == kDdmPaperCustom) {
    // Both dimensions are taken from the tray's own ids, derived from the id before the exchange
    // because GetValue does the exchange itself; an exchanged id would be swapped back. A
    // dimension that cannot be read counts as 0.
    LONG width = 0, length = 0;
    if (ReadId(devmode, size, static_cast<WORD>(callerId + kWidthFromSize), &width) != S_OK) width = 0;
    if (ReadId(devmode, size, static_cast<WORD>(callerId + kLengthFromSize), &length) != S_OK) length = 0;
    // Allows a difference of up to 100 in the ids' units, in either orientation. A tray of 2150 x
    // 2970 thus takes a form of 210000 x 297000 (2100 x 2970 after the division), and so does 2970
    // x 2150. The first such form wins and its name is stored instead of a size text.
    const auto near = [](std::int64_t a, std::int64_t b) { return (a > b ? a - b : b - a) <= 100; };
    for (const auto& form : DdmFormsList(Manager())) {
      const std::int64_t w = form.Width / 100, l = form.Length / 100;
      if ((near(w, width) && near(l, length)) || (near(w, length) && near(l, width)))
        return WriteOption(devmode, size, feature.c_str(), form.OptionName);
    }
    // The size text takes the tray's numbers back in the option's units; a size that has none
    // there is refused rather than written wrapped.
    const std::int64_t w = std::int64_t{width} * 100, l = std::int64_t{length} * 100;
    // With a 32-bit LONG the largest dimension accepted is 21474836, giving 2147483600; 21474837
    // is refused.
    if (!FitsLong(w) || !FitsLong(l)) return E_FAIL;
    // The range check keeps each number to 11 characters at most, so the text needs up to 6 + 11 +
    // 1 + 11 characters and the final null: 30 of the 32.
    char text[32];
    std::snprintf(text, sizeof(text), "*Size:%lld,%lld", static_cast<long long>(w), static_cast<long long>(l));
    return WriteOption(devmode, size, feature.c_str(), text);
  }
  std::string option;
  // The same-as-paper option is skipped even if its number matches, since a tray has to name a
  // size of its own.
  if (!FindOptionByNumber("OutputPaperSize", value, option, true)) return E_FAIL;
  return WriteOption(devmode, size, feature.c_str(), option);
}

HRESULT CDdmAdpt_PaperInDevice::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  const WORD tray = FeederKind() != 0 ? Exchange(devmode, size, id) : id;
  Attribute attribute{};
  std::string feature;
  if (!LookUp(tray, &attribute, feature)) return E_FAIL;
  if (feature.empty()) return S_OK;
  std::string option;
  switch (attribute) {
    case kSize:
      // Passes the caller's id next to the feature of the exchanged one: the feature says where to
      // write, the id is the start for the width and length ids.
      return SetSize(devmode, size, id, feature, value);
    case kDirection: {
      const bool flag = FeedFlag(devmode, size);
      const char* text = value == 2 ? (flag ? "SEF" : "LEF") : value == 1 ? (flag ? "LEF" : "SEF") : kUndefined;
      return WriteOption(devmode, size, feature.c_str(), text);
    }
    case kType:
      if (value == 28) return WriteOption(devmode, size, feature.c_str(), kUndefined);
      // Ordinary types are searched before the bypass types, the order in which GetValue looks an
      // option up.
      if (!FindOptionByNumber("PaperType", value, option) && !FindOptionByNumber("BypassPaperType", value, option))
        return E_FAIL;
      return WriteOption(devmode, size, feature.c_str(), option);
    case kColor:
      if (!FindOptionByNumber("PaperColor", value, option)) return E_FAIL;
      return WriteOption(devmode, size, feature.c_str(), option);
    case kWidth:
    case kLength: {
      const std::int64_t scaled = std::int64_t{value} * 100;
      if (!FitsLong(scaled)) return E_FAIL;
      // The dimension must be stored before the size is set again below, because SetSize reads
      // both dimensions to choose a form or build the size text; the other way round it would use
      // the old one.
      const HRESULT hr = WriteOption(devmode, size, feature.c_str(), std::to_string(scaled));
      // A custom size in the tray takes the new dimension.
      const WORD sizeId = static_cast<WORD>(id - (attribute == kWidth ? kWidthFromSize : kLengthFromSize));
      LONG code = 0;
      // A tray with any other size keeps it, and only its dimension option changes. The result
      // returned is that of the dimension write, not of this refresh.
      if (ReadId(devmode, size, sizeId, &code) == S_OK && code == kDdmPaperCustom)
        Manager()->DdmSetValue(devmode, size, sizeId, kDdmPaperCustom);
      return hr;
    }
  }
  return E_FAIL;
}

// --- custom forms ---

CDdmAdpt_CustomPaperSize::CDdmAdpt_CustomPaperSize(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger) {}
// 40 ids: widths at 0x1701 to 0x1714 and lengths at 0x1715 to 0x1728, 20 of each.
void CDdmAdpt_CustomPaperSize::GetIds(std::vector<WORD>& ids) {
  for (WORD id = 0x1701; id <= 0x1728; ++id) ids.push_back(id);
}
HRESULT CDdmAdpt_CustomPaperSize::GetValue(DEVMODEW*, DWORD, WORD id, LONG* value) {
  if (!value || id < 0x1701 || id > 0x1728) return E_FAIL;
  const bool width = id < 0x1715;
  // The same index links a form's ids: 0x1703 and 0x1717 are the width and length of the form at
  // index 2. An index past the list gives 0 and success.
  const std::size_t index = id - (width ? 0x1701 : 0x1715);
  const auto forms = DdmFormsList(Manager());
  *value = index < forms.size() ? (width ? forms[index].Width : forms[index].Length) / 100 : 0;
  return S_OK;
}
// Accepts a write and ignores it, as the values come from the forms list and not from the DEVMODE.
HRESULT CDdmAdpt_CustomPaperSize::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

CDdmAdpt_CustomPaperName::CDdmAdpt_CustomPaperName(CDeviceModelMgr* manager)
    : CDdmAdapter(manager, kDdmTypeText, 64) {}
void CDdmAdpt_CustomPaperName::GetIds(std::vector<WORD>& ids) {
  for (WORD id = 0x1729; id <= 0x173C; ++id) ids.push_back(id);
}
HRESULT CDdmAdpt_CustomPaperName::GetStringW(DEVMODEW*, DWORD, WORD id, std::u16string& text) {
  if (id < 0x1729 || id > 0x173C) return E_FAIL;
  // Uses the index of the size ids, so 0x172B names the form whose width is 0x1703. An index past
  // the list gives an empty text and success.
  const std::size_t index = id - 0x1729;
  const auto forms = DdmFormsList(Manager());
  text = index < forms.size() ? forms[index].FormName : std::u16string();
  return S_OK;
}
HRESULT CDdmAdpt_CustomPaperName::SetStringW(DEVMODEW*, DWORD, WORD, const std::u16string&) { return S_OK; }

// --- tray modules and memory ---

CDdmOptionPosition::CDdmOptionPosition(CDeviceModelMgr* manager, WORD id, const char* feature)
    : CDdmAdapter(manager, kDdmTypePickOne), id_(id), feature_(feature) {}
void CDdmOptionPosition::GetIds(std::vector<WORD>& ids) { ids.push_back(id_); }

// The value is the option's zero-based place in the model's option list, so the same number can
// stand for different options on different models. 0 is stored first and remains if the call
// fails.
HRESULT CDdmOptionPosition::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  if (!value) return E_FAIL;
  *value = 0;
  std::string option;
  std::vector<std::string> names;
  if (ReadOption(devmode, size, feature_, option) != S_OK || Manager()->GetOptionNames(feature_, names, 0) != S_OK)
    return E_FAIL;
  const auto it = std::find(names.begin(), names.end(), option);
  if (it == names.end()) return E_FAIL;
  *value = static_cast<LONG>(it - names.begin());
  return S_OK;
}

HRESULT CDdmOptionPosition::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  std::vector<std::string> names;
  if (Manager()->GetOptionNames(feature_, names, 0) != S_OK) return E_FAIL;
  // Only a position inside the list names an option.
  if (value < 0 || static_cast<std::size_t>(value) >= names.size()) return E_FAIL;
  return WriteOption(devmode, size, feature_, names[static_cast<std::size_t>(value)]);
}

bool CDdmOptionPosition::GetValueList(WORD, std::vector<LONG>& values) {
  std::vector<std::string> names;
  if (Manager()->GetOptionNames(feature_, names, 0) != S_OK) return false;
  for (std::size_t i = 0; i < names.size(); ++i) values.push_back(static_cast<LONG>(i));
  return true;
}

CDdmAdpt_TrayModuleSelect::CDdmAdpt_TrayModuleSelect(CDeviceModelMgr* manager)
    : CDdmOptionPosition(manager, 0x1105, "TrayComposition") {}
CDdmAdpt_MemorySelect::CDdmAdpt_MemorySelect(CDeviceModelMgr* manager)
    : CDdmOptionPosition(manager, 0x1103, "InstalledMemory") {}

namespace {
// Expects a code whose low four bits the caller has cleared: 0x7C3 & 0xFFF0 is 0x7C0 and matches.
bool OnlyFourTrays(LONG deviceCode) { return deviceCode == 0x7C0 || deviceCode == 0x860; }
}  // namespace

CDdmAdpt_TrayModuleSelect_Kisyu::CDdmAdpt_TrayModuleSelect_Kisyu(CDeviceModelMgr* manager)
    : CDdmAdapter(manager, kDdmTypePickOne) {}
void CDdmAdpt_TrayModuleSelect_Kisyu::GetIds(std::vector<WORD>& ids) { ids.push_back(0x1105); }

HRESULT CDdmAdpt_TrayModuleSelect_Kisyu::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  if (!value) return E_FAIL;
  LONG model = 0;
  // An unread model becomes 0, which is not one of the four-tray codes, so the composition in the
  // DEVMODE then decides. On a four-tray model the answer is 1 whatever the DEVMODE holds.
  if (ReadId(devmode, size, 0x1411, &model) != S_OK) model = 0;
  std::string composition;
  *value = !OnlyFourTrays(model & 0xFFF0) &&
                   ReadOption(devmode, size, "TrayComposition", composition) == S_OK && composition == "4TrayHC"
               ? 2
               : 1;
  return S_OK;
}

HRESULT CDdmAdpt_TrayModuleSelect_Kisyu::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  LONG model = 0;
  if (ReadId(devmode, size, 0x1411, &model) != S_OK) model = 0;
  // Only 2 on a model that is not limited to four trays selects "4TrayHC"; every other value is
  // written as "4Tray" and not refused.
  const bool highCapacity = !OnlyFourTrays(model & 0xFFF0) && value == 2;
  return WriteOption(devmode, size, "TrayComposition", highCapacity ? "4TrayHC" : "4Tray");
}

bool CDdmAdpt_TrayModuleSelect_Kisyu::GetValueList(WORD, std::vector<LONG>& values) {
  std::string text;
  // There is no DEVMODE here, so the model comes from the description. The same mask and the same
  // default of 0 keep the list in step with what SetValue accepts as high capacity.
  const LONG model = Manager()->GetDeviceAttributeText("*ModelID:", text) == S_OK ? StringToNumberA(text) : 0;
  values.push_back(1);
  if (!OnlyFourTrays(model & 0xFFF0)) values.push_back(2);
  return true;
}

}  // namespace Qvpf
