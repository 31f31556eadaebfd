/*
 * Checks CDataMgr, which passes its operations on to four replaceable components: a model manager,
 * a layout handler, a constraint handler and a resource handler. Two sets of recording doubles
 * write into one shared log, so a test can compare the answer together with the calls that led to
 * it. Separate tests cover what the data manager does itself: running the action of a change,
 * taking bitmap and icon keywords apart, and sending "UsedPSMemory" to the PostScript core. The
 * last fixture repeats the comparison on a sample printer with real handlers. Components are set
 * by pointer and belong to the fixtures, which keep them alive while calls are made.
 */
#include "ui/core/data/data_mgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/tests/cst_test_support.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/model/opened_printer.h"
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "platform/coredriver/core_driver.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/recorder.h"
#include "ui/core/tests/recording_components.h"
#include "ui/core/tests/sample_data_fixture.h"

namespace Qvpf {
namespace {

using test::CallLog;
using test::CRecordingCstHandler;
using test::CRecordingLayoutHandler;
using test::CRecordingModelMgr;
using test::CRecordingResourceHandler;

std::string Join(const std::vector<std::string>& values) {
  std::string out;
  for (const auto& value : values) out += (out.empty() ? "" : " ") + value;
  return out.empty() ? "<none>" : out;
}

// Makes a handle out of a plain number, which the log prints back in decimal: 0x1234 appears as
// owner=4660. No window stands behind it, so it is fit only for being passed along and compared.
HWND Window(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }

// A data manager filled with the "A" components (mark 10), which a test replaces with the "B" ones
// (mark 11) or leaves.
class DataMgrTest : public qv::test::MachineTest {
 protected:
  // The machine of the base fixture is set up first; after that each test starts with the whole A
  // set in place.
  void SetUp() override {
    MachineTest::SetUp();
    UseA();
  }
  void UseA() {
    data_.SetModelMgr(&modelA_);
    data_.SetLayoutHandler(&layoutA_);
    data_.SetCstHandler(&cstA_);
    data_.SetResourceHandler(&resourcesA_);
  }
  void UseB() {
    data_.SetModelMgr(&modelB_);
    data_.SetLayoutHandler(&layoutB_);
    data_.SetCstHandler(&cstB_);
    data_.SetResourceHandler(&resourcesB_);
  }

  // Declared before the doubles because they are built with a reference to it. Members are
  // destroyed in reverse order, so the log outlives the doubles, and data_, declared last, goes
  // before the components whose addresses it holds.
  CallLog log_;
  // The letter opens each log line and the number is what the double answers with. "hr 11" beside
  // "B.GetFeatureData" therefore proves twice over that B was the one asked.
  CRecordingModelMgr modelA_{"A", 10, log_}, modelB_{"B", 11, log_};
  CRecordingLayoutHandler layoutA_{"A", 10, log_}, layoutB_{"B", 11, log_};
  CRecordingCstHandler cstA_{"A", 10, log_}, cstB_{"B", 11, log_};
  CRecordingResourceHandler resourcesA_{"A", 10, log_}, resourcesB_{"B", 11, log_};
  CDataMgr data_;
};

// Answers are turned into text so that operations with different result types fit in one table.
// The number is signed, so a failure begins with "hr -": E_FAIL prints as "hr -2147467259".
std::string Hr(HRESULT hr) { return "hr " + std::to_string(hr); }
std::string Int(int value) { return "int " + std::to_string(value); }
std::string Bool(bool value) { return value ? "true" : "false"; }
// A component's bool answer as the HRESULT the data manager makes of it.
std::string HrOf(bool value) { return Hr(value ? S_OK : E_FAIL); }

// Every operation that forwards reaches the component set last, with the component's answer
// unchanged; the components set first hear nothing.
TEST_F(DataMgrTest, EveryForwardingOperationReachesTheComponentSetLast) {
  // Places for the outputs. This test compares answers and log lines, not what is written here.
  // The rows capture these variables by reference, so they have to live until the loop at the end
  // has run.
  std::u16string wide;
  std::string narrow;
  std::vector<std::string> vector;
  std::list<std::string> list;
  std::vector<std::u16string> wideVector;
  LONG number = 0;
  LPCSTR option = nullptr;
  LPCWSTR wideName = nullptr;
  DWORD type = 0, size = 0, result = 0, count = 0;
  BYTE* bytes = nullptr;
  const char** names = nullptr;
  UINT id = 0;
  PRINT_FEATURE_OPTION pair{"Duplex", "None"};
  CCstFeaturesInfo featuresInfo;
  CCstOptionsInfo optionsInfo;

  // Each row holds a call, its answer as text and the complete log it must leave, so an extra call
  // to another component fails as surely as a missing one. GetResourceString is the only row with
  // two log lines: the description is fetched from the model manager first, then the resource
  // handler loads the string.
  const struct {
    std::function<std::string(CDataMgr&)> call;
    std::string answer;
    std::vector<std::string> log;
  } rows[] = {
      // The model manager.
      {[&](CDataMgr& d) { d.SetPpdHelper(nullptr); return ""; }, "", {"B.SetPpdHelper"}},
      {[&](CDataMgr& d) { d.SetGpdHelper(nullptr); return ""; }, "", {"B.SetGpdHelper"}},
      {[&](CDataMgr& d) { d.SetDescription(nullptr); return ""; }, "", {"B.SetDescription"}},
      {[&](CDataMgr& d) { d.SetPublicDevmode(nullptr); return ""; }, "", {"B.SetPublicDevmode"}},
      {[&](CDataMgr& d) { d.SetPrivateDevmode({}); return ""; }, "", {"B.SetPrivateDevmode"}},
      {[&](CDataMgr& d) { return Hr(d.GetFeatureData("F", nullptr, 0)); }, "hr 11", {"B.GetFeatureData"}},
      {[&](CDataMgr& d) { return Hr(d.GetCurrentOptionW("F", wide)); }, "hr 11", {"B.GetCurrentOptionW"}},
      {[&](CDataMgr& d) { return Hr(d.GetCurrentOptionValue("F", &number)); }, "hr 11", {"B.GetCurrentOptionValue"}},
      {[&](CDataMgr& d) { return Hr(d.GetValue("F", narrow)); }, "hr 11", {"B.GetCurrentOption"}},
      {[&](CDataMgr& d) { return Hr(d.GetOptionFromDevmode(nullptr, 0, "F", &option)); },
       "hr 11",
       {"B.GetOptionFromDevmode"}},
      {[&](CDataMgr& d) { return Hr(d.SetOptionInDevmode(nullptr, 0, FALSE, &pair, 1, &count, &result)); },
       "hr 11",
       {"B.SetOptionsInDevmode Duplex"}},
      {[&](CDataMgr& d) { return Hr(d.SetFeatureData("F", "x", 1)); }, "hr 11", {"B.SetFeatureData"}},
      {[&](CDataMgr& d) { return Hr(d.SetCurrentOptionW("F", u"O")); }, "hr 11", {"B.SetCurrentOptionW"}},
      {[&](CDataMgr& d) { return Hr(d.SetCurrentOptionInt("F", 3)); }, "hr 11", {"B.SetCurrentOptionInt"}},
      {[&](CDataMgr& d) { return Hr(d.SetValue("F", "O")); }, "hr 11", {"B.SetCurrentOption F"}},
      {[&](CDataMgr& d) { return Hr(d.SetCurrentOptionPair(&pair, &result)); },
       "hr 11",
       {"B.SetCurrentOptionPair Duplex"}},
      {[&](CDataMgr& d) { return Hr(d.SetCurrentOptionA("F", "O", &result)); }, "hr 11", {"B.SetCurrentOptionA F"}},
      {[&](CDataMgr& d) { return Hr(d.EnumFeatures(vector)); }, "hr 11", {"B.GetFeatureNames(vector)"}},
      {[&](CDataMgr& d) { return Hr(d.EnumFeatures(list)); }, "hr 11", {"B.GetFeatureNames(list)"}},
      {[&](CDataMgr& d) { return Hr(d.GetFeatureList(&names, &count)); }, "hr 11", {"B.GetFeatureList"}},
      {[&](CDataMgr& d) { return Hr(d.EnumOptions("F", vector, 23)); }, "hr 11", {"B.GetOptionNames(vector) 23"}},
      {[&](CDataMgr& d) { return Hr(d.EnumOptions("F", list, 1)); }, "hr 11", {"B.GetOptionNames(list) 1"}},
      {[&](CDataMgr& d) { return Hr(d.GetGlobalKeyword("*K:", narrow)); }, "hr 11", {"B.GetDeviceAttributeText"}},
      {[&](CDataMgr& d) { return Hr(d.GetDeviceAttribute("K", &type, &bytes, &size)); },
       "hr 11",
       {"B.GetDeviceBaseAttribute"}},
      {[&](CDataMgr& d) { return Hr(d.GetRootKeywordValue("K", nullptr)); }, "hr 11", {"B.GetRootKeywordBlock"}},
      {[&](CDataMgr& d) { return Hr(d.GetFeatureKeyword("F", "*Title:", vector)); },
       "hr 11",
       {"B.GetFeatureAttributeValues *Title:"}},
      {[&](CDataMgr& d) { return Hr(d.GetFeatureAttribute("F", "K", &type, &bytes, &size)); },
       "hr 11",
       {"B.GetFeatureAttribute"}},
      {[&](CDataMgr& d) { return Hr(d.GetOptionKeyword("F", "O", "*Title:", vector)); },
       "hr 11",
       {"B.GetOptionAttributeValues *Title:"}},
      {[&](CDataMgr& d) { return Hr(d.GetOptionAttribute("F", "O", "K", &type, &bytes, &size)); },
       "hr 11",
       {"B.GetOptionAttribute"}},
      {[&](CDataMgr& d) { return Int(d.GetFeatureType(std::string("F"))); }, "int 11", {"B.GetFeatureScope(string)"}},
      {[&](CDataMgr& d) { return Int(d.GetFeatureType("F")); }, "int 11", {"B.GetFeatureScope(narrow)"}},
      {[&](CDataMgr& d) { return Int(d.GetInputType(std::string("F"))); },
       "int 11",
       {"B.GetFeatureInputType(string)"}},
      {[&](CDataMgr& d) { return Int(d.GetInputType("F")); }, "int 11", {"B.GetFeatureInputType(narrow)"}},
      {[&](CDataMgr& d) { return Int(d.GetOptionIndex(std::string("F"), std::string("O"))); },
       "int 11",
       {"B.GetOptionIndex(string)"}},
      {[&](CDataMgr& d) { return Int(d.GetOptionIndex("F", "O")); }, "int 11", {"B.GetOptionIndex(narrow)"}},
      {[&](CDataMgr& d) { return Bool(d.GetFeatureDisplayName(std::string("F"), wide)); },
       "true",
       {"B.GetFeatureDisplayName"}},
      {[&](CDataMgr& d) { return Hr(d.GetFeatureDisplayName("F", &wideName)); },
       "hr 11",
       {"B.GetFeatureDisplayName(narrow)"}},
      {[&](CDataMgr& d) { return Bool(d.GetOptionDisplayName(std::string("F"), std::string("O"), wide)); },
       "true",
       {"B.GetOptionDisplayName"}},
      {[&](CDataMgr& d) { return Hr(d.GetOptionDisplayName("F", "O", &wideName)); },
       "hr 11",
       {"B.GetOptionDisplayName(narrow)"}},
      {[&](CDataMgr& d) {
         // The map is handed over to the caller, who has to delete it; the unique_ptr does that.
         // Its "by" entry holds the letter of the double that made it.
         std::unique_ptr<std::map<std::string, std::string>> captured(d.CaptureCurrentOptions());
         return captured ? captured->at("by") : "null";
       },
       "B",
       {"B.CaptureCurrentOptions"}},
      {[&](CDataMgr& d) { d.RestoreOptions({}); return ""; }, "", {"B.RestoreOptions"}},
      {[&](CDataMgr& d) { return Hr(d.SaveSettings(nullptr, 5)); }, "hr 11", {"B.SaveSettings 5"}},
      {[&](CDataMgr& d) { return Int(d.LoadSettings(nullptr, 7, true, false)); }, "int 11", {"B.LoadSettings 7"}},
      {[&](CDataMgr& d) { d.SetPrinterHandle(nullptr); return ""; }, "", {"B.SetPrinterHandle"}},
      {[&](CDataMgr& d) { return std::to_string(reinterpret_cast<std::uintptr_t>(d.GetPrinterHandle())); },
       "11",
       {"B.GetPrinterHandle"}},
      {[&](CDataMgr& d) { return Bool(d.IsSettingsLoaded()); }, "true", {"B.IsSettingsLoaded"}},
      {[&](CDataMgr& d) { return Hr(d.GetFontSubstitution(u"Arial", &wideName)); },
       "hr 11",
       {"B.GetFontSubstitution"}},
      {[&](CDataMgr& d) { return Hr(d.SetFontSubstitution(u"Arial", nullptr)); }, "hr 11", {"B.SetFontSubstitution"}},
      {[&](CDataMgr& d) { return d.GetPublicDevmode() == &modelB_.devmode ? "B" : "other"; },
       "B",
       {"B.GetPublicDevmode"}},
      {[&](CDataMgr& d) { return Hr(d.GetDeviceFontNames(vector)); }, "hr 11", {"B.GetDeviceFontNames"}},
      {[&](CDataMgr& d) { return Hr(d.GetSubstituteFontNames("Font", wideVector)); },
       "hr 11",
       {"B.GetSubstituteFontNames"}},
      {[&](CDataMgr& d) { return Hr(d.GetDeviceFontAttribute("Font", "*XFMName:", vector)); },
       "hr 11",
       {"B.GetDeviceFontAttributeText"}},
      {[&](CDataMgr& d) { return Hr(d.GetDeviceFontValue("Font", "DisplayName", &type, &bytes, &size)); },
       "hr 11",
       {"B.GetDeviceFontAttribute"}},
      // The layout handler.
      {[&](CDataMgr& d) { return Bool(d.EnumResourceDlls(list)); }, "true", {"B.EnumResourceDlls"}},
      {[&](CDataMgr& d) { return Hr(d.GetResourceDllName(u"Layout", wide)); },
       Hr(E_FAIL),
       {"B.GetDefaultResourceDll Layout"}},
      {[&](CDataMgr& d) { return Bool(d.EnumTopLevels("DOCPROP", list)); }, "true", {"B.EnumTopLevels"}},
      {[&](CDataMgr& d) { return Bool(d.EnumTabs("DOCPROP", list)); }, "true", {"B.EnumTabs"}},
      {[&](CDataMgr& d) { return Bool(d.EnumChildren("Root", list, true)); }, "true", {"B.EnumChildren"}},
      {[&](CDataMgr& d) { return Bool(d.EnumLayout("TAB", list, false)); }, "true", {"B.EnumLayout"}},
      {[&](CDataMgr& d) { return Bool(d.GetResource("TAB", "Resource", wide, id)); }, "true", {"B.GetResource"}},
      {[&](CDataMgr& d) { return Bool(d.GetFeature("CMB", narrow)); }, "true", {"B.GetFeature"}},
      {[&](CDataMgr& d) { return Bool(d.EnumLayoutFeatures("BTN", vector)); }, "true", {"B.EnumFeatures"}},
      {[&](CDataMgr& d) { return Int(d.GetLayoutTypeID("CMB")); }, "int 11", {"B.GetLayoutTypeID"}},
      {[&](CDataMgr& d) { return d.GetLayoutAttrID("*HelpTopic:", "TAB"); }, "B", {"B.GetLayoutAttrID"}},
      {[&](CDataMgr& d) { return Int(d.GetLayoutLevel("CMB")); }, "int 11", {"B.GetLayoutLevel"}},
      // The constraint handler.
      {[&](CDataMgr& d) { return Bool(d.GetFeaturesInfo(featuresInfo)); }, "true", {"B.GetFeaturesInfo"}},
      {[&](CDataMgr& d) { return Bool(d.GetOptionsInfo("F", optionsInfo)); }, "true", {"B.GetOptionsInfo"}},
      {[&](CDataMgr& d) {
         // The constraint handler answers with a bool and the data manager makes an HRESULT of it.
         // That is why S_OK is expected here and not the double's 11, as in the model manager's
         // rows.
         CWhyCstInfo why;
         return Hr(d.WhyConstrained("F", "O", why));
       },
       Hr(S_OK),
       {"B.WhyConstrained"}},
      {[&](CDataMgr& d) {
         CWhyCstInfo why;
         // Here the handler's bool is passed on as a bool, unlike the row before and the row
         // after, which turn it into an HRESULT.
         return Bool(d.CheckChangeWithSwitchMap("F", "O", why));
       },
       "true",
       {"B.CheckChangeWithSwitchMap"}},
      {[&](CDataMgr& d) {
         // The double records this operation as "B.ResolveChange", so the log line differs from
         // the name of the method called.
         CFinalSolutionsInfo solutions;
         return Hr(d.ResolveAndCheckLocks("F", "O", solutions));
       },
       Hr(S_OK),
       {"B.ResolveChange"}},
      {[&](CDataMgr& d) { d.RefreshFeaturesInfo(); return ""; }, "", {"B.RefreshFeaturesInfo"}},
      {[&](CDataMgr& d) { return Int(d.GetFeatureState("F")); }, "int 11", {"B.GetFeatureState"}},
      {[&](CDataMgr& d) { return Hr(d.EvaluateMacro("@CM_X", "F", vector)); }, Hr(E_FAIL), {"B.EvaluateMacro @CM_X"}},
      // The resource handler.
      {[&](CDataMgr& d) {
         // The module handle is the double's mark cast to a pointer, so it is printed as a number
         // and never used as a module.
         return std::to_string(reinterpret_cast<std::uintptr_t>(d.LoadResourceDll(u"a.dll", 0, nullptr)));
       },
       "11",
       {"B.GetModule"}},
      {[&](CDataMgr& d) { d.SetResourceFolder(u"C:\\"); return ""; }, "", {"B.SetFolder"}},
      {[&](CDataMgr& d) { return Bool(d.GetResourceString(7, wide)); }, "true", {"B.GetDescription", "B.LoadString"}},
      {[&](CDataMgr& d) { return Bool(d.LoadString(nullptr, 7, wide)); }, "true", {"B.LoadString"}},
      {[&](CDataMgr& d) { return Bool(d.LoadStringFromDlls(u"a.dll", 7, wide)); }, "true", {"B.LoadStringFromDlls"}},
  };
  for (const auto& row : rows) {
    // Setting A and then B before each row makes every row follow a replacement. The log is
    // cleared after the setters, so it holds only what the row's own call adds.
    UseA();
    UseB();
    log_.clear();
    EXPECT_EQ(row.call(data_), row.answer) << Join(row.log);
    EXPECT_EQ(log_, row.log) << Join(row.log);
  }
  // The getters give back the very pointers set last, not copies or wrappers.
  EXPECT_EQ(data_.GetModelMgr(), &modelB_);
  EXPECT_EQ(data_.GetLayoutHandler(), &layoutB_);
  EXPECT_EQ(data_.GetCstHandler(), &cstB_);
  EXPECT_EQ(data_.GetResourceHandler(), &resourcesB_);
}

// Built empty: every operation fails without touching anything, and nothing crashes.
TEST_F(DataMgrTest, AnEmptyDataManagerAnswersFailure) {
  CDataMgr empty;
  // Stands for a value the caller already had, which a failed GetValue() has to leave alone.
  std::string narrow = "kept";
  std::u16string wide;
  std::vector<std::string> values;
  std::list<std::string> names;
  DWORD result = 0;
  EXPECT_EQ(empty.GetModelMgr(), nullptr);
  EXPECT_EQ(empty.GetValue("F", narrow), E_FAIL);
  EXPECT_EQ(narrow, "kept");
  EXPECT_EQ(empty.SetValue("F", "O"), E_FAIL);
  EXPECT_EQ(empty.SetCurrentOptionA("F", "O", &result), E_FAIL);
  EXPECT_EQ(empty.GetFeatureKeyword("F", "*Bitmap:", values), E_FAIL);
  EXPECT_EQ(empty.GetResourceDllName(u"String", wide), E_FAIL);
  EXPECT_FALSE(empty.EnumTabs("DOCPROP", names));
  // This operation has no status to return, so failure shows as an empty string, just as
  // CaptureCurrentOptions() below shows it as null.
  EXPECT_EQ(empty.GetLayoutAttrID("*HelpTopic:", "TAB"), "");
  EXPECT_EQ(empty.EvaluateMacro("@CM_X", "", values), E_FAIL);
  EXPECT_FALSE(empty.GetResourceString(1, wide));
  EXPECT_EQ(empty.CaptureCurrentOptions(), nullptr);
  // The answers a model gives for a feature it does not know: no scope, input type 11 ("none"),
  // position 0.
  EXPECT_EQ(empty.GetFeatureType(std::string("F")), 0);
  EXPECT_EQ(empty.GetInputType(std::string("F")), 11);
  EXPECT_EQ(empty.GetInputType("F"), 11);
  EXPECT_EQ(empty.GetOptionIndex("F", "O"), 0);
  // The handler passed in is a working one, so the refusal comes from the data manager's own lack
  // of a model.
  EXPECT_FALSE(empty.ChangeOption("F", "O", &cstA_, Window(1)));
  EXPECT_FALSE(empty.ChangeOptionSilently("F", "O", &cstA_));
  // Both containers were passed to several failing calls by now, and none of them may have
  // appended anything.
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(names.empty());
  // Without a model the caller's handler is not even asked.
  EXPECT_TRUE(log_.empty()) << Join(log_);
}

// The road of a user's change: the caller's handler gives the action, which runs with the current
// model, the caller's handler, a why-information and the message creator; the owner-window forms
// build the creator with the "String" library, this data manager and the window.
TEST_F(DataMgrTest, ChangeOptionRunsTheActionOfTheCallersHandler) {
  // The two layout handlers name different libraries, so the log tells which of them was asked for
  // "String".
  layoutA_.stringLibrary = u"qvstr.dll";
  layoutB_.stringLibrary = u"qvstrB.dll";
  // The action logs the data manager as a number taken from its IDataMgr pointer. The cast has to
  // come first, because the address of a base part need not equal the address of the whole object.
  const std::string self = std::to_string(reinterpret_cast<std::uintptr_t>(static_cast<IDataMgr*>(&data_)));
  // A message creator made by the caller, with no data manager, its own library and window 77. In
  // the log that reads library=given.dll, owner=77 and data=0, and no library is looked up in the
  // layout handler.
  CCstMessageCreator given(nullptr, u"given.dll", Window(77));
  // The number rows check that an int becomes its decimal text before the action is asked for: -5
  // arrives as "-5". The smallest int is written as -2147483647 - 1 because 2147483648 does not
  // fit an int, and it has to arrive as "-2147483648".
  const struct {
    const char* name;
    std::function<bool(CDataMgr&)> call;
    bool actionResult;
    std::vector<std::string> log;
  } rows[] = {
      {"owner window",
       [&](CDataMgr& d) { return d.ChangeOption("Duplex", "None", &cstB_, Window(0x1234)); },
       true,
       {"A.GetDefaultResourceDll String", "B.GetAction Duplex=None",
        "Execute Duplex=None model=A handler=B why library=qvstr.dll owner=4660 data=" + self}},
      {"given creator",
       [&](CDataMgr& d) { return d.ChangeOption("Duplex", "None", &cstB_, &given); },
       false,
       {"B.GetAction Duplex=None", "Execute Duplex=None model=A handler=B why library=given.dll owner=77 data=0"}},
      {"number, owner window",
       [&](CDataMgr& d) { return d.ChangeOptionInt("Copies", -5, &cstA_, Window(9)); },
       true,
       {"A.GetDefaultResourceDll String", "A.GetAction Copies=-5",
        "Execute Copies=-5 model=A handler=A why library=qvstr.dll owner=9 data=" + self}},
      {"number, given creator",
       [&](CDataMgr& d) { return d.ChangeOptionInt("Copies", -2147483647 - 1, &cstA_, &given); },
       true,
       {"A.GetAction Copies=-2147483648",
        "Execute Copies=-2147483648 model=A handler=A why library=given.dll owner=77 data=0"}},
      {"silently",
       [&](CDataMgr& d) { return d.ChangeOptionSilently("Duplex", "None", &cstB_); },
       false,
       {"B.GetAction Duplex=None", "ResolveAndApply Duplex=None model=A handler=B"}},
      {"a model set later is the one changed",
       [&](CDataMgr& d) {
         // Swaps the model and the layout handler just before the change. The action has to run on
         // model B and the library has to come from layout B, while the constraint handler remains
         // A, the one passed in. This shows that no earlier pointer is held on to.
         d.SetModelMgr(&modelB_);
         d.SetLayoutHandler(&layoutB_);
         return d.ChangeOption("Duplex", "None", &cstA_, Window(1));
       },
       true,
       {"B.GetDefaultResourceDll String", "A.GetAction Duplex=None",
        "Execute Duplex=None model=B handler=A why library=qvstrB.dll owner=1 data=" + self}},
  };
  for (const auto& row : rows) {
    // Puts the A set back before each row, so a row that installs other components does not affect
    // the ones after it.
    UseA();
    log_.clear();
    // Rows pass either handler, so both get the wanted result. The change returns the action's own
    // bool, which is why the same value is expected from the call.
    cstA_.actionResult = cstB_.actionResult = row.actionResult;
    EXPECT_EQ(row.call(data_), row.actionResult) << row.name;
    EXPECT_EQ(log_, row.log) << row.name;
  }
}

// Covers the two ways a change ends before anything runs: the caller gives no handler, or the
// handler has no action for this feature and option. Both answer false.
TEST_F(DataMgrTest, ChangeOptionWithoutHandlerOrActionIsRefused) {
  EXPECT_FALSE(data_.ChangeOption("Duplex", "None", static_cast<ICstHandler*>(nullptr), Window(1)));
  EXPECT_FALSE(data_.ChangeOptionSilently("Duplex", "None", nullptr));
  cstA_.noAction = true;
  log_.clear();
  EXPECT_FALSE(data_.ChangeOption("Duplex", "None", &cstA_, Window(1)));
  // The library is looked up before the action is asked for, so its line stands in the log
  // although no action follows. The absence of an "Execute" line shows that nothing was run.
  EXPECT_EQ(log_, (CallLog{"A.GetDefaultResourceDll String", "A.GetAction Duplex=None"}));
}

// A model whose feature and option keywords answer whole lists.
class CListModelMgr : public test::CScriptedModelMgr {
 public:
  // Both maps are keyed by feature and keyword. An entry with an empty list answers S_OK and adds
  // nothing, while a missing entry answers E_FAIL; the test below needs both cases.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> featureLists;
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> optionLists;
  // Features whose every keyword fails with this answer.
  std::map<std::string, HRESULT> failures;
  // A failure set for the feature goes before its lists. The values are appended, so what the
  // caller's vector already held stays in front of them.
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    if (failures.count(feature)) return failures.at(feature);
    auto it = featureLists.find({feature, attribute});
    if (it == featureLists.end()) return E_FAIL;
    values.insert(values.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  // The option's name is accepted but not looked at, so all options of a feature give the same
  // answer and the test may ask for any name.
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string&, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    if (failures.count(feature)) return failures.at(feature);
    auto it = optionLists.find({feature, attribute});
    if (it == optionLists.end()) return E_FAIL;
    values.insert(values.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
};

// "*Bitmap:" and "*Icon:" answer (name, resource), a '@' resource being the first option of that
// macro; a list that does not have the shape, or a macro without an answer, is E_FAIL with nothing
// appended. Other keywords are the model's answer as it is.
TEST_F(DataMgrTest, BitmapsAndIconsAnswerANameAndAResource) {
  CListModelMgr model;
  // An option answers with one text, which is split at its first '='. "IconName=12" gives IconName
  // and 12, and "a=b=c" further down gives a and b=c.
  model.optionLists[{"Icon1", "*Icon:"}] = {"IconName=12"};
  // Without a '=' the whole text serves as both name and resource, so "plain" comes back twice.
  model.optionLists[{"NoEquals", "*Icon:"}] = {"plain"};
  model.optionLists[{"Macro", "*Icon:"}] = {"Staple=@CM_StapleIcon"};
  // A macro that evaluates to an empty list and, in the next line, one the handler does not know.
  // Both have to end in E_FAIL.
  model.optionLists[{"Empty", "*Icon:"}] = {"Staple=@CM_Nothing"};
  model.optionLists[{"Unknown", "*Icon:"}] = {"Staple=@CM_Unknown"};
  // An option has to answer with exactly one text. Two texts fail here, and none at all fails in
  // the next line.
  model.optionLists[{"Two", "*Icon:"}] = {"a=1", "b=2"};
  model.optionLists[{"None", "*Icon:"}] = {};
  model.optionLists[{"Equals", "*Bitmap:"}] = {"a=b=c"};
  // A '=' in front leaves the name empty. It still counts as an entry, which is why the expected
  // text has two spaces before the 7.
  model.optionLists[{"LeadingEquals", "*Bitmap:"}] = {"=7"};
  // For other keywords a '=' means nothing: both texts have to come back whole.
  model.optionLists[{"Title", "*Title:"}] = {"a=b", "c"};
  // A feature answers with separate entries, library first and resource second, so nothing is
  // split. One entry alone is refused, and entries after the second are dropped: "Three" gives
  // qvbmp.dll and 5.
  model.featureLists[{"Lib", "*Bitmap:"}] = {"qvbmp.dll", "101"};
  model.featureLists[{"FeatureMacro", "*Bitmap:"}] = {"qvbmp.dll", "@CM_StapleIcon"};
  model.featureLists[{"FeatureEmptyMacro", "*Bitmap:"}] = {"qvbmp.dll", "@CM_Nothing"};
  model.featureLists[{"One", "*Bitmap:"}] = {"qvbmp.dll"};
  model.featureLists[{"Three", "*Bitmap:"}] = {"qvbmp.dll", "5", "extra"};
  model.featureLists[{"Title", "*Title:"}] = {"x=y"};
  // Only options have icons: a feature's "*Icon:" is the model's answer as it is.
  model.featureLists[{"FeatureIcon", "*Icon:"}] = {"a=b", "@CM_StapleIcon"};
  // The model's own failure comes back as it is, not as the data manager's E_FAIL.
  const HRESULT notFound = static_cast<HRESULT>(0x80070490);
  model.failures["Refused"] = notFound;
  // Two values, so that it shows which one is taken: the first, 205.
  cstA_.macros["@CM_StapleIcon"] = {"205", "206"};
  cstA_.macros["@CM_Nothing"] = {};
  // Only the model is replaced. Macros still go to constraint handler A, whose answers were set
  // just above.
  data_.SetModelMgr(&model);

  // The last column is the caller's whole vector after the call, joined with spaces. It begins
  // with the value that was there before, so a bare "kept" means that nothing was added.
  const struct {
    const char* feature;
    const char* keyword;
    bool onOption;
    HRESULT hr;
    std::string values;
  } rows[] = {
      {"Icon1", "*Icon:", true, S_OK, "kept IconName 12"},
      {"NoEquals", "*Icon:", true, S_OK, "kept plain plain"},
      {"Macro", "*Icon:", true, S_OK, "kept Staple 205"},
      {"Empty", "*Icon:", true, E_FAIL, "kept"},
      {"Unknown", "*Icon:", true, E_FAIL, "kept"},
      {"Two", "*Icon:", true, E_FAIL, "kept"},
      {"None", "*Icon:", true, E_FAIL, "kept"},
      {"Missing", "*Icon:", true, E_FAIL, "kept"},
      {"Equals", "*Bitmap:", true, S_OK, "kept a b=c"},
      {"LeadingEquals", "*Bitmap:", true, S_OK, "kept  7"},
      {"Title", "*Title:", true, S_OK, "kept a=b c"},
      {"Lib", "*Bitmap:", false, S_OK, "kept qvbmp.dll 101"},
      {"FeatureMacro", "*Bitmap:", false, S_OK, "kept qvbmp.dll 205"},
      {"FeatureEmptyMacro", "*Bitmap:", false, E_FAIL, "kept"},
      {"One", "*Bitmap:", false, E_FAIL, "kept"},
      {"Three", "*Bitmap:", false, S_OK, "kept qvbmp.dll 5"},
      {"Missing", "*Bitmap:", false, E_FAIL, "kept"},
      {"Title", "*Title:", false, S_OK, "kept x=y"},
      {"FeatureIcon", "*Icon:", false, S_OK, "kept a=b @CM_StapleIcon"},
      {"Refused", "*Icon:", true, notFound, "kept"},
      {"Refused", "*Bitmap:", true, notFound, "kept"},
      {"Refused", "*Bitmap:", false, notFound, "kept"},
  };
  for (const auto& row : rows) {
    // The value already present shows that results are added behind it and that a failure leaves
    // no half pair. In "FeatureEmptyMacro" the library is known before the macro turns out empty,
    // yet it must not appear.
    std::vector<std::string> values{"kept"};
    const HRESULT hr = row.onOption ? data_.GetOptionKeyword(row.feature, "Opt", row.keyword, values)
                                    : data_.GetFeatureKeyword(row.feature, row.keyword, values);
    EXPECT_EQ(hr, row.hr) << row.feature << " " << row.keyword;
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) joined += (i ? " " : "") + values[i];
    EXPECT_EQ(joined, row.values) << row.feature << " " << row.keyword;
  }
  // The macro is asked of the handler set at the time of the call.
  data_.SetCstHandler(&cstB_);
  // A number other than 205 tells the two handlers apart: an answer remembered from the loop above
  // would not match.
  cstB_.macros["@CM_StapleIcon"] = {"300"};
  std::vector<std::string> values;
  EXPECT_EQ(data_.GetFeatureKeyword("FeatureMacro", "*Bitmap:", values), S_OK);
  EXPECT_EQ(Join(values), "qvbmp.dll 300");
}

// "UsedPSMemory" goes to the PostScript core as the list "%PSMemory", value, "" with the flag that
// keeps conflicts, and never to the model, whichever setter is used; a name that only begins with
// it is an ordinary feature.
class PSMemoryTest : public DataMgrTest {
 protected:
  // Installs a PostScript printer on the fixture's machine, fetches its core driver and gives the
  // data manager a core UI made by that driver. The A doubles remain in place, so a call that
  // strays to the model shows in the log.
  void SetUp() override {
    DataMgrTest::SetUp();
    // A failed install ends SetUp() here with ui_ still null, and the test body is then not run.
    ASSERT_EQ(qv::spooler::InstallPrinter({u"QV PS", u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::PostScript}),
              ERROR_SUCCESS);
    core_ = qv::coredriver::CoreDriver::ForPrinter(u"QV PS");
    // The core UI comes with a reference that this fixture owns and gives back in TearDown().
    ui_ = core_->CreateCoreUI();
    data_.SetCoreUI(ui_, uiObject_);
  }
  void TearDown() override {
    // TearDown() runs even after a fatal failure in SetUp(), when ui_ may never have been set. The
    // release comes before the base fixture takes the machine down.
    if (ui_) ui_->Release();
    DataMgrTest::TearDown();
  }
  // The size is given by the caller because the text contains NUL characters, at which counting
  // its length would stop.
  static std::vector<BYTE> Bytes(const char* text, std::size_t size) {
    return std::vector<BYTE>(reinterpret_cast<const BYTE*>(text), reinterpret_cast<const BYTE*>(text) + size);
  }

  std::shared_ptr<qv::coredriver::CoreDriver> core_;
  IPrintCoreUI2* ui_ = nullptr;
  // An arbitrary number in the shape of a pointer. The tests only compare it with the one the core
  // recorded.
  POEMUIOBJ uiObject_ = reinterpret_cast<POEMUIOBJ>(static_cast<std::uintptr_t>(0x5150));
};

TEST_F(PSMemoryTest, EverySetterSendsUsedPSMemoryToTheCore) {
  // The core is told to succeed and to write 3 into the result word. A 3 in the caller's word
  // later proves that this very word was handed to the core.
  core_->AnswerCoreUiSetOptions(S_OK, 3);
  // "%PSMemory" and its NUL take 10 bytes, "16384" and its NUL take 6, and the literal's own
  // closing NUL is the empty string that ends the list, 17 in all. The literal is in two pieces
  // because "\016384" would be read as the octal escape \016 followed by 384.
  const std::vector<BYTE> expected = Bytes("%PSMemory\0" "16384\0", 17);
  // The flag tells whether the setter takes a result word from the caller. SetValue() takes none,
  // so in its row the word has to keep its starting value.
  const struct {
    const char* name;
    std::function<HRESULT(DWORD*)> call;
    bool resultWordKept;
  } rows[] = {
      {"SetValue", [&](DWORD*) { return data_.SetValue("UsedPSMemory", "16384"); }, false},
      {"SetCurrentOptionA", [&](DWORD* result) { return data_.SetCurrentOptionA("UsedPSMemory", "16384", result); },
       true},
      {"SetCurrentOptionPair",
       [&](DWORD* result) {
         PRINT_FEATURE_OPTION pair{"UsedPSMemory", "16384"};
         return data_.SetCurrentOptionPair(&pair, result);
       },
       true},
      {"SetOptionInDevmode",
       [&](DWORD* result) {
         PRINT_FEATURE_OPTION pair{"UsedPSMemory", "16384"};
         DWORD written = 0;
         return data_.SetOptionInDevmode(nullptr, 0, TRUE, &pair, 1, &written, result);
       },
       true},
  };
  // The core's record grows over the whole test and is not cleared between rows, so the expected
  // total is counted along. Raising it by one per row demands exactly one call to the core each
  // time.
  std::size_t calls = 0;
  for (const auto& row : rows) {
    log_.clear();
    // Differs from the 3 the core writes, so an untouched word can be told from a written one.
    DWORD result = 99;
    EXPECT_EQ(row.call(&result), S_OK) << row.name;
    EXPECT_EQ(result, row.resultWordKept ? 3u : 99u) << row.name;
    EXPECT_EQ(log_, CallLog{}) << row.name << ": the model is not asked";
    const auto recorded = core_->CoreUiSetOptionsCalls();
    ASSERT_EQ(recorded.size(), ++calls) << row.name;
    EXPECT_EQ(recorded.back().uiObject, uiObject_) << row.name;
    EXPECT_EQ(recorded.back().flags, SETOPTIONS_FLAG_KEEP_CONFLICT) << row.name;
    EXPECT_EQ(recorded.back().bytes, expected) << row.name;
  }

  // Without a result word of the caller's (the model's setters take none) the core is given one of
  // the data manager's own.
  const struct {
    // The same setters with a null result word. The call has to succeed and send the same bytes as
    // before.
    const char* name;
    std::function<HRESULT()> call;
  } withoutWord[] = {
      {"SetCurrentOptionA", [&] { return data_.SetCurrentOptionA("UsedPSMemory", "16384", nullptr); }},
      {"SetCurrentOptionPair",
       [&] {
         PRINT_FEATURE_OPTION pair{"UsedPSMemory", "16384"};
         return data_.SetCurrentOptionPair(&pair, nullptr);
       }},
      {"SetOptionInDevmode",
       [&] {
         PRINT_FEATURE_OPTION pair{"UsedPSMemory", "16384"};
         DWORD written = 0;
         return data_.SetOptionInDevmode(nullptr, 0, TRUE, &pair, 1, &written, nullptr);
       }},
  };
  // The count of core calls carries on from the loop above, because the record does.
  for (const auto& row : withoutWord) {
    log_.clear();
    EXPECT_EQ(row.call(), S_OK) << row.name << " without a result word";
    EXPECT_EQ(log_, CallLog{}) << row.name;
    const auto recorded = core_->CoreUiSetOptionsCalls();
    ASSERT_EQ(recorded.size(), ++calls) << row.name;
    EXPECT_EQ(recorded.back().bytes, expected) << row.name;
  }

  // A longer name is an ordinary feature.
  log_.clear();
  DWORD result = 0;
  // 10 is the mark of model A, so the ordinary road was taken. The lower-case spelling takes it
  // too, which shows that the special name is compared with regard to case.
  EXPECT_EQ(data_.SetValue("UsedPSMemoryX", "1"), 10);
  EXPECT_EQ(data_.SetCurrentOptionA("UsedPSMemoryX", "1", &result), 10);
  EXPECT_EQ(data_.SetValue("usedpsmemory", "1"), 10);
  EXPECT_EQ(log_, (CallLog{"A.SetCurrentOption UsedPSMemoryX", "A.SetCurrentOptionA UsedPSMemoryX",
                           "A.SetCurrentOption usedpsmemory"}));
  // The core has received nothing since the loops above.
  EXPECT_EQ(core_->CoreUiSetOptionsCalls().size(), calls);
}

// The core's answer comes back as it is; a value that does not fit the 64-byte list, an empty one
// or a missing core UI (document sheets) is refused before anything is sent, and the model is never
// touched.
TEST_F(PSMemoryTest, ValuesThatDoNotFitAndAMissingCoreUIAreRefused) {
  // The longest value that fits: 10 bytes for "%PSMemory" with its NUL, 52 for the value, one NUL
  // to end it and one to end the list make 64.
  const std::string longest(52, '9');
  DWORD result = 0;
  EXPECT_EQ(data_.SetPSMemory(longest.c_str(), &result), S_OK);
  auto recorded = core_->CoreUiSetOptionsCalls();
  ASSERT_EQ(recorded.size(), 1u);
  ASSERT_EQ(recorded[0].bytes.size(), 64u);
  // The value begins at byte 10, right behind the NUL of "%PSMemory", and runs to byte 61. Byte 62
  // closes the value and byte 63 closes the list.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(recorded[0].bytes.data()) + 10, 52), longest);
  EXPECT_EQ(recorded[0].bytes[62], 0);
  EXPECT_EQ(recorded[0].bytes[63], 0);

  // A failure of the core itself differs from the refusals below: the list is sent and recorded,
  // and the core's own answer comes back.
  core_->AnswerCoreUiSetOptions(E_FAIL, 2);
  EXPECT_EQ(data_.SetValue("UsedPSMemory", "8192"), E_FAIL);

  // One character more than the longest value would need 65 bytes.
  const std::string tooLong(53, '9');
  const struct {
    const char* name;
    const char* value;
    bool withCoreUI;
    HRESULT hr;
  } rows[] = {
      {"53 characters", tooLong.c_str(), true, E_INVALIDARG},
      {"empty", "", true, E_INVALIDARG},
      {"no value", nullptr, true, E_INVALIDARG},
      {"no core UI", "16384", false, E_FAIL},
  };
  for (const auto& row : rows) {
    // Set again for every row, so the row without a core UI does not depend on where it stands.
    // Without one, the value is good and the answer is E_FAIL, not E_INVALIDARG.
    data_.SetCoreUI(row.withCoreUI ? ui_ : nullptr, row.withCoreUI ? uiObject_ : nullptr);
    log_.clear();
    DWORD word = 5;
    PRINT_FEATURE_OPTION pair{"UsedPSMemory", row.value};
    EXPECT_EQ(data_.SetCurrentOptionPair(&pair, &word), row.hr) << row.name;
    if (row.value) {
      EXPECT_EQ(data_.SetValue("UsedPSMemory", row.value), row.hr) << row.name;
    }
    // The refusal comes before the core is called, so nobody has written to the caller's word.
    EXPECT_EQ(word, 5u) << row.name;
    EXPECT_EQ(log_, CallLog{}) << row.name;
  }
  // The two calls are the longest value and the one the core failed; the refused rows added none.
  EXPECT_EQ(core_->CoreUiSetOptionsCalls().size(), 2u);
}

// On the sample printer, with the plug-in's own model, layout, constraint and resource handlers.
class DataMgrSampleTest : public test::SampleDataMgrTest {
 protected:
  // Takes the sample printer's data manager from the base fixture and adds a resource handler that
  // works in the folder of the printer's description. Recorded window calls are cleared last, so a
  // test sees only its own message boxes.
  void SetUp() override {
    SampleDataMgrTest::SetUp();
    // A fatal failure in the base SetUp() leaves only that function, so it has to be asked for
    // here before Manager() is used.
    if (HasFatalFailure()) return;
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    data_.SetResourceHandler(resources_.get());
    qv::user::Recorder::Clear();
  }
  void TearDown() override {
    // The handler made last goes first, before the base fixture takes the sample printer down.
    resources_.reset();
    SampleDataMgrTest::TearDown();
  }
  // Reads back through the data manager, so a test can compare a feature's option before and after
  // a change.
  std::string Current(const std::string& feature) {
    std::string option;
    data_.GetValue(feature, option);
    return option;
  }

  std::unique_ptr<CResourceHandler> resources_;
};

// Keeps ASCII and writes '?' for each other UTF-16 unit, so a character made of two units gives
// two question marks. It is meant for comparing and printing, not for converting text.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The brackets keep the borders of the values visible: {"a b"} gives "[a b]" and {"a", "b"} gives
// "[a][b]". No values give an empty text. The order is kept, so a list in another order compares
// as different.
template <typename Container>
std::string Texts(const Container& values) {
  std::string out;
  for (const auto& value : values) out += "[" + value + "]";
  return out;
}

// Writes each record as feature, option and level, in the order held, so two results agree only if
// their records match in content and in order.
std::string Records(const std::vector<CstSettingRecord*>& records) {
  std::string out;
  for (const CstSettingRecord* record : records) {
    out += "[" + record->feature + "." + record->option + " " + std::to_string(record->level) + "]";
  }
  return out;
}

// Each operation that hands data back answers, through the data manager, exactly what the component
// it forwards to answers when asked directly with the same arguments: the arguments reach it in
// their places and the outputs come back whole. Every row is a success with something to compare.
TEST_F(DataMgrSampleTest, AnswersAreThoseOfTheComponentAskedDirectly) {
  // The model and the constraint handler as the base fixture holds them, asked here without the
  // data manager in between.
  CDeviceModelMgr& model = opened_->Manager();
  ICstHandler& cst = *cst_;
  const UINT stringId = 1002;
  using Ask = std::function<std::string()>;
  // Each row asks the same question twice, once through the data manager and once of the
  // component, with fresh outputs each time, and puts status and outputs into one text. The
  // arguments have to be the same on both sides, so a change to one lambda needs the same change
  // in the other.
  const struct {
    const char* name;
    Ask viaDataMgr;
    Ask direct;
  } rows[] = {
      // The model manager.
      {"GetValue",
       [&] {
         std::string o;
         const std::string head = Hr(data_.GetValue("OutputBin", o));
         return head + " " + o;
       },
       [&] {
         std::string o;
         const std::string head = Hr(model.GetCurrentOption("OutputBin", o));
         return head + " " + o;
       }},
      {"GetCurrentOptionW",
       [&] {
         std::u16string o;
         // The call has a statement of its own because the operands of + may be evaluated in any
         // order. In a single expression, Narrow(o) could run before the call has filled o.
         const std::string head = Hr(data_.GetCurrentOptionW("Duplex", o));
         return head + " " + Narrow(o);
       },
       [&] {
         std::u16string o;
         const std::string head = Hr(model.GetCurrentOptionW("Duplex", o));
         return head + " " + Narrow(o);
       }},
      {"GetCurrentOptionValue",
       [&] {
         // Starts at -1 so that a call that writes nothing shows up as -1 in the text.
         LONG v = -1;
         const std::string head = Hr(data_.GetCurrentOptionValue("Copies", &v));
         return head + " " + std::to_string(v);
       },
       [&] {
         LONG v = -1;
         const std::string head = Hr(model.GetCurrentOptionValue("Copies", &v));
         return head + " " + std::to_string(v);
       }},
      {"EnumOptions vector",
       [&] {
         std::vector<std::string> v;
         const std::string head = Hr(data_.EnumOptions("StapleInMenu", v, 0));
         return head + Texts(v);
       },
       [&] {
         std::vector<std::string> v;
         const std::string head = Hr(model.GetOptionNames("StapleInMenu", v, 0));
         return head + Texts(v);
       }},
      {"EnumOptions list",
       [&] {
         std::list<std::string> v;
         const std::string head = Hr(data_.EnumOptions("OutputBin", v, 0));
         return head + Texts(v);
       },
       [&] {
         std::list<std::string> v;
         const std::string head = Hr(model.GetOptionNames("OutputBin", v, 0));
         return head + Texts(v);
       }},
      {"EnumFeatures",
       [&] {
         std::vector<std::string> v;
         const std::string head = Hr(data_.EnumFeatures(v));
         return head + Texts(v);
       },
       [&] {
         std::vector<std::string> v;
         // The two sides have different names here: EnumFeatures() of the data manager is
         // GetFeatureNames() of the model.
         const std::string head = Hr(model.GetFeatureNames(v));
         return head + Texts(v);
       }},
      {"GetFeatureDisplayName",
       [&] {
         std::u16string n;
         const std::string head = Bool(data_.GetFeatureDisplayName(std::string("Duplex"), n));
         return head + " " + Narrow(n);
       },
       [&] {
         std::u16string n;
         const std::string head = Bool(model.GetFeatureDisplayName(std::string("Duplex"), n));
         return head + " " + Narrow(n);
       }},
      {"GetOptionDisplayName",
       [&] {
         std::u16string n;
         const std::string head =
             Bool(data_.GetOptionDisplayName(std::string("StapleInMenu"), std::string("Staple1"), n));
         return head + " " + Narrow(n);
       },
       [&] {
         std::u16string n;
         const std::string head =
             Bool(model.GetOptionDisplayName(std::string("StapleInMenu"), std::string("Staple1"), n));
         return head + " " + Narrow(n);
       }},
      {"GetOptionIndex", [&] { return Int(data_.GetOptionIndex(std::string("StapleInMenu"), std::string("Staple2"))); },
       [&] { return Int(model.GetOptionIndex(std::string("StapleInMenu"), std::string("Staple2"))); }},
      {"GetInputType", [&] { return Int(data_.GetInputType(std::string("Copies"))); },
       [&] { return Int(model.GetFeatureInputType(std::string("Copies"))); }},
      {"GetGlobalKeyword",
       [&] {
         std::string v;
         const std::string head = Hr(data_.GetGlobalKeyword("*RegSubKey:", v));
         return head + " " + v;
       },
       [&] {
         std::string v;
         const std::string head = Hr(model.GetDeviceAttributeText("*RegSubKey:", v));
         return head + " " + v;
       }},
      {"GetFeatureKeyword *rcNameID:",
       [&] {
         std::vector<std::string> v;
         const std::string head = Hr(data_.GetFeatureKeyword("Duplex", "*rcNameID:", v));
         return head + Texts(v);
       },
       [&] {
         std::vector<std::string> v;
         const std::string head = Hr(model.GetFeatureAttributeValues("Duplex", "*rcNameID:", v));
         return head + Texts(v);
       }},
      {"GetFeatureKeyword *Bitmap:",
       [&] {
         // The data manager treats this keyword specially, yet a plain pair of library and
         // resource comes out as it went in, so the model's direct answer can still serve as the
         // measure.
         std::vector<std::string> v;
         const std::string head = Hr(data_.GetFeatureKeyword("Duplex", "*Bitmap:", v));
         return head + Texts(v);
       },
       [&] {
         std::vector<std::string> v;
         const std::string head = Hr(model.GetFeatureAttributeValues("Duplex", "*Bitmap:", v));
         return head + Texts(v);
       }},
      {"GetOptionKeyword *rcNameID:",
       [&] {
         std::vector<std::string> v;
         const std::string head = Hr(data_.GetOptionKeyword("StapleInMenu", "Staple2", "*rcNameID:", v));
         return head + Texts(v);
       },
       [&] {
         std::vector<std::string> v;
         const std::string head = Hr(model.GetOptionAttributeValues("StapleInMenu", "Staple2", "*rcNameID:", v));
         return head + Texts(v);
       }},
      // The layout handler.
      {"GetResourceDllName",
       [&] {
         std::u16string l;
         const std::string head = Hr(data_.GetResourceDllName(u"String", l));
         return head + " " + Narrow(l);
       },
       [&] {
         std::u16string l;
         // The layout handler answers with a bool. HrOf() turns it into the HRESULT the data
         // manager has to make of it, so that both texts begin alike.
         const std::string head = HrOf(layout_.GetDefaultResourceDll(u"String", l));
         return head + " " + Narrow(l);
       }},
      {"EnumTabs",
       [&] {
         std::list<std::string> v;
         const std::string head = Bool(data_.EnumTabs("DOCPROP", v));
         return head + Texts(v);
       },
       [&] {
         std::list<std::string> v;
         const std::string head = Bool(layout_.EnumTabs("DOCPROP", v));
         return head + Texts(v);
       }},
      {"EnumTopLevels",
       [&] {
         std::list<std::string> v;
         const std::string head = Bool(data_.EnumTopLevels("DEVPROP", v));
         return head + Texts(v);
       },
       [&] {
         std::list<std::string> v;
         const std::string head = Bool(layout_.EnumTopLevels("DEVPROP", v));
         return head + Texts(v);
       }},
      {"EnumChildren",
       [&] {
         std::list<std::string> v;
         const std::string head = Bool(data_.EnumChildren("TAB_T013_Basic", v, false));
         return head + Texts(v);
       },
       [&] {
         std::list<std::string> v;
         const std::string head = Bool(layout_.EnumChildren("TAB_T013_Basic", v, false));
         return head + Texts(v);
       }},
      {"EnumLayout in document order",
       [&] {
         // This row and the next differ only in the last argument, so both values of the flag are
         // passed through the data manager.
         std::list<std::string> v;
         const std::string head = Bool(data_.EnumLayout("TAB_T013_Basic", v, true));
         return head + Texts(v);
       },
       [&] {
         std::list<std::string> v;
         const std::string head = Bool(layout_.EnumLayout("TAB_T013_Basic", v, true));
         return head + Texts(v);
       }},
      {"EnumLayout in table order",
       [&] {
         std::list<std::string> v;
         const std::string head = Bool(data_.EnumLayout("TAB_T013_Basic", v, false));
         return head + Texts(v);
       },
       [&] {
         std::list<std::string> v;
         const std::string head = Bool(layout_.EnumLayout("TAB_T013_Basic", v, false));
         return head + Texts(v);
       }},
      {"GetResource",
       [&] {
         std::u16string l;
         // The library and the number are two separate outputs of one call. Both go into the text,
         // so that swapping or losing either one shows.
         UINT id = 0;
         const std::string head = Bool(data_.GetResource("DLG_D029_About", "Title", l, id));
         return head + " " + Narrow(l) + " " + std::to_string(id);
       },
       [&] {
         std::u16string l;
         UINT id = 0;
         const std::string head = Bool(layout_.GetResource("DLG_D029_About", "Title", l, id));
         return head + " " + Narrow(l) + " " + std::to_string(id);
       }},
      {"GetFeature",
       [&] {
         std::string f;
         const std::string head = Bool(data_.GetFeature("CMB_T005_Staple", f));
         return head + " " + f;
       },
       [&] {
         std::string f;
         const std::string head = Bool(layout_.GetFeature("CMB_T005_Staple", f));
         return head + " " + f;
       }},
      {"EnumLayoutFeatures",
       [&] {
         std::vector<std::string> v;
         const std::string head = Bool(data_.EnumLayoutFeatures("BTN_T013_JobTypeSetup", v));
         return head + Texts(v);
       },
       [&] {
         std::vector<std::string> v;
         const std::string head = Bool(layout_.EnumFeatures("BTN_T013_JobTypeSetup", v));
         return head + Texts(v);
       }},
      {"GetLayoutTypeID", [&] { return Int(data_.GetLayoutTypeID("CMB_T005_Staple")); },
       [&] { return Int(layout_.GetLayoutTypeID("CMB_T005_Staple")); }},
      {"GetLayoutAttrID", [&] { return data_.GetLayoutAttrID("*HelpTopic:", "TAB_T013_Basic"); },
       [&] { return layout_.GetLayoutAttrID("*HelpTopic:", "TAB_T013_Basic"); }},
      {"GetLayoutLevel", [&] { return Int(data_.GetLayoutLevel("DLG_D029_About")); },
       [&] { return Int(layout_.GetLayoutLevel("DLG_D029_About")); }},
      // The constraint handler.
      {"GetOptionsInfo",
       [&] {
         CCstOptionsInfo info;
         std::string out = Bool(data_.GetOptionsInfo("OutputBin", info));
         for (const auto& entry : info.GetEntries())
           out += "[" + entry.option + " " + std::to_string(entry.level) + "]";
         return out;
       },
       [&] {
         CCstOptionsInfo info;
         // The handler takes two leading arguments that the data manager's form does not have. The
         // zeros are what the data manager is expected to supply, here and in the other constraint
         // rows.
         std::string out = Bool(cst.GetOptionsInfo(0, 0, "OutputBin", info));
         for (const auto& entry : info.GetEntries())
           out += "[" + entry.option + " " + std::to_string(entry.level) + "]";
         return out;
       }},
      {"WhyConstrained",
       [&] {
         CWhyCstInfo why;
         const std::string head = Hr(data_.WhyConstrained("OutputBin", "FinisherTray", why));
         return head + " " + std::to_string(why.GetLevel()) + Records(why.GetReasons());
       },
       [&] {
         CWhyCstInfo why;
         const std::string head = HrOf(cst.WhyConstrained(0, 0, "OutputBin", "FinisherTray", why));
         return head + " " + std::to_string(why.GetLevel()) + Records(why.GetReasons());
       }},
      {"CheckChangeWithSwitchMap",
       [&] {
         CWhyCstInfo why;
         const std::string head = Bool(data_.CheckChangeWithSwitchMap("OutputBin", "FinisherTray", why));
         // This check fills a second list, the macro switches, beside the reasons. Both are
         // printed, so losing one of them shows.
         return head + " " + std::to_string(why.GetLevel()) + Records(why.GetReasons()) +
                Records(why.GetMacroSwitches());
       },
       [&] {
         CWhyCstInfo why;
         const std::string head = Bool(cst.CheckChangeWithSwitchMap(0, 0, "OutputBin", "FinisherTray", why));
         return head + " " + std::to_string(why.GetLevel()) + Records(why.GetReasons()) +
                Records(why.GetMacroSwitches());
       }},
      {"ResolveAndCheckLocks",
       [&] {
         CFinalSolutionsInfo solutions;
         const std::string head = Hr(data_.ResolveAndCheckLocks("OutputColor", "Gray", solutions));
         return head + Records(solutions.GetEntries());
       },
       [&] {
         CFinalSolutionsInfo solutions;
         const std::string head = HrOf(cst.ResolveAndCheckLocks(0, 0, "OutputColor", "Gray", solutions));
         return head + Records(solutions.GetEntries());
       }},
      {"EvaluateMacro",
       [&] {
         std::vector<std::string> v;
         const std::string head = Hr(data_.EvaluateMacro("@CM_FinisherBins", "OutputBin", v));
         return head + Texts(v);
       },
       [&] {
         std::vector<std::string> v;
         const std::string head = HrOf(cst.EvaluateMacro("@CM_FinisherBins", "OutputBin", v));
         return head + Texts(v);
       }},
      // The resource handler.
      {"GetResourceString",
       [&] {
         std::u16string t;
         const std::string head = Bool(data_.GetResourceString(stringId, t));
         return head + " " + Narrow(t);
       },
       [&] {
         std::u16string t;
         // The resource handler needs the printer's description to find the string. The data
         // manager fetches it from the model by itself, so only the direct side has to name it.
         const std::string head = Bool(resources_->LoadString(model.GetDescription(), stringId, t));
         return head + " " + Narrow(t);
       }},
      {"LoadStringFromDlls",
       [&] {
         std::u16string t;
         const std::string head = Bool(data_.LoadStringFromDlls(u"qvres.dll", stringId, t));
         return head + " " + Narrow(t);
       },
       [&] {
         std::u16string t;
         const std::string head = Bool(resources_->LoadStringFromDlls(u"qvres.dll", stringId, t));
         return head + " " + Narrow(t);
       }},
  };
  for (const auto& row : rows) {
    // The component is asked first and its answer has to be a success. Otherwise two equal
    // failures would pass for agreement although no output had been compared.
    const std::string direct = row.direct();
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with "false" or with "hr -", the sign of a failed HRESULT.
    EXPECT_TRUE(direct.rfind("false", 0) == std::string::npos && direct.rfind("hr -", 0) == std::string::npos)
        << row.name << ": " << direct;
    EXPECT_EQ(row.viaDataMgr(), direct) << row.name;
  }

  // The model answers an option's "*Icon:" as one text, library "=" id; the data manager splits it.
  std::vector<std::string> icon;
  // This keyword has no row in the table because the two answers differ on purpose: the model
  // gives one text and the data manager gives two.
  ASSERT_EQ(model.GetOptionAttributeValues("StapleInMenu", "Staple1", "*Icon:", icon), S_OK);
  EXPECT_EQ(icon, (std::vector<std::string>{"qvres.dll=300"}));
  // The calls append to the vector, so the model's answer has to go before the data manager is
  // asked.
  icon.clear();
  EXPECT_EQ(data_.GetOptionKeyword("StapleInMenu", "Staple1", "*Icon:", icon), S_OK);
  EXPECT_EQ(icon, (std::vector<std::string>{"qvres.dll", "300"}));
}

TEST_F(DataMgrSampleTest, ARefusedChangeAnswersFalseAndLeavesTheModel) {
  // The starting option is asserted because the later checks only show that it did not change.
  ASSERT_EQ(Current("OutputBin"), "FaceDownTray");
  EXPECT_FALSE(data_.ChangeOption("OutputBin", "FinisherTray", data_.GetCstHandler(), Window(0x42)));
  EXPECT_EQ(Current("OutputBin"), "FaceDownTray");
  const auto calls = qv::user::Recorder::Calls();
  // The assertion on the count protects the access to calls[0] below.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "MessageBoxW");
  // The texts are the message and then the caption. The message names the feature and the option
  // by their display names, "Output Bin" and "Finisher Tray", not by the keywords passed to
  // ChangeOption().
  EXPECT_EQ(calls[0].texts,
            (std::vector<std::u16string>{u"Output Bin: Finisher Tray cannot be selected with the following settings:",
                                         u"Setting Not Available"}));

  // Silently: refused all the same, with no box.
  qv::user::Recorder::Clear();
  EXPECT_FALSE(data_.ChangeOptionSilently("OutputBin", "FinisherTray", data_.GetCstHandler()));
  EXPECT_EQ(Current("OutputBin"), "FaceDownTray");
  EXPECT_TRUE(qv::user::Recorder::Calls().empty());
}

// The two changes ask for different options of the same feature, so the second check cannot pass
// on the strength of the first change. One goes the way with an owner window and the other the
// silent way.
TEST_F(DataMgrSampleTest, AnAllowedChangeIsAppliedToTheModel) {
  EXPECT_TRUE(data_.ChangeOption("PaperType", "Labels", data_.GetCstHandler(), Window(0x42)));
  EXPECT_EQ(Current("PaperType"), "Labels");
  EXPECT_TRUE(data_.ChangeOptionSilently("PaperType", "Transparency", data_.GetCstHandler()));
  EXPECT_EQ(Current("PaperType"), "Transparency");
  // A change that nothing stands against brings up no message box, not even in the form that was
  // given an owner window.
  EXPECT_TRUE(qv::user::Recorder::Calls().empty());
}

}  // namespace
}  // namespace Qvpf
