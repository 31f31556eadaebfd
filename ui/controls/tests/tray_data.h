// A data manager with the paper features the tray texts and the paper summary read, the strings they
// show and the "DisplayNameBase" of the paper sizes, over the control data's tables.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/coredriver/core_helper.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf::test {

// Fills the control data's tables with paper features, strings and base names, so that tests get
// readable texts without a device. The constructor sets the defaults, and a test then adds,
// changes or erases entries before it calls the code that reads them. Base names sit in a table of
// their own and are handed out through GetOptionAttribute. CFixedBins goes with it as a bin list
// that a test sets directly.
class CTrayData : public CControlData {
 public:
  std::map<std::string, std::u16string> baseNames;  // "PaperSize" option -> "DisplayNameBase"

  CTrayData() {
    features["PaperSize"] = {u"Paper &Size", {}, {{"A4", u"A4 (210 x 297 mm)"}, {"A3", u"A3 (297 x 420 mm)"},
                                                  {"Letter", u"Letter"}, {"Odd", u"unknown"}}};
    features["InputBin"] = {u"Paper &Tray", {}, {{"Auto", u"Auto Select"}, {"Tray1", u"Tray 1"}, {"Tray2", u"Tray 2"},
                                                 {"Bypass", u"Bypass Tray"}, {"Interposer", u"Interposer"}}};
    features["PaperType"] = {u"Paper T&ype", {}, {{"Plain", u"Plain [64-90 g]"}, {"Tab2", u"Tab 2"}, {"OHP", u"OHP"}}};
    features["PaperColor"] = {u"Paper &Color", {}, {{"White", u"White"}, {"Blue", u"Blue"}}};
    features["BypassPaperType"] = {u"Bypass Type", {}, {{"Plain", u"Plain Bypass"}, {"Tab2", u"Tab 2"}}};
    features["OHPPaperType"] = {u"OHP Type", {}, {{"Clear", u"Clear Film"}}};
    features["InterposerPaperType"] = {u"Interposer Type", {}, {{"Plain", u"Plain"}, {"TabStock", u"Tab Stock"}}};
    features["Units"] = {u"Units", {{"DefaultOption", {"Millimeters"}}}, {{"Millimeters", u"mm"}, {"Inches", u"in"}}};
    features["Parentheses_Left"] = {u"(", {}, {}};
    features["Parentheses_Right"] = {u")", {}, {}};
    // Copies the options "InputBin" has at this moment, so it must come after that entry, and
    // later changes to "InputBin" do not reach these features.
    for (const char* tray : {"FrontCoverTray", "BackCoverTray", "SeparatorTray", "OHPPaperTray"})
      features[tray] = {u"Tray", {}, features["InputBin"].options};
    strings = {{3038, u"&Mixed Sizes"},       {3039, u"Tray"},
               {3040, u"Front Cover"},        {3041, u"Back Cover"},
               {3042, u"Separators"},         {3043, u"Transparency Separators"},
               {3044, u"Auto Select Tray"},   {35089, u"Long Edge"},
               {35090, u"Short Edge"},        {35091, u"()"},
               {35092, u"[]"}};
    // "A3" is left out on purpose of the lookup: it is a size option whose base name cannot be
    // read.
    baseNames = {{"A4", u"A4 Base (210 x 297 mm)"}, {"Letter", u"Letter Base"}};
  }

  // Turns the device's tray reports on (the sheets start the bidirectional communication).
  void BidiOn() {
    values["pfsst_FeatureSet"] = "QV";
    values["GetTrayInfomation"] = "On";
  }

  // Hands out a pointer into baseNames, not a copy, so it holds until that entry changes. The size
  // is in bytes without a terminator: the 11 characters of "Letter Base" give 22.
  HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                             DWORD* size) override {
    auto it = baseNames.find(option);
    if (std::strcmp(feature, "PaperSize") != 0 || std::strcmp(attribute, "DisplayNameBase") != 0 ||
        it == baseNames.end())
      return E_FAIL;
    *type = kADT_UNICODE;
    *data = reinterpret_cast<BYTE*>(it->second.data());
    *size = static_cast<DWORD>(it->second.size() * 2);
    return S_OK;
  }
};

// Bins (option, display name, state) as the test sets them.
class CFixedBins : public CDspInfo_Select {
 public:
  CFixedBins(IDataMgr_UI* data, std::vector<DspOptionEntry> bins) : CDspInfo_Select(data, nullptr) {
    // Feature and options are set straight into the base class, so a test can list bins such as
    // "Tray9" that the "InputBin" table does not have.
    feature_ = "InputBin";
    options_ = std::move(bins);
  }
};

}  // namespace Qvpf::test
