// The settings work of the first page to open: skipped once the settings are loaded; otherwise the
// store kind of whoever opened the sheet is computed and kept, the settings of that kind are
// loaded, stale document-property files go, and the user's decimal separator is stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_info.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/description/support/qv_file.h"
#include "framework/settings/stores/krw_info.h"
#include "platform/kernel/files.h"
#include "platform/registry/registry.h"
#include "platform/machine/knobs.h"
#include "platform/base/utf.h"
#include "platform/user/dialog_script.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "platform/testing/machine_fixture.h"
#include "ui/controls/control_classes.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/data/bidi_reg_key.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/pages/dsp_base.h"
#include "ui/core/pages/dsp_creator.h"
#include "ui/core/pages/dsp_makers.h"
#include "ui/core/pages/job_type_inputs.h"
#include "ui/core/data/layout_handler.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/scripted_sheet_data.h"

namespace Qvpf {
namespace {

class CPrepareData : public test::CScriptedSheetData {
 public:
  bool loaded = false;
  std::vector<std::string> loads;  // "KIND mark reset"
  std::map<std::string, std::u16string> texts;
  bool IsSettingsLoaded() override { return loaded; }
  int LoadSettings(HANDLE, int storeKind, bool markLoaded, bool reset) override {
    loads.push_back(std::to_string(storeKind) + (markLoaded ? " mark" : "") + (reset ? " reset" : ""));
    return storeKind;
  }
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& value) override {
    texts[feature] = value;
    return S_OK;
  }
};

class CPlainPage : public CDspTab {
 public:
  using CDspTab::CDspTab;
};

class PrepareSettingsTest : public qv::test::MachineTest {
 protected:
  HWND Window() {
    return CreateWindowExW(0, u"Static", u"Page", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  CPrepareData data_;
};

TEST_F(PrepareSettingsTest, TheFirstPageLoadsTheSettingsOfWhoeverOpenedTheSheet) {
  OEMUIPSPARAM params{};
  struct Case {
    const char* name;
    OEMUIPSPARAM* params;
    int sheet;
    int kind;
  } cases[] = {
      {"an application's document", &params, kDocumentSheet, 3},
      {"the device sheet", &params, kDeviceSheet, 0},
      {"no sheet parameters", nullptr, kDocumentSheet, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.loads.clear();
    CSystemUIInfo context(nullptr, c.params, nullptr, c.sheet);
    CPlainPage page(&context, &data_, "TAB_T099_Extra", true);
    HWND window = Window();
    page.PrepareSettings(true, window);
    EXPECT_EQ(context.Window(), window);
    EXPECT_EQ(context.StoreKind(), c.kind);
    EXPECT_EQ(data_.loads, std::vector<std::string>{std::to_string(c.kind) + " mark"});
    DestroyWindow(window);
  }
}

// A security-marking block that records the loads asked of it.
class CRecordingKrw : public CKrwInfo {
 public:
  CRecordingKrw() : CKrwInfo(nullptr) {}
  std::vector<int> media;
  bool Load(HANDLE, int medium) override {
    media.push_back(medium);
    return true;
  }
};

class CKrwModel : public CDeviceModelMgr {
 public:
  CRecordingKrw* krw = nullptr;  // none: the model has no block
  CKrwInfo* GetKrwInfo() override { return krw; }
};

TEST_F(PrepareSettingsTest, TheSecurityMarkingBlockIsLoadedForTheSameStoreKind) {
  // A separator that is not stored keeps the forms out of this model.
  machine().SetKnob("locale.LOCALE_SDECIMAL", ",,");
  OEMUIPSPARAM params{};
  CRecordingKrw krw;
  CKrwModel model;
  class CData : public CPrepareData {
   public:
    CDeviceModelMgr* manager = nullptr;
    CDeviceModelMgr* GetModelMgr() override { return manager; }
  } data;
  data.manager = &model;
  for (CRecordingKrw* block : {&krw, static_cast<CRecordingKrw*>(nullptr)}) {
    model.krw = block;
    CSystemUIInfo context(nullptr, &params, nullptr, kDocumentSheet);
    CPlainPage page(&context, &data, "TAB_T099_Extra", true);
    page.PrepareSettings(true, nullptr);
  }
  EXPECT_EQ(krw.media, std::vector<int>{3});
  EXPECT_EQ(data.loads, (std::vector<std::string>{"3 mark", "3 mark"}));
}

TEST_F(PrepareSettingsTest, LaterPagesFindTheSettingsLoadedAndDoNothing) {
  data_.loaded = true;
  CSystemUIInfo context(nullptr, nullptr, nullptr, kDocumentSheet);
  CPlainPage page(&context, &data_, "TAB_T099_Extra", true);
  HWND window = Window();
  page.PrepareSettings(true, window);
  EXPECT_TRUE(data_.loads.empty());
  EXPECT_EQ(context.Window(), nullptr);
  EXPECT_EQ(context.StoreKind(), kStoreKindNotComputed);
  EXPECT_TRUE(data_.texts.empty());
  // Without the check the work runs even so.
  page.PrepareSettings(false, window);
  EXPECT_EQ(data_.loads.size(), 1u);
  DestroyWindow(window);
}

// The poster check belongs to the dialogs' library; the opening runs whatever that registered.
struct PosterCheckCall {
  IDataMgr_UI* dataMgr;
  HWND owner;
  std::string feature, option;
};
std::vector<PosterCheckCall> g_posterChecks;

TEST_F(PrepareSettingsTest, TheOpeningRunsTheRegisteredPosterCheckOnce) {
  CSystemUIInfo context(nullptr, nullptr, nullptr, kDocumentSheet);
  CPlainPage page(&context, &data_, "TAB_T099_Extra", true);
  HWND window = Window();
  g_posterChecks.clear();
  SetPosterCheckHook([](IDataMgr_UI* dataMgr, HWND owner, const std::string& feature, const std::string& option) {
    g_posterChecks.push_back({dataMgr, owner, feature, option});
  });
  page.PrepareSettings(false, window);
  SetPosterCheckHook(nullptr);
  ASSERT_EQ(g_posterChecks.size(), 1u);
  EXPECT_EQ(g_posterChecks[0].dataMgr, &data_);
  EXPECT_EQ(g_posterChecks[0].owner, context.Window());
  EXPECT_EQ(g_posterChecks[0].feature, "DocProp");
  EXPECT_EQ(g_posterChecks[0].option, "OPEN");
  // Without a hook the opening goes on as before.
  page.PrepareSettings(false, window);
  EXPECT_EQ(g_posterChecks.size(), 1u);
  DestroyWindow(window);
}

TEST_F(PrepareSettingsTest, OnlyAOneCharacterSingleByteDecimalSeparatorIsStored) {
  struct Case {
    const char* separator;
    const char* codePage;
    std::u16string stored;
  } cases[] = {
      {",", "1252", u","},
      {".", "1252", u"."},
      {",,", "1252", u""},
      // A full-width comma begins with a byte that is a lead byte in Japanese.
      {"\xef\xbc\x8c", "932", u""},
      {"\xef\xbc\x8c", "1252", u"\uff0c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.separator) + " in " + c.codePage);
    machine().SetKnob("locale.LOCALE_SDECIMAL", c.separator);
    machine().SetKnob("acp", c.codePage);
    data_.texts.clear();
    CSystemUIInfo context(nullptr, nullptr, nullptr, kDocumentSheet);
    CPlainPage page(&context, &data_, "TAB_T099_Extra", true);
    page.PrepareSettings(true, nullptr);
    auto it = data_.texts.find("DecimalComma");
    EXPECT_EQ(it == data_.texts.end() ? u"" : it->second, c.stored);
  }
}

TEST_F(PrepareSettingsTest, StaleDocumentPropertyFilesGoWhenTheFirstPageOpens) {
  // Only files of the temporary folder named as the plug-in names its own are removed.
  CreateDirectoryW(u"C:\\Temp", nullptr);
  machine().SetKnob("env.TMP", "C:\\Temp");
  const std::u16string path = u"C:\\Temp\\qv1A.tmp";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const FILETIME old{0, 0x01000000};
  SetFileTime(file, nullptr, nullptr, &old);
  CloseHandle(file);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Undefined\\Print Driver Data\\TempFile", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const BYTE record[8] = {};
  RegSetValueExW(key, path.c_str(), 0, REG_BINARY, record, 8);
  RegCloseKey(key);
  CSystemUIInfo context(nullptr, nullptr, nullptr, kDocumentSheet);
  CPlainPage page(&context, &data_, "TAB_T099_Extra", true);
  page.PrepareSettings(true, nullptr);
  EXPECT_FALSE(PathExists(path));
}

// ---- The device's auto-configuration and the passcode length, decided from settings ----

// A page that records when the opening asks for the device's auto-configuration.
class CAutoConfigPage : public CDspTab {
 public:
  using CDspTab::CDspTab;
  std::vector<HWND> runs;

 protected:
  void RunDeviceAutoConfiguration(HWND owner) override { runs.push_back(owner); }
};

TEST_F(PrepareSettingsTest, TheBidirectionalStartNeedsItsQueryFeatureOnAndNoProtectedMode) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> values;
    bool starts;
  } cases[] = {
      {"QV asks for the trays", {{"pfsst_FeatureSet", "QV"}, {"GetTrayInfomation", "On"}}, true},
      {"MN asks through its own feature",
       {{"pfsst_FeatureSet", "MN"}, {"BiDirectionalCommunication", "On"}, {"IsIEProtectedProcess", "False"}},
       true},
      {"the query feature is off", {{"pfsst_FeatureSet", "QV"}, {"GetTrayInfomation", "Off"}}, false},
      {"the query feature cannot be read", {{"pfsst_FeatureSet", "MN"}}, false},
      {"a feature set without a query feature", {{"pfsst_FeatureSet", "XX"}, {"GetTrayInfomation", "On"}}, false},
      {"a browser's protected mode",
       {{"pfsst_FeatureSet", "QV"}, {"GetTrayInfomation", "On"}, {"IsIEProtectedProcess", "True"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPrepareData data;
    data.values = c.values;
    EXPECT_EQ(IsBidiAutoStart(&data), c.starts);
    CSystemUIInfo context(nullptr, nullptr, nullptr, kDocumentSheet);
    CAutoConfigPage page(&context, &data, "TAB_T099_Extra", true);
    HWND owner = Window();
    page.SetOwnerWindow(owner);
    page.PrepareSettings(true, nullptr);
    EXPECT_EQ(page.runs, c.starts ? std::vector<HWND>{owner} : std::vector<HWND>{});
    DestroyWindow(owner);
  }
}

TEST_F(PrepareSettingsTest, ThePasscodeMinimumIsOneToTwelveDigitsElseNone) {
  const std::pair<const char*, unsigned> cases[] = {{"1", 1}, {"4", 4},  {"12", 12}, {"13", 0},
                                                    {"0", 0}, {"04", 0}, {"", 0},    {"four", 0}};
  for (const auto& [value, digits] : cases) {
    SCOPED_TRACE(value);
    data_.values["MinDigitPasscode"] = value;
    EXPECT_EQ(GetMinPasscodeDigits(&data_), digits);
  }
  data_.values.erase("MinDigitPasscode");
  EXPECT_EQ(GetMinPasscodeDigits(&data_), 0u) << "unreadable";
  EXPECT_EQ(GetMinPasscodeDigits(nullptr), 0u);
}

// ---- The opening on the sample printer, with its own rules, layout and resource library ----

// The settings a user or an application brought with them: set once the stored settings are
// loaded, as a store would answer them.
class CPresetDataMgr : public CDataMgr {
 public:
  std::vector<std::pair<std::string, std::string>> presets;
  // Values the sample's model cannot hold (its passcode is a pop-up's, kept nowhere).
  std::map<std::string, std::string> answers;
  HRESULT GetValue(const std::string& feature, std::string& value) override {
    auto it = answers.find(feature);
    if (it == answers.end()) return CDataMgr::GetValue(feature, value);
    value = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    auto it = answers.find(feature);
    if (it == answers.end()) return CDataMgr::GetCurrentOptionValue(feature, value);
    // An answer that is no number stands for a value the store cannot read.
    const char* first = it->second.data();
    const char* last = first + it->second.size();
    LONG number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last) return E_FAIL;
    *value = number;
    return S_OK;
  }
  // What the lock check offers in place of a refused change of a feature, as it offers an allowed
  // paper for "PaperSize" when the paper held before is no longer valid.
  std::map<std::string, std::string> substitutes;
  HRESULT ResolveAndCheckLocks(const std::string& feature, const std::string& option,
                               CFinalSolutionsInfo& info) override {
    const HRESULT result = CDataMgr::ResolveAndCheckLocks(feature, option, info);
    auto it = substitutes.find(feature);
    if (result == S_OK || it == substitutes.end()) return result;
    info.Clear();
    info.SetSolution(feature, it->second);
    info.PartialSolution = true;
    return result;
  }
  int LoadSettings(HANDLE printer, int storeKind, bool markLoaded, bool reset) override {
    const int result = CDataMgr::LoadSettings(printer, storeKind, markLoaded, reset);
    for (const auto& [feature, option] : presets) SetValue(feature, option);
    return result;
  }
};

using Settings = std::vector<std::pair<std::string, std::string>>;

class OpeningSampleTest : public test::SamplePrinterTest {
 protected:
  // Opens the sample printer, or with `customised` a copy of its driver made a customised build
  // (which fixes the copy guard on).
  // `openingRule`, when given, replaces the sample's rule for the opening of a document; each of
  // `edits` replaces a text of the description.
  void Open(bool customised = false, const std::string& openingRule = "", const Settings& edits = {}) {
    std::filesystem::path folder = SamplesBuildDir() / "driver";
    // A customised build, or a standard one whose description the test edits, opens from a copy.
    if (customised || !edits.empty()) {
      const std::filesystem::path copy = Root() / "customised";
      std::filesystem::create_directories(copy);
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() != ".dxdc") std::filesystem::copy(entry.path(), copy / entry.path().filename());
      std::stringstream read;
      read << std::ifstream(copy / "qvsample.dxd", std::ios::binary).rdbuf();
      std::string text = read.str();
      const std::string rule = "(DocProp:OPEN, SILENTCHANGE, CopyGuard.Off)";
      if (!openingRule.empty()) text.replace(text.find(rule), rule.size(), openingRule);
      for (const auto& [from, to] : edits) {
        ASSERT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), from.size(), to);
      }
      std::ofstream(copy / "qvsample.dxd", std::ios::binary | std::ios::trunc)
          << (customised ? "*CustomizedDriver: True\r\n" : "") << text;
      folder = copy;
    }
    const PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenSamplePrinter(&defaults, folder);
    ASSERT_NE(opened_, nullptr);
    // The pages make their edit boxes through the maker table.
    RegisterControlClasses();
    CDeviceModelMgr& manager = opened_->Manager();
    ASSERT_TRUE(layout_.Initialize(manager.GetDescription(), &manager));
    cst_.reset(CreateCstHandler(manager.GetDescription(), &manager));
    ASSERT_NE(cst_, nullptr);
    resources_ = std::make_unique<CResourceHandler>(manager.GetDescription()->GetFolder());
    data_.SetModelMgr(&manager);
    data_.SetLayoutHandler(&layout_);
    data_.SetCstHandler(cst_.get());
    data_.SetResourceHandler(resources_.get());
    data_.SetPrinterHandle(printer_);
    qv::user::Recorder::Clear();
  }
  void TearDown() override {
    pages_.clear();
    contexts_.clear();
    for (HWND window : windows_) DestroyWindow(window);
    // What the pages posted goes with them: a later test's window may take the same handle.
    MSG left{};
    while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
    }
    resources_.reset();
    cst_.reset();
    SamplePrinterTest::TearDown();
  }
  // A tab of a document sheet opened from the printing preferences (flags DM_USER_DEFAULT), from an
  // application (no flags), or of the device sheet.
  CDspTab& Page(int sheetKind = kDocumentSheet, DWORD flags = DM_USER_DEFAULT) {
    auto params = std::make_unique<OEMUIPSPARAM>();
    params->hPrinter = printer_;
    params->pPrinterName = printerName_.data();
    params->dwFlags = flags;
    contexts_.push_back({std::move(params), nullptr});
    contexts_.back().second =
        std::make_unique<CSystemUIInfo>(nullptr, contexts_.back().first.get(), nullptr, sheetKind);
    pages_.push_back(std::make_unique<CDspTab>(contexts_.back().second.get(), &data_, "TAB_T013_Basic", true));
    return *pages_.back();
  }
  HWND Window() {
    windows_.push_back(
        CreateWindowExW(0, u"Static", u"Page", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    return windows_.back();
  }
  std::string Current(const std::string& feature) {
    std::string option;
    data_.GetValue(feature, option);
    return option;
  }
  // The captions of the message boxes shown since the last look.
  // The text of the last message box shown (kept for Messages()).
  std::u16string LastMessageText() {
    std::u16string text;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && !call.texts.empty()) text = call.texts[0];
    return text;
  }
  std::vector<std::u16string> Messages() {
    std::vector<std::u16string> captions;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && call.texts.size() > 1) captions.push_back(call.texts[1]);
    qv::user::Recorder::Clear();
    return captions;
  }

  std::u16string printerName_ = u"QV Sample";
  CLayoutHandler layout_;
  std::unique_ptr<CCstHandler> cst_;
  std::unique_ptr<CResourceHandler> resources_;
  CPresetDataMgr data_;
  std::vector<std::pair<std::unique_ptr<OEMUIPSPARAM>, std::unique_ptr<CSystemUIInfo>>> contexts_;
  std::vector<std::unique_ptr<CDspTab>> pages_;
  std::vector<HWND> windows_;
};

TEST_F(OpeningSampleTest, ADocumentSheetBringsItsSettingsIntoShapeAsItOpens) {
  struct Case {
    const char* name;
    Settings before;
    Settings after;
  } cases[] = {
      {"paper saving onto an output size its macro lacks",
       {{"PDLKind", "QNT"}, {"LeafsavePrint", "On"}, {"OutputPaperSize", "A3"}},
       {{"OutputPaperSize", "SameAsPaperSize"}, {"LeafsavePrint", "Off"}}},
      {"paper saving onto an output size its macro allows",
       {{"PDLKind", "QNT"}, {"LeafsavePrint", "On"}, {"OutputPaperSize", "A5"}},
       {{"OutputPaperSize", "A5"}, {"LeafsavePrint", "On"}}},
      {"paper saving on a paper the bypass tray cannot take",
       {{"PDLKind", "QNT"}, {"LeafsavePrint", "On"}, {"PaperSize", "A3"}},
       {{"PaperSize", "Letter"}, {"OutputPaperSize", "SameAsPaperSize"}, {"LeafsavePrint", "On"}}},
      {"paper saving belongs to QNT",
       {{"PDLKind", "PCL"}, {"LeafsavePrint", "On"}, {"OutputPaperSize", "A3"}},
       {{"OutputPaperSize", "A3"}, {"LeafsavePrint", "On"}}},
      {"a secure job whose passcode is too short",
       {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", "123"}},
       {{"JobType", "NormalPrint"}}},
      {"a secure job with a passcode long enough",
       {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", "1234"}},
       {{"JobType", "SecurePrint"}}},
      {"a secure job without a passcode, one digit the minimum",
       {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", ""}, {"MinDigitPasscode", "1"}},
       {{"JobType", "NormalPrint"}}},
      {"without the security kit the copy guard goes off", {{"SecurityKit", "NotInstalled"}}, {{"CopyGuard", "Off"}}},
      {"with the kit the copy guard stays", {{"SecurityKit", "Installed"}}, {{"CopyGuard", "On"}}},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.presets.clear();
    data_.answers.clear();
    for (const auto& setting : c.before) {
      if (setting.first == "SecurePrintPasscode") data_.answers[setting.first] = setting.second;
      else data_.presets.push_back(setting);
    }
    CDspTab& page = Page();
    page.PrepareSettings(false, Window());
    for (const auto& [feature, option] : c.after) EXPECT_EQ(Current(feature), option) << feature;
    EXPECT_TRUE(page.GetContext()->Permission());
    EXPECT_TRUE(Messages().empty());
    for (const char* feature : {"PDLKind", "LeafsavePrint", "OutputPaperSize", "PaperSize", "JobType",
                                "SecurePrintPasscode", "MinDigitPasscode", "SecurityKit", "CopyGuard"}) {
      std::vector<std::string> defaults;
      if (data_.GetFeatureKeyword(feature, "DefaultOption", defaults) == S_OK && !defaults.empty())
        data_.SetValue(feature, defaults.front());
    }
  }
}

// On PostScript an application's document whose tray the application picks by the form's source
// prints from the automatic tray.
TEST_F(OpeningSampleTest, APostScriptApplicationPickingTheTrayByFormGetsTheAutomaticTray) {
  struct Case {
    const char* name;
    const char* pdl;
    DWORD flags;  // DM_USER_DEFAULT: the printing preferences; 0: an application's document
    const char* method;
    const char* source;
    bool automatic;
  } cases[] = {
      {"an application's document by the form's source", "PS", 0, "Application", "FormSource", true},
      {"the printing preferences", "PS", DM_USER_DEFAULT, "Application", "FormSource", false},
      {"the printer picks the tray", "PS", 0, "Printer", "FormSource", false},
      {"another source", "PS", 0, "Application", "Manual", false},
      {"not PostScript", "PCL", 0, "Application", "FormSource", false},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.presets = {{"PDLKind", c.pdl}, {"PaperTraySelectionMethod", c.method}, {"InputBin", "Tray1"}};
    data_.answers = {{"DefaultSource", c.source}};
    Page(kDocumentSheet, c.flags).PrepareSettings(false, Window());
    EXPECT_EQ(Current("InputBin"), c.automatic ? "Auto" : "Tray1");
  }
}

TEST_F(OpeningSampleTest, ALimitedHeaderAndFooterIsMarkedForUsersWhoDoNotAdministerThePrinter) {
  struct Case {
    const char* name;
    const char* admin;
    DWORD flags;  // DM_USER_DEFAULT: the printing preferences; 0: an application's document
    const char* pdl;
    const char* limit;
    const char* enabled;
  } cases[] = {
      {"a user", "0", DM_USER_DEFAULT, "PCL", "On", "True"},
      {"the administrator", "1", DM_USER_DEFAULT, "PCL", "On", "False"},
      {"the administrator in an application's document", "1", 0, "QNT", "On", "True"},
      {"without the limit", "0", DM_USER_DEFAULT, "PCL", "Off", "False"},
      {"on PostScript", "0", DM_USER_DEFAULT, "PS", "On", "False"},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine().SetKnob(qv::knob::kAdministrator, c.admin);
    data_.presets = {{"PDLKind", c.pdl}, {"HeaderFooterLimit", c.limit}, {"IsEnableChangeHF", "False"}};
    Page(kDocumentSheet, c.flags).PrepareSettings(false, Window());
    EXPECT_EQ(Current("IsEnableChangeHF"), c.enabled);
  }
}

TEST_F(OpeningSampleTest, AJobThatCannotGoAsItIsTurnsNormalOnceThePageShows) {
  // A job still lacking its user id once the queue ran is then asked for it.
  struct Case {
    const char* name;
    int sheet;
    Settings before;
    bool queued;
    bool asked = false;
  } cases[] = {
      {"one sample copy",
       kDocumentSheet,
       {{"PDLKind", "QNT"}, {"JobType", "SamplePrint"}, {"SecurePrintUserID", "jdoe"}},
       true},
      {"a sample without a user id",
       kDocumentSheet,
       {{"PDLKind", "QNT"}, {"JobType", "SamplePrint"}, {"Copies", "3"}},
       true},
      {"a secure job without a user id",
       kDocumentSheet,
       {{"PDLKind", "QNT"}, {"JobType", "SecurePrint"}, {"MinDigitPasscode", "1"}},
       true},
      {"three sample copies with a user id",
       kDocumentSheet,
       {{"PDLKind", "QNT"}, {"JobType", "SamplePrint"}, {"Copies", "3"}, {"SecurePrintUserID", "jdoe"}},
       false},
      {"a sample copy in PCL", kDocumentSheet, {{"PDLKind", "PCL"}, {"JobType", "SamplePrint"}}, false, true},
      {"the device sheet", kDeviceSheet, {{"PDLKind", "QNT"}, {"JobType", "SamplePrint"}}, false, true},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.presets = c.before;
    data_.answers = {{"SecurePrintPasscode", "1234"}};
    CDspTab& page = Page(c.sheet);
    HWND window = Window();
    page.PrepareSettings(false, window);
    ASSERT_EQ(page.QueuedCount(), c.queued ? 1u : 0u);
    const std::string before = Current("JobType");
    MSG posted{};
    EXPECT_EQ(PeekMessageW(&posted, window, kMsgShowQueued, kMsgShowQueued, PM_REMOVE) != FALSE,
              c.sheet == kDocumentSheet)
        << "the page is told to show what is queued";
    EXPECT_TRUE(Messages().empty()) << "nothing is shown before the page";
    page.OnShowQueued(nullptr);
    std::vector<std::u16string> shown;
    if (c.queued) shown.push_back(u"Settings Changed");
    if (c.asked) shown.push_back(u"Setting Not Available");
    EXPECT_EQ(Messages(), shown);
    EXPECT_EQ(Current("JobType"), c.queued ? "NormalPrint" : before);
    data_.SetValue("JobType", "NormalPrint");
    data_.SetValue("SecurePrintUserID", "");
    data_.SetValue("Copies", "1");
  }
}

// A customised build that makes sample printing the default job type: a sample job without a user
// id stays as the customisation chose it; a secure one still goes back to normal printing.
TEST_F(OpeningSampleTest, AJobTypeTheCustomisationDefaultsToKeepsItsMissingUserId) {
  Open(true, "",
       {{"*DefaultOption: NormalPrint\r\n",
         "*DefaultOption: NormalPrint\r\n    *CustomizeFlag: DefaultOption\r\n    *CustomizedDefault: SamplePrint\r\n"}});
  for (const auto& [jobType, queued] : {std::pair<const char*, bool>{"SamplePrint", false}, {"SecurePrint", true}}) {
    SCOPED_TRACE(jobType);
    data_.presets = {{"PDLKind", "QNT"}, {"JobType", jobType}, {"Copies", "3"}, {"MinDigitPasscode", "1"}};
    data_.answers = {{"SecurePrintPasscode", "1234"}};
    CDspTab& page = Page();
    page.PrepareSettings(false, Window());
    EXPECT_EQ(page.NeedsUserIdReset(), queued);
    EXPECT_EQ(page.QueuedCount(), queued ? 1u : 0u);
  }
}

TEST_F(OpeningSampleTest, AQueuedMessageGoesUnshownWithAPageThatNeverShowedIt) {
  Open();
  data_.presets = {{"PDLKind", "QNT"}, {"JobType", "SamplePrint"}};
  CDspTab& page = Page();
  page.PrepareSettings(false, Window());
  ASSERT_EQ(page.QueuedCount(), 1u);
  pages_.clear();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Current("JobType"), "SamplePrint");
}

TEST_F(OpeningSampleTest, OnlyAnApplicationsDocumentHasItsConstrainedSettingsReset) {
  // Labels cannot be printed on both sides: the application's duplex goes back to the default. The
  // sample's opening rule, which puts every sheet's duplex right, is left out so the open shows alone.
  Open(false, "", {{"    *Constraint: (DocProp:OPEN, SILENTCHANGE, Duplex.None)\r\n", ""}});
  for (const auto& [flags, duplex] : {std::pair<DWORD, const char*>{0, "DuplexLongEdge"},
                                      std::pair<DWORD, const char*>{DM_USER_DEFAULT, "DuplexShortEdge"}}) {
    SCOPED_TRACE(flags ? "printing preferences" : "an application's document");
    data_.presets = {{"PaperType", "Labels"}, {"Duplex", "DuplexShortEdge"}};
    Page(kDocumentSheet, flags).PrepareSettings(false, Window());
    EXPECT_EQ(Current("Duplex"), duplex);
    EXPECT_EQ(Current("PaperType"), "Labels");
    EXPECT_TRUE(Messages().empty()) << "a standard build does not warn";
  }
}

// A customised build whose fixed copy guard is what the rules would change to let an
// application's two-sided setting stay: the setting goes back to its default and the user is
// warned once, however many settings were reset.
TEST_F(OpeningSampleTest, AnApplicationsSettingThatOnlyAFixedSettingCouldFollowWarnsOnce) {
  Open(true, "(Duplex.DuplexShortEdge, CHANGE, CopyGuard.Off)");
  data_.presets = {{"SecurityKit", "NotInstalled"}, {"Duplex", "DuplexShortEdge"}};
  Page(kDocumentSheet, 0).PrepareSettings(false, Window());
  EXPECT_EQ(Current("Duplex"), "DuplexLongEdge");
  EXPECT_EQ(Current("CopyGuard"), "On");
  const std::vector<std::u16string> shown = Messages();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), u"Setting Locked"), 1);

  // From the printing preferences the application's reset does not run: nothing to warn of.
  data_.presets = {{"SecurityKit", "NotInstalled"}, {"Duplex", "DuplexShortEdge"}};
  Page(kDocumentSheet, DM_USER_DEFAULT).PrepareSettings(false, Window());
  const std::vector<std::u16string> preferences = Messages();
  EXPECT_EQ(std::count(preferences.begin(), preferences.end(), u"Setting Locked"), 0);
}

// When the lock check refuses the change but offers a substitute that may be used instead (as it
// offers an allowed paper), the substitute is taken and there is nothing to warn of. (The
// application's paper size itself comes from its DEVMODE; the paper type stands in for it.)
TEST_F(OpeningSampleTest, AnApplicationsSettingTakesTheSubstituteTheLockCheckOffers) {
  Open(true, "(PaperType.Transparency, CHANGE, CopyGuard.Off)");
  data_.presets = {{"PaperType", "Transparency"}, {"SecurityKit", "NotInstalled"}};
  data_.substitutes = {{"PaperType", "Labels"}};
  Page(kDocumentSheet, 0).PrepareSettings(false, Window());
  EXPECT_EQ(Current("PaperType"), "Labels");
  EXPECT_EQ(Current("CopyGuard"), "On");
  const std::vector<std::u16string> shown = Messages();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), u"Setting Locked"), 0);
}

TEST_F(OpeningSampleTest, AFixedSettingAgainstAPrinterPropertyMakesTheSheetReadOnlyWithOneMessage) {
  Open(true);
  // A secure job with a short passcode stays: the adjustments end with the conflict.
  data_.presets = {{"SecurityKit", "NotInstalled"}, {"JobType", "SecurePrint"}};
  data_.answers = {{"SecurePrintPasscode", "1"}};
  CDspTab& first = Page();
  first.PrepareSettings(true, Window());
  EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Setting"});
  EXPECT_FALSE(first.GetContext()->Permission());
  EXPECT_EQ(Current("CopyGuard"), "On");
  EXPECT_EQ(Current("JobType"), "SecurePrint");
  // The sheet's next page finds the settings prepared.
  first.PrepareSettings(true, Window());
  EXPECT_TRUE(Messages().empty());

  data_.presets = {{"SecurityKit", "Installed"}};
  CDspTab& kit = Page();
  kit.PrepareSettings(false, Window());
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(kit.GetContext()->Permission());
}

// The same conflict when the rules refuse the opening outright rather than asking to change the
// fixed setting: the setting is among the reasons.
TEST_F(OpeningSampleTest, AnOpeningTheRulesRefuseNamesTheFixedSettingAmongItsReasons) {
  Open(true, "(DocProp:OPEN, NOTALLOW, NONE)");
  data_.presets = {{"SecurityKit", "NotInstalled"}};
  CDspTab& page = Page();
  page.PrepareSettings(true, Window());
  EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Setting"});
  EXPECT_FALSE(page.GetContext()->Permission());
}

TEST_F(OpeningSampleTest, TheDefaultIsTheCustomisedOneElseThePrintersDevmodeElseTheDescriptions) {
  // The customised build also turns the orientation's default to landscape.
  Open(true, "",
       {{"*PPDKeywordMap: %Orientation\r\n    *DefaultOption: Portrait\r\n",
         "*PPDKeywordMap: %Orientation\r\n    *DefaultOption: Portrait\r\n    *CustomizeFlag: DefaultOption\r\n"
         "    *CustomizedDefault: Landscape\r\n"}});
  CDspTab& page = Page();
  std::string value;
  EXPECT_TRUE(page.DefaultValueOf("CopyGuard", value));
  EXPECT_EQ(value, "On") << "customised";
  // The printer has no DEVMODE of its own yet: the description's default.
  ASSERT_TRUE(page.DefaultValueOf("Duplex", value));
  EXPECT_EQ(value, "DuplexLongEdge");
  EXPECT_FALSE(page.DefaultValueOf("NoSuchFeature", value));

  // With one, the option that DEVMODE holds.
  std::vector<BYTE> devmode = devmode_;
  auto* fields = reinterpret_cast<DEVMODEW*>(devmode.data());
  fields->dmDuplex = DMDUP_SIMPLEX;
  fields->dmFields |= DM_DUPLEX;
  fields->dmOrientation = DMORIENT_PORTRAIT;
  fields->dmFields |= DM_ORIENTATION;
  PRINTER_INFO_8W info{fields};
  ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&info), 0));
  ASSERT_TRUE(page.DefaultValueOf("Duplex", value));
  EXPECT_EQ(value, "None");
  // A customised default comes before what the printer's DEVMODE holds.
  ASSERT_TRUE(page.DefaultValueOf("Orientation", value));
  EXPECT_EQ(value, "Landscape");
}

TEST_F(OpeningSampleTest, AConflictInvolvesAPrinterPropertyWhenOneIsAmongItsReasonsOrSwitches) {
  struct Case {
    const char* name;
    Settings settings;
    const char* feature;
    bool involved;
  } cases[] = {
      {"the copy guard without the kit", {{"SecurityKit", "NotInstalled"}}, "CopyGuard", true},
      {"the copy guard with the kit", {{"SecurityKit", "Installed"}}, "CopyGuard", false},
      {"the finisher's tray, a macro switched by the finisher",
       {{"Finisher", "None"}, {"OutputBin", "FinisherTray"}},
       "OutputBin",
       true},
      {"two-sided labels: a paper type is no printer property",
       {{"PaperType", "Labels"}, {"Duplex", "DuplexShortEdge"}},
       "Duplex",
       false},
      {"a feature the model lacks", {}, "NoSuchFeature", false},
  };
  Open();
  CDspTab& page = Page();
  Manager().LoadSettings(printer_, 0, true, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [feature, option] : c.settings)
      ASSERT_EQ(Manager().SetCurrentOption(feature, option), S_OK) << feature << "=" << option;
    EXPECT_EQ(page.ConflictInvolvesPrinterProperty(c.feature), c.involved);
  }
}

TEST_F(OpeningSampleTest, PaperSizesComeInTenthsOfAMillimetreRoundedHalfUp) {
  Open();
  CDspTab& page = Page();
  struct Case {
    const char* paper;
    bool known;
    LONG width;
    LONG height;
  } cases[] = {
      {"A4", true, 2100, 2970},
      {"Letter", true, 2159, 2794},
      {"A5", true, 1480, 2100},
      {"NoSuchPaper", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    LONG width = 0, height = 0;
    EXPECT_EQ(page.PaperSizeInTenths(c.paper, width, height), c.known);
    if (c.known) {
      EXPECT_EQ(std::make_pair(width, height), std::make_pair(c.width, c.height));
    }
  }
}

TEST_F(OpeningSampleTest, PostScriptMarginsEntriesWiderThanTheirPaperGoBackToTheirDefaults) {
  Open();
  const Settings entries = {
      {"MarginsEntry1_PaperSize", "A5"}, {"MarginsEntry1_Left", "900"},   {"MarginsEntry1_Right", "600"},
      {"MarginsEntry1_Top", "10"},       {"MarginsEntry1_Bottom", "20"},  {"MarginsEntry2_PaperSize", "A4"},
      {"MarginsEntry2_Left", "900"},     {"MarginsEntry2_Right", "600"},  {"MarginsEntry3_PaperSize", "A5"},
      {"MarginsEntry3_Top", "1100"},     {"MarginsEntry3_Bottom", "1000"}};
  for (const char* pdl : {"PS", "PCL"}) {
    SCOPED_TRACE(pdl);
    data_.presets = entries;
    data_.presets.push_back({"PDLKind", pdl});
    Page().PrepareSettings(false, Window());
    const bool ps = std::string(pdl) == "PS";
    // A5 is 1480 wide: 900 + 600 leave nothing; A4's 2100 leave some; A5's 2100 height not.
    EXPECT_EQ(Current("MarginsEntry1_Left"), ps ? "42" : "900");
    EXPECT_EQ(Current("MarginsEntry1_Right"), ps ? "42" : "600");
    EXPECT_EQ(Current("MarginsEntry1_Top"), ps ? "42" : "10");
    EXPECT_EQ(Current("MarginsEntry1_Bottom"), ps ? "42" : "20");
    EXPECT_EQ(Current("MarginsEntry2_Left"), "900");
    EXPECT_EQ(Current("MarginsEntry3_Top"), ps ? "42" : "1100");
  }
}

// The inputs each job type needs before the page may be left: a missing one is named in a message,
// the page is kept, and the job type's dialog is asked for with the missing input focused.
TEST_F(OpeningSampleTest, AJobTypeMissingItsInputsKeepsThePageAndSaysWhatIsMissing) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> answers;
    bool leaves;
    std::vector<std::u16string> shown;
    std::string opened = "";  // dialog|focused item; empty when none is asked for
  } cases[] = {
      {"normal printing", {{"JobType", "NormalPrint"}}, true, {}},
      {"a sample with its user id", {{"JobType", "SamplePrint"}, {"SecurePrintUserID", "jdoe"}}, true, {}},
      {"a sample without user id", {{"JobType", "SamplePrint"}}, false, {u"Setting Not Available"},
       "DLG_D003_SamplePrint|EDT_D003_SecurePrintUserID"},
      {"a secure job without user id", {{"JobType", "SecurePrint"}}, false, {u"Setting Not Available"},
       "DLG_D002_SecurePrint|EDT_D002_SecurePrintUserID"},
      {"a passcode exactly as long as the minimum",
       {{"JobType", "SecurePrint"}, {"SecurePrintUserID", "jdoe"}, {"MinDigitPasscode", "4"},
        {"SecurePrintPasscode", "1234"}},
       true,
       {}},
      {"a passcode one digit short",
       {{"JobType", "SecurePrint"}, {"SecurePrintUserID", "jdoe"}, {"MinDigitPasscode", "4"},
        {"SecurePrintPasscode", "123"}},
       false,
       {u"Invalid Number"},
       "DLG_D002_SecurePrint|EDT_D002_SecurePrintPasscode"},
      {"a mailbox numbered 0, its document name missing too",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "0"}, {"RetrieveDocType", "Manual"}},
       false,
       {u"Information Required"},
       "DLG_D005_SaveToMailbox|EDT_D005_MailboxNumber"},
      {"a mailbox number left empty", {{"JobType", "SaveToMailBox"}}, false, {u"Information Required"},
       "DLG_D005_SaveToMailbox|EDT_D005_MailboxNumber"},
      {"a mailbox number that cannot be read", {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "?"}}, false, {}},
      {"a numbered mailbox whose document is to be named but is not",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "12"}, {"RetrieveDocType", "Manual"}},
       false,
       {u"Information Required"},
       "DLG_D005_SaveToMailbox|EDT_D005_RetrieveDocName"},
      {"a numbered mailbox whose document needs no name",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "12"}, {"RetrieveDocType", "Auto"}},
       true,
       {}},
      {"a sample with its user id and a passcode shorter than a secure job's",
       {{"JobType", "SamplePrint"}, {"SecurePrintUserID", "jdoe"}, {"MinDigitPasscode", "4"},
        {"SecurePrintPasscode", "1"}},
       true,
       {}},
      {"a numbered mailbox with its document named",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "12"}, {"RetrieveDocType", "Manual"},
        {"RetrieveDocName", "report"}},
       true,
       {}},
      {"a form without its name", {{"JobType", "Form"}}, false, {u"Form Name"}, "DLG_D047_CreateBackgroundForm|EDT_D047_FormName"},
      {"a named form", {{"JobType", "Form"}, {"FormName", "letterhead"}}, true, {}},
  };
  struct RecordingOpener : IDialogOpener {
    std::string opened;
    int OpenActionDialog(CSystemUIInfo*, IDataMgr_UI*, const ActionDialog& request) override {
      opened = request.layout + "|" + request.focusItem;
      return 2;
    }
  } opener;
  CSystemUIInfo context(nullptr, nullptr, nullptr, kDocumentSheet);
  context.SetDialogOpener(&opener);
  Open();
  HWND page = Window();
  std::u16string mailboxText, documentText;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.answers = c.answers;
    opener.opened.clear();
    EXPECT_EQ(CheckJobTypeInputs(&data_, &context, &page), c.leaves);
    const std::u16string text = LastMessageText();
    EXPECT_EQ(Messages(), c.shown);
    EXPECT_EQ(opener.opened, c.opened);
    if (c.opened == "DLG_D005_SaveToMailbox|EDT_D005_MailboxNumber") mailboxText = text;
    if (c.opened == "DLG_D005_SaveToMailbox|EDT_D005_RetrieveDocName") documentText = text;
  }
  // The two mailbox messages share a title but not their text.
  EXPECT_FALSE(mailboxText.empty());
  EXPECT_NE(mailboxText, documentText);
}

// The dialog that asks for the missing user id opens over the page with the focus on that field.
// Cancelled, it sends the job back to normal printing where the device language holds such jobs
// and the job type is the one the description makes the default; elsewhere the cancel only undoes
// what the dialog changed.
TEST_F(OpeningSampleTest, TheDialogAskingForTheUserIdOpensOnItsFieldAndItsCancelFollowsTheJobTypeRule) {
  Open(true, "",
       {{"*EditBox: EDT_D003_SecurePrintUserID\r\n    {\r\n",
         "*EditBox: EDT_D003_SecurePrintUserID\r\n    {\r\n        *HelpTopic: 4302\r\n"},
        {"*DefaultOption: NormalPrint", "*DefaultOption: SamplePrint"}});
  if (HasFatalFailure()) return;
  struct Case {
    const char* name;
    const char* pdl;
    const char* jobType;
  } cases[] = {
      {"cancelled where the device holds sample jobs", "QNT", "NormalPrint"},
      {"cancelled where it does not", "PCL", "SamplePrint"},
  };
  CDspTab& page = Page();
  HWND window = Window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.SetValue("PDLKind", c.pdl);
    data_.SetValue("JobType", "SamplePrint");
    data_.SetCurrentOptionW("SecurePrintUserID", u"");
    Messages();
    machine().SetKnob(qv::user::kDialogScript, "f1;cancel");
    EXPECT_FALSE(CheckJobTypeInputs(&data_, page.GetContext(), &window));
    std::vector<std::u16string> help;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "HtmlHelpW" && !call.texts.empty()) help.push_back(call.texts[0]);
    ASSERT_EQ(help.size(), 1u) << "the dialog opened and F1 reached its focused item";
    EXPECT_TRUE(help[0].ends_with(u"::4302")) << "the focus is on the user id";
    EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Setting Not Available"}) << "said before the dialog";
    EXPECT_EQ(Current("JobType"), c.jobType);
  }
}

// Each missing input opens the job type's dialog with the focus on its own field (F1 there shows
// that field's topic); an input that is there opens nothing. A mailbox numbered 0 is asked for
// before its document name, and a passcode as long as the minimum is enough. The two messages of
// the mailbox share their title: their texts name the missing field.
TEST_F(OpeningSampleTest, EachMissingInputOpensItsDialogOnItsOwnField) {
  const auto topic = [](const std::string& item, const char* number) {
    return std::make_pair("*EditBox: " + item + "\r\n    {\r\n",
                          "*EditBox: " + item + "\r\n    {\r\n        *HelpTopic: " + number + "\r\n");
  };
  Open(true, "",
       {topic("EDT_D005_MailboxNumber", "4311"), topic("EDT_D005_RetrieveDocName", "4312"),
        topic("EDT_D047_FormName", "4314")});
  if (HasFatalFailure()) return;
  struct Case {
    const char* name;
    Settings values;
    std::u16string passcode;
    bool leaves;
    std::vector<std::u16string> help;      // the topics F1 showed in the dialog
    std::vector<std::u16string> messages;  // the titles of the messages
    const char* focused;                   // the id of the item the dialog ended focused on
    std::u16string missing;                // a line of the first message's text
  } cases[] = {
      {"mailbox 0 and no document name",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "0"}, {"RetrieveDocType", "Manual"}, {"RetrieveDocName", ""}},
       u"",
       false,
       {u"::4311"},
       {u"Information Required"},
       "1074",
       u"Mailbox: Enter a mailbox number"},
      {"a mailbox without its document name",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "12"}, {"RetrieveDocType", "Manual"}, {"RetrieveDocName", ""}},
       u"",
       false,
       {u"::4312"},
       {u"Information Required"},
       "1078",
       u"Document Name: "},
      // F1 reaches the focused passcode box, which first refuses its three characters.
      {"a passcode one short",
       {{"JobType", "SecurePrint"}, {"MinDigitPasscode", "4"}},
       u"123",
       false,
       {},
       {u"Invalid Number", u"Invalid Text"},
       "1072",
       u""},
      {"a passcode of the minimum",
       {{"JobType", "SecurePrint"}, {"MinDigitPasscode", "4"}},
       u"1234",
       true,
       {},
       {},
       nullptr,
       u""},
      {"a form without its name",
       {{"JobType", "Form"}, {"FormName", ""}},
       u"",
       false,
       {u"::4314"},
       {u"Form Name"},
       "1385",
       u""},
  };
  CDspTab& page = Page();
  HWND window = Window();
  data_.SetValue("PDLKind", "QNT");
  data_.SetCurrentOptionW("SecurePrintUserID", u"jdoe");
  qv::user::Recorder::SetWanted(qv::user::kDialogDumpCall);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [feature, value] : c.values) ASSERT_EQ(data_.SetValue(feature, value), S_OK) << feature;
    if (c.passcode.empty()) data_.SetValue("SecurePrintPasscode", "");
    else data_.SetCurrentOptionW("SecurePrintPasscode", c.passcode);
    Messages();
    qv::user::Recorder::Clear();
    machine().SetKnob(qv::user::kDialogScript, "f1;cancel");
    EXPECT_EQ(CheckJobTypeInputs(&data_, page.GetContext(), &window), c.leaves);
    std::vector<std::u16string> help;
    std::vector<std::string> focused;
    std::u16string firstText;
    for (const auto& call : qv::user::Recorder::Calls()) {
      const std::u16string& path = call.texts.empty() ? std::u16string() : call.texts[0];
      if (call.function == "HtmlHelpW" && path.find(u"::") != std::u16string::npos)
        help.push_back(path.substr(path.rfind(u"::")));
      if (call.function == "MessageBoxW" && firstText.empty()) firstText = path;
      if (call.function != qv::user::kDialogDumpCall || call.texts.size() != 2) continue;
      std::istringstream dump(qv::Utf16ToUtf8(call.texts[1]));
      for (std::string line; std::getline(dump, line);) {
        std::istringstream fields(line);
        std::string id;
        if ((" " + line + " ").find(" focus ") != std::string::npos && fields >> id) focused.push_back(id);
      }
    }
    EXPECT_EQ(help, c.help);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(focused, c.focused ? std::vector<std::string>{c.focused} : std::vector<std::string>{});
    EXPECT_NE(firstText.find(c.missing), std::u16string::npos) << qv::Utf16ToUtf8(firstText);
  }
  qv::user::Recorder::SetWanted("");
}

// The Basic and Paper/Output tabs check the job type's inputs before the page may be left or the
// sheet confirmed: a sample job without its user id keeps the page and asks for it; with it, or on
// another tab, the page goes.
// The Paper/Output and Basic tabs' check as their classes (ui/dialogs) make it.
class CJobTypeCheckedTab : public CDspTab {
 public:
  using CDspTab::CDspTab;
  bool Validate() override { return ValidateWithJobTypeInputs(); }
};

TEST_F(OpeningSampleTest, TheBasicAndPaperTabsKeepTheirPageWhileTheJobTypeLacksItsInput) {
  RegisterTabMaker("TAB_T013_Basic", &MakeDisplay<CDspBase, CJobTypeCheckedTab>);
  RegisterTabMaker("TAB_T003_PaperOutput", &MakeDisplay<CDspBase, CJobTypeCheckedTab>);
  Open();
  struct Case {
    const char* layout;
    const char* userId;
    bool leaves;
  } cases[] = {
      {"TAB_T013_Basic", "", false},      {"TAB_T003_PaperOutput", "", false},
      {"TAB_T013_Basic", "jdoe", true},   {"TAB_T003_PaperOutput", "jdoe", true},
      {"TAB_T004_Finishing", "", true},
  };
  CDspTab& context = Page();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " user id \"" + c.userId + "\"");
    data_.SetValue("PDLKind", "QNT");
    data_.SetValue("JobType", "SamplePrint");
    data_.SetCurrentOptionW("SecurePrintUserID", qv::Utf8ToUtf16(c.userId));
    std::unique_ptr<CDspBase> tab = CDspCreator().CreateTab(context.GetContext(), &data_, true, c.layout);
    ASSERT_NE(tab, nullptr);
    auto* page = dynamic_cast<CDspTab*>(tab.get());
    ASSERT_NE(page, nullptr);
    HWND window = Window();
    page->AttachWindow(window);
    Messages();
    EXPECT_EQ(page->Validate(), c.leaves);
    EXPECT_EQ(Messages(), c.leaves ? std::vector<std::u16string>{}
                                   : std::vector<std::u16string>{u"Setting Not Available"});
    MSG posted{};
    EXPECT_EQ(PeekMessageW(&posted, window, kMsgRefreshControls, kMsgRefreshControls, PM_REMOVE) != FALSE,
              !c.leaves)
        << "a kept page refreshes its controls";
  }
}

}  // namespace
}  // namespace Qvpf
