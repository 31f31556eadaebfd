// The advanced tree tabs over the sample printer: their items, the hook that hides some, the unit
// texts, the offset-stacking dialogs, the tray rule of applications' sheets, the buttons of the
// Advanced page, and the font substitution table of the Advanced Configuration tab.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/gdi/installed_fonts.h"
#include "platform/kernel/files.h"
#include "platform/kernel/resources.h"
#include "platform/registry/registry.h"
#include "platform/spooler/printer_data.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_items.h"
#include "platform/user/messages.h"
#include "platform/user/property_sheet.h"
#include "platform/user/tree_view.h"
#include "platform/user/window.h"
#include "framework/constraints/cst_action.h"
#include "framework/constraints/cst_handler_override.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/support/printer_identity.h"
#include "ui/core/data/font_substitute.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/dsp_creator.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/dialogs/dialog_classes.h"
#include "ui/dialogs/dsp_advanced.h"
#include "ui/docevents/jobdata/dorrik_loader.h"

namespace Qvpf {
namespace {

// An Advanced tab whose dialogs the test answers.
class CScriptedAdvanced : public CDspAdvanced {
 public:
  using CDspAdvanced::CDspAdvanced;
  int OpenDialog(const std::string& dialog, HWND) override {
    opened.push_back(dialog);
    return answer;
  }
  bool RefreshItems() override {
    ++refreshes;
    return CDspAdvanced::RefreshItems();
  }
  std::vector<std::string> opened;
  int answer = IDOK;
  int refreshes = 0;
};

// Refuses every change of one feature, as a rule that does not allow it would.
class CRefusingHandler : public CCstHandler_Override {
 public:
  CRefusingHandler(ICstHandler* inner, std::string feature) : CCstHandler_Override(inner), feature_(std::move(feature)) {}
  std::unique_ptr<CConstraintAction> GetAction(const std::string& feature, const std::string& option,
                                               CWhyCstInfo& why) override {
    if (feature == feature_) return nullptr;
    return CCstHandler_Override::GetAction(feature, option, why);
  }

 private:
  std::string feature_;
};

// The sample's layout without some of its nodes, as a broken description would have it.
class CLayoutWithoutNodes : public CDataMgr {
 public:
  std::vector<std::string> missing;
  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool documentOrder) override {
    const bool found = CDataMgr::EnumLayout(name, names, documentOrder);
    names.remove_if([&](const std::string& node) { return std::find(missing.begin(), missing.end(), node) != missing.end(); });
    return found;
  }
};

// What the page and its frame receive.
std::vector<UINT> g_pageNotifications;
std::vector<WPARAM> g_frameChanges;
INT_PTR PageProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY) g_pageNotifications.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
  return message == WM_INITDIALOG;
}
INT_PTR FrameProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == PSM_CHANGED) g_frameChanges.push_back(wParam);
  return message == WM_INITDIALOG;
}

std::string Text(LPCWSTR text) { return text ? qv::Utf16ToUtf8(text) : "<none>"; }

class AdvancedTabsTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    SampleDataMgrTest::SetUp();
    if (HasFatalFailure()) return;
    qv::gdi::SetInstalledFonts({
        {u"Arial", {qv::gdi::InstalledFace{u"Arial", u"Arial", true, false}}},
        {u"Courier New", {qv::gdi::InstalledFace{u"Courier New", u"Courier New", true, false}}},
        {u"Tahoma", {qv::gdi::InstalledFace{u"Tahoma", u"Tahoma", true, false}}},
    });
    RegisterDialogClasses();
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    data_.SetResourceHandler(resources_.get());
    data_.SetPrinterHandle(printer_);
    g_pageNotifications.clear();
    g_frameChanges.clear();
  }
  void TearDown() override {
    tab_.reset();
    for (HWND window : windows_)
      if (IsWindow(window)) DestroyWindow(window);
    data_.SetResourceHandler(nullptr);
    SampleDataMgrTest::TearDown();
  }
  CSystemUIInfo& Context(int sheetKind, DWORD flags = 0) {
    params_ = OEMUIPSPARAM{};
    params_.hPrinter = printer_;
    params_.pPrinterName = const_cast<LPWSTR>(u"QV Sample");
    params_.dwFlags = flags;
    tab_.reset();
    context_ = std::make_unique<CSystemUIInfo>(nullptr, &params_, nullptr, sheetKind);
    return *context_;
  }
  CScriptedAdvanced& Advanced(DWORD flags = 0, IDataMgr_UI* data = nullptr) {
    CSystemUIInfo& context = Context(kDocumentSheet, flags);
    auto tab = std::make_unique<CScriptedAdvanced>(&context, data ? data : &data_, "TAB_T007_Advanced", true);
    auto& made = *tab;
    tab_ = std::move(tab);
    return made;
  }
  CDspAdvancedConfiguration& Configuration(DWORD flags = 0, IDataMgr_UI* data = nullptr) {
    CSystemUIInfo& context = Context(kDeviceSheet, flags);
    auto tab = CDspCreator().CreateTab(&context, data ? data : &data_, true, "TAB_T008_AdvancedConfiguration");
    auto* made = dynamic_cast<CDspAdvancedConfiguration*>(tab.get());
    EXPECT_NE(made, nullptr);
    tab_ = std::move(tab);
    return *made;
  }
  static OPTITEM& Item(const CDspTreeTab& tab, const std::string& name) {
    for (const auto& item : tab.GetItems())
      if (item.pName && qv::Utf16ToUtf8(item.pName) == name) return const_cast<OPTITEM&>(item);
    throw std::out_of_range(name);
  }
  static OPTITEM& ItemOfFeature(const CDspTreeTab& tab, const std::string& feature) {
    for (const auto& item : tab.GetItems())
      if (CDspTreeTab::RecordOf(item) && CDspTreeTab::RecordOf(item)->feature == feature) return const_cast<OPTITEM&>(item);
    throw std::out_of_range(feature);
  }
  static LONG Callback(CDspTreeTab& tab, WORD reason, OPTITEM* item, HWND page = nullptr, LONG oldSel = 0) {
    CPSUICBPARAM param{};
    param.cbSize = sizeof param;
    param.Reason = reason;
    param.hDlg = page;
    param.pCurItem = item;
    param.OldSel = oldSel;
    param.UserData = reinterpret_cast<ULONG_PTR>(&tab);
    return TreeTabCallback(&param);
  }
  // Selects an option of a combo item as the common sheet does, then calls back.
  LONG Choose(CDspTreeTab& tab, const std::string& name, const std::string& option, HWND page = nullptr,
              LONG oldSel = -2) {
    OPTITEM& item = Item(tab, name);
    const auto* record = CDspTreeTab::RecordOf(item);
    const auto at = std::find(record->options.begin(), record->options.end(), option);
    EXPECT_NE(at, record->options.end()) << option;
    const LONG old = oldSel == -2 ? item.Sel : oldSel;
    item.Sel = static_cast<LONG>(at - record->options.begin());
    item.Flags |= OPTIF_CHANGEONCE;
    return Callback(tab, CPSUICB_REASON_SEL_CHANGED, &item, page, old);
  }
  std::string Value(const std::string& feature) {
    std::string value;
    data_.GetValue(feature, value);
    return value;
  }
  // A dialog of the sample's resource library, run by `proc`.
  HWND Dialog(UINT id, HWND parent, DLGPROC proc) {
    HMODULE module = data_.LoadResourceDll(u"qvres.dll", id, RT_DIALOG);
    HWND window = CreateDialogParamW(module, MAKEINTRESOURCEW(id), parent, proc, 0);
    windows_.push_back(window);
    return window;
  }
  void InstallMonitor() {
    std::filesystem::create_directories(machine().DriveC() / "Tools");
    std::filesystem::copy_file(SamplesBuildDir() / "tools" / "Dorrik32.dll", machine().DriveC() / "Tools" / "Dorrik32.dll",
                               std::filesystem::copy_options::overwrite_existing);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, qv::outside::kTallyglassKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const std::u16string folder = u"C:\\Tools";
    RegSetValueExW(key, qv::outside::kTallyglassValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * 2));
    RegCloseKey(key);
  }

  std::unique_ptr<CResourceHandler> resources_;
  OEMUIPSPARAM params_{};
  std::unique_ptr<CSystemUIInfo> context_;
  std::unique_ptr<CDspBase> tab_;
  std::vector<HWND> windows_;
};

// The features of the hidden items.
std::vector<std::string> HiddenItems(const CDspTreeTab& tab) {
  std::vector<std::string> hidden;
  for (const auto& item : tab.GetItems())
    if (item.Flags & OPTIF_HIDE) hidden.push_back(CDspTreeTab::RecordOf(item)->feature);
  return hidden;
}

TEST_F(AdvancedTabsTest, TheFactoryMakesBothTreeTabsAndTheDocumentOptionsHeadTheAdvancedTree) {
  CSystemUIInfo& context = Context(kDocumentSheet);
  auto made = CDspCreator().CreateTab(&context, &data_, true, "TAB_T007_Advanced");
  auto* advanced = dynamic_cast<CDspAdvanced*>(made.get());
  ASSERT_NE(advanced, nullptr);
  EXPECT_EQ(advanced->GetTabName(), u"Advanced");
  const auto& items = advanced->GetItems();
  ASSERT_GE(items.size(), 3u);
  // The header: no type, the common sheet's icon, its nodes one level below in layout order.
  EXPECT_EQ(Text(items[0].pName), "Document Options");
  EXPECT_EQ(items[0].Level, 0);
  EXPECT_EQ(items[0].Sel, kDocumentOptionSel);
  EXPECT_EQ(items[0].pOptType, nullptr);
  EXPECT_EQ(items[0].Flags & ~OPTIF_CHANGED, OPTIF_CALLBACK);
  EXPECT_EQ(Text(items[1].pName), "Graphics");
  EXPECT_EQ(items[1].Level, 1);
  // The unplaced features sit one level below "Other Settings", after every placed node.
  const auto detail = std::find_if(items.begin(), items.end(), [](const OPTITEM& i) { return Text(i.pName) == "Other Settings"; });
  ASSERT_NE(detail, items.end());
  ASSERT_NE(detail + 1, items.end());
  for (auto it = detail + 1; it != items.end(); ++it) {
    EXPECT_EQ(it->Level, detail->Level + 1) << Text(it->pName);
    EXPECT_NE(Text(it->pName), "Offset Stacking") << "a placed feature";
  }
  // Without the job-monitor tool its switch hides, like the two features that never show.
  EXPECT_FALSE(IsDorrikAvailable());
  EXPECT_EQ(HiddenItems(*advanced), (std::vector<std::string>{"RESDLL", "UseTallyglass"}));
  // The page region is the PostScript core's: this Unidrv printer has no item of it, and the hook
  // would hide it.
  EXPECT_EQ(advanced->GetNavoline()->GetFeatureState("PageRegion"), kCstLevelHide);
  made.reset();
  InstallMonitor();
  EXPECT_EQ(HiddenItems(Advanced()), (std::vector<std::string>{"RESDLL"}));
}

TEST_F(AdvancedTabsTest, SpinsShowTheirTabsUnitTexts) {
  // Every Advanced spin but "Copies" shows the tab's unit: the sample's is empty, as no one unit fits
  // its scales, margins and angles alike ("Copies" has none at all).
  CDspAdvanced& advanced = Advanced();
  int spins = 0;
  for (const auto& item : advanced.GetItems()) {
    if (!item.pOptType || item.pOptType->Type != TVOT_UDARROW) continue;
    ++spins;
    const std::string unit = Text(item.pOptType->pOptParam[0].pData);
    EXPECT_EQ(unit, Text(item.pName) == "Copies" ? "<none>" : "") << Text(item.pName);
  }
  EXPECT_GE(spins, 2);
  CDspAdvancedConfiguration& configuration = Configuration();
  const std::pair<const char*, const char*> units[] = {{"Available PostScript Memory", "KB"},
                                                       {"Job Time-out", "seconds"},
                                                       {"Wait Time-out", "seconds"},
                                                       {"Minimum Font Size to Download as Outline", "points"},
                                                       {"Maximum Font Size to Download as Bitmap", "points"}};
  for (const auto& [name, unit] : units) {
    OPTITEM& item = Item(configuration, name);
    ASSERT_NE(item.pOptType, nullptr) << name;
    EXPECT_EQ(item.pOptType->Type, TVOT_UDARROW);
    EXPECT_EQ(Text(item.pOptType->pOptParam[0].pData), unit) << name;
  }
}

TEST_F(AdvancedTabsTest, OffsetStackingOpensItsDialogAndACancelPutsTheOldOptionBack) {
  struct Case {
    const char* before;
    const char* option;
    int answer;
    LONG oldSel;  // -2: the item's selection before
    const char* dialog;
    const char* after;
    bool refused = false;
  };
  const Case cases[] = {
      {"None", "OffsetPerPage", IDCANCEL, -2, "DLG_D043_SpecifyPage", "None"},
      {"None", "OffsetPerCollate", IDOK, -2, "DLG_D044_SpecifyCollate", "OffsetPerCollate"},
      {"None", "OffsetPerCollate", IDCANCEL, 1, "DLG_D044_SpecifyCollate", "OffsetPerPage"},
      // An old index outside the option list names nothing to put back.
      {"None", "OffsetPerPage", IDCANCEL, 7, "DLG_D043_SpecifyPage", "OffsetPerPage"},
      {"None", "OffsetPerPage", IDCANCEL, -1, "DLG_D043_SpecifyPage", "OffsetPerPage"},
      {"OffsetPerPage", "None", IDCANCEL, 1, "", "None"},
      // A refused choice opens no dialog: not the picked option's, nor the kept option's.
      {"OffsetPerCollate", "None", IDCANCEL, -2, "", "OffsetPerCollate", true},
      {"None", "OffsetPerPage", IDOK, -2, "", "None", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before + std::string(" to ") + c.option + " answered " + std::to_string(c.answer));
    data_.SetValue("OffsetStacking", c.before);
    CScriptedAdvanced& tab = Advanced();
    CRefusingHandler refusing(tab.GetNavoline(), "OffsetStacking");
    if (c.refused) tab.SetCstHandler(&refusing);
    tab.answer = c.answer;
    tab.refreshes = 0;
    EXPECT_EQ(Choose(tab, "Offset Stacking", c.option, nullptr, c.oldSel), CPSUICB_ACTION_REINIT_ITEMS);
    EXPECT_EQ(tab.opened, c.dialog[0] ? std::vector<std::string>{c.dialog} : std::vector<std::string>{});
    EXPECT_EQ(Value("OffsetStacking"), c.after);
    // The choice, the dialog and a put-back option show in one refresh of the tree.
    EXPECT_EQ(tab.refreshes, c.refused ? 0 : 1);
    tab.SetCstHandler(tab.GetNavoline());
    // The item shows what the model holds.
    const auto& options = CDspTreeTab::RecordOf(Item(tab, "Offset Stacking"))->options;
    EXPECT_EQ(Item(tab, "Offset Stacking").Sel,
              std::find(options.begin(), options.end(), c.after) - options.begin());
  }
}

TEST_F(AdvancedTabsTest, AnOffsetDialogConfirmedFromItsPushTellsTheSheet) {
  HWND frame = Dialog(140, nullptr, &FrameProc);
  HWND page = Dialog(139, frame, &PageProc);
  ASSERT_NE(page, nullptr);
  CScriptedAdvanced& tab = Advanced();
  OPTITEM& item = Item(tab, "Offset Stacking");
  data_.SetValue("OffsetStacking", "OffsetPerPage");
  EXPECT_EQ(Callback(tab, CPSUICB_REASON_EXTPUSH, &item, page), CPSUICB_ACTION_NONE);
  EXPECT_EQ(tab.opened, std::vector<std::string>{"DLG_D043_SpecifyPage"});
  EXPECT_EQ(g_frameChanges, std::vector<WPARAM>{reinterpret_cast<WPARAM>(page)});
  tab.answer = IDCANCEL;
  data_.SetValue("OffsetStacking", "OffsetPerCollate");
  Callback(tab, CPSUICB_REASON_EXTPUSH, &item, page);
  EXPECT_EQ(tab.opened.back(), "DLG_D044_SpecifyCollate");
  EXPECT_EQ(g_frameChanges.size(), 1u) << "a cancelled dialog changes nothing";
  EXPECT_EQ(Value("OffsetStacking"), "OffsetPerCollate");
}

// An application's own sheet (not the printing defaults) takes the tray from the paper size: with
// the application choosing the tray, the tray goes back to automatic.
TEST_F(AdvancedTabsTest, TheTrayRuleOfApplicationsSheets) {
  struct Case {
    const char* pdl;
    DWORD flags;
    const char* source;
    const char* method;
    const char* tray;
  };
  const Case cases[] = {
      {"QNT", 0, "FormSource", "Application", "Auto"},
      {"PCL", 0, "FormSource", "Application", "Auto"},
      {"PS", 0, "FormSource", "Application", "Tray2"},
      {"QNT", DM_USER_DEFAULT, "FormSource", "Application", "Tray2"},
      {"QNT", 0, "Tray1", "Application", "Tray2"},
      {"QNT", 0, "FormSource", "Printer", "Tray2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pdl) + " " + std::to_string(c.flags) + " " + c.source + " " + c.method);
    CScriptedAdvanced& tab = Advanced(c.flags);
    data_.SetValue("PDLKind", c.pdl);
    data_.SetValue("DefaultSource", c.source);
    data_.SetValue("InputBin", "Tray2");
    data_.SetValue("PaperTraySelectionMethod", std::string(c.method) == "Printer" ? "Application" : "Printer");
    tab.refreshes = 0;
    Choose(tab, "Paper Tray Selection", c.method);
    EXPECT_EQ(Value("PaperTraySelectionMethod"), c.method);
    EXPECT_EQ(Value("InputBin"), c.tray);
    EXPECT_EQ(tab.refreshes, 1) << "the rule's change shows in the choice's own refresh";
  }
  // A refused method leaves the model's method, under which the rule still holds.
  CScriptedAdvanced& tab = Advanced();
  data_.SetValue("PDLKind", "QNT");
  data_.SetValue("DefaultSource", "FormSource");
  data_.SetValue("PaperTraySelectionMethod", "Application");
  data_.SetValue("InputBin", "Tray2");
  CRefusingHandler refusing(tab.GetNavoline(), "PaperTraySelectionMethod");
  tab.SetCstHandler(&refusing);
  Choose(tab, "Paper Tray Selection", "Printer");
  EXPECT_EQ(Value("PaperTraySelectionMethod"), "Application");
  EXPECT_EQ(Value("InputBin"), "Auto");
  tab.SetCstHandler(tab.GetNavoline());
}

TEST_F(AdvancedTabsTest, TheAdvancedPageMakesItsButtonsBelowTheResizedTree) {
  HWND frame = Dialog(140, nullptr, &FrameProc);
  HWND page = Dialog(139, frame, &PageProc);
  ASSERT_NE(page, nullptr);
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD, 6, 4, 100, 30, page, nullptr, nullptr, nullptr);
  ASSERT_NE(tree, nullptr);
  CScriptedAdvanced& tab = Advanced();
  Callback(tab, CPSUICB_REASON_SETACTIVE, nullptr, page);
  auto* subclass = dynamic_cast<CAdvancedTabSubClass*>(tab.GetTabSubclass());
  ASSERT_NE(subclass, nullptr);

  RECT client{}, thousand{0, 0, 1000, 1000}, band{0, 0, 0, kButtonBandHeight};
  GetClientRect(page, &client);
  MapDialogRect(page, &thousand);
  MapDialogRect(page, &band);
  const LONG width = client.right * 1000 / thousand.right;
  const LONG height = client.bottom * 1000 / thousand.bottom;
  RECT placed{}, pageRect{};
  GetWindowRect(tree, &placed);
  GetWindowRect(page, &pageRect);
  EXPECT_EQ(placed.right - placed.left, client.right - 12);
  EXPECT_EQ(placed.bottom - placed.top, client.bottom - 8 - band.bottom);

  // Where each button is, in dialog units of the page, and its id after the page's own.
  const struct {
    const char* layout;
    LONG x;
  } expected[] = {{"BTN_T007_Versions", 7}, {"BTN_T007_Defaults", width - 111}, {"BTN_T007_Help", width - 57}};
  UINT previous = 0;
  for (const auto& e : expected) {
    SCOPED_TRACE(e.layout);
    CButton_Advanced* button = subclass->ButtonOf(e.layout);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->GetFeatureName().empty()) << "bound to its layout's feature";
    HWND window = button->GetCtrlWindow();
    EXPECT_EQ(GetDlgCtrlID(window), static_cast<int>(button->GetCtrlID()));
    EXPECT_GT(button->GetCtrlID(), previous);
    EXPECT_TRUE(subclass->OwnsControlId(button->GetCtrlID()));
    previous = button->GetCtrlID();
    RECT want{e.x, height - kButtonBandHeight, e.x + kButtonWidth, height - kButtonBandHeight + kButtonHeight};
    MapDialogRect(page, &want);
    RECT got{};
    GetWindowRect(window, &got);
    POINT origin{got.left, got.top};
    ScreenToClient(page, &origin);
    EXPECT_EQ(origin.x, want.left);
    EXPECT_EQ(origin.y, want.top);
    EXPECT_EQ(got.bottom - got.top, want.bottom - want.top);
    EXPECT_GE(got.right - got.left, want.right - want.left);
    EXPECT_TRUE(IsWindowEnabled(window));
  }
  EXPECT_GT(subclass->ButtonOf("BTN_T007_Versions")->GetCtrlID(), 2u) << "after the page's OK and Cancel";

  // Defaults resets the tab's kept settings and has the page shown again.
  std::vector<std::string> defaultResolution;
  ASSERT_EQ(data_.GetFeatureKeyword("Resolution", "DefaultOption", defaultResolution), S_OK);
  const auto& resolutions = CDspTreeTab::RecordOf(Item(tab, "Resolution"))->options;
  const std::string other = resolutions.front() == defaultResolution.front() ? resolutions.back() : resolutions.front();
  data_.SetValue("Resolution", other);
  CButton_Advanced* defaults = subclass->ButtonOf("BTN_T007_Defaults");
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(defaults->GetCtrlID(), BN_CLICKED),
               reinterpret_cast<LPARAM>(defaults->GetCtrlWindow()));
  EXPECT_EQ(Value("Resolution"), defaultResolution.front());
  EXPECT_NE(std::find(g_pageNotifications.begin(), g_pageNotifications.end(), PSN_SETACTIVE), g_pageNotifications.end());

  // On a sheet that may not change settings Defaults is disabled.
  tab_.reset();
  EXPECT_EQ(GetDlgItem(page, static_cast<int>(previous)), nullptr) << "the buttons go with the tab";
  CScriptedAdvanced& readOnly = Advanced(DM_NOPERMISSION);
  Callback(readOnly, CPSUICB_REASON_SETACTIVE, nullptr, page);
  auto* again = dynamic_cast<CAdvancedTabSubClass*>(readOnly.GetTabSubclass());
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(IsWindowEnabled(again->ButtonOf("BTN_T007_Defaults")->GetCtrlWindow()));
  EXPECT_TRUE(IsWindowEnabled(again->ButtonOf("BTN_T007_Help")->GetCtrlWindow()));
}

TEST_F(AdvancedTabsTest, CaptionsAreFormattedWithThePrinterOnce) {
  const std::u16string longName(300, u'n');
  struct Case {
    std::u16string format;
    std::u16string printer;
    std::u16string caption;
  };
  const Case cases[] = {
      {u"Advanced Configuration (%s)", u"QV Sample", u"Advanced Configuration (QV Sample)"},
      {u"%s and %s, %d%%", u"P", u"P and %s, %d%%"},
      {u"No name", u"P", u"No name"},
      // The buffer holds 255 units and the terminator, and never half a surrogate pair.
      {u"%s", longName, longName.substr(0, 255)},
      {u"%s", std::u16string(254, u'n') + u"\U0001F5A8x", std::u16string(254, u'n')},
      {u"%s", std::u16string(253, u'n') + u"\U0001F5A8x", std::u16string(253, u'n') + u"\U0001F5A8"},
      // "%%" is a percent sign: the "s" after it is text.
      {u"100%%s of %s", u"P", u"100%%s of P"},
      {u"%%%s", u"P", u"%%P"},
      {u"%", u"P", u"%"},
      {u"", u"P", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCaptionWithPrinter(c.format, c.printer), c.caption);
  EXPECT_EQ(Configuration().GetTabName(), u"Advanced Configuration (QV Sample)");
}

TEST_F(AdvancedTabsTest, TheEmulationSwitchFollowsTheDriversConfigurationFile) {
  Configuration();
  EXPECT_EQ(Value("DevmodeEmulationDisplaySwitch"), "True");
  const std::u16string cfg = FindDriverFileByExtension(printer_, u".cfg");
  ASSERT_FALSE(cfg.empty());
  // Without its emulation section, then without the file.
  HANDLE file = CreateFileW(cfg.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const char text[] = "[Log]\r\nLog=0\r\n";
  DWORD written = 0;
  WriteFile(file, text, sizeof text - 1, &written, nullptr);
  CloseHandle(file);
  Configuration();
  EXPECT_EQ(Value("DevmodeEmulationDisplaySwitch"), "False");
  data_.SetValue("DevmodeEmulationDisplaySwitch", "True");
  ASSERT_TRUE(DeleteFileW(cfg.c_str()));
  Configuration();
  EXPECT_EQ(Value("DevmodeEmulationDisplaySwitch"), "False");
  // A name that cannot be read as a file.
  data_.SetValue("DevmodeEmulationDisplaySwitch", "True");
  ASSERT_TRUE(CreateDirectoryW(cfg.c_str(), nullptr));
  Configuration();
  EXPECT_EQ(Value("DevmodeEmulationDisplaySwitch"), "False");
}

TEST_F(AdvancedTabsTest, FontItemsShowTheSubstitutesAndOnlyChangedOnesAreWritten) {
  // The stored table names the device fonts by file; one that is no device font of the printer
  // shows the first choice. A stored entry without a font name gets no item.
  const auto stored = EncodeFontSubTable(
      {{u"Arial", u"QV Sans"}, {u"Courier New", u"QV Mono"}, {u"Tahoma", u"QVNONE"}, {u"", u"QV Sans"}});
  ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData", u"FontSubTable", REG_BINARY, stored.data(), static_cast<DWORD>(stored.size())),
            ERROR_SUCCESS);
  CDspAdvancedConfiguration& tab = Configuration();
  const auto& devices = tab.GetDeviceFonts();
  auto index = [&](const std::u16string& name) {
    return static_cast<LONG>(std::find(devices.begin(), devices.end(), name) - devices.begin());
  };
  ASSERT_LT(index(u"Helvetica (Printer)"), static_cast<LONG>(devices.size()));
  OPTITEM& node = Item(tab, "Font Substitution Table");
  EXPECT_TRUE(node.Flags & OPTIF_COLLAPSE);
  std::vector<std::string> fonts;
  for (const auto& item : tab.GetItems()) {
    if (item.UserItemID != kFontItemId) continue;
    fonts.push_back(Text(item.pName));
    EXPECT_EQ(item.Level, node.Level + 1);
    ASSERT_NE(item.pOptType, nullptr);
    EXPECT_EQ(item.pOptType->Type, TVOT_COMBOBOX);
    EXPECT_EQ(item.pOptType->Count, devices.size());
  }
  EXPECT_EQ(fonts, (std::vector<std::string>{"Arial", "Courier New", "Tahoma"}));
  EXPECT_EQ(Item(tab, "Arial").Sel, index(u"Helvetica (Printer)"));
  EXPECT_EQ(Item(tab, "Courier New").Sel, index(u"Courier (Printer)"));
  EXPECT_EQ(Item(tab, "Tahoma").Sel, 0);

  // A font item's choice waits for apply, and only the items the user changed are written.
  OPTITEM& arial = Item(tab, "Arial");
  arial.Sel = index(u"Times (Printer)");
  arial.Flags |= OPTIF_CHANGEONCE;
  EXPECT_EQ(Callback(tab, CPSUICB_REASON_SEL_CHANGED, &arial), CPSUICB_ACTION_NONE);
  Item(tab, "Courier New").Sel = 0;  // not marked: the user did not change it
  EXPECT_EQ(Callback(tab, CPSUICB_REASON_APPLYNOW, nullptr), CPSUICB_ACTION_NO_APPLY_EXIT)
      << "the test's context has no sheet to take the result";
  std::unique_ptr<CFontSubstitute> saved(CreateFontSubstitute(&data_, printer_));
  saved->Load();
  FontSubTable table;
  saved->GetTable(table);
  EXPECT_EQ(table[u"Arial"], u"Times (Printer)");
  EXPECT_EQ(table[u"Courier New"], u"Courier (Printer)");

  // Reset puts the defaults back and marks every font item for the sheet.
  ASSERT_TRUE(tab.ResetToDefaults());
  for (const auto& item : tab.GetItems())
    if (item.UserItemID == kFontItemId) { EXPECT_TRUE(item.Flags & OPTIF_CHANGED) << Text(item.pName); }
  EXPECT_EQ(Item(tab, "Arial").Sel, index(u"Helvetica (Printer)"));
}

TEST_F(AdvancedTabsTest, AReadOnlySheetLeavesTheDevicesOwnSettingsAndDialogsUsable) {
  CDspAdvancedConfiguration& tab = Configuration(DPS_NOPERMISSION);
  struct Case {
    const char* feature;
    int state;
    BYTE type;
    DWORD flags;
  };
  const Case cases[] = {
      {"DeviceStorage", 0, TVOT_COMBOBOX, 0},
      {"DeviceStorage", 5, TVOT_COMBOBOX, 0},
      {"DeviceStorage", 6, TVOT_COMBOBOX, OPTIF_DISABLED},
      {"DeviceStorage", 7, TVOT_COMBOBOX, 0},
      {"UsedPSMemory", 0, TVOT_UDARROW, OPTIF_DISABLED},
      {"UsedPSMemory", 8, TVOT_UDARROW, 0},
      {"OpenCustomPaperSize", 0, TVOT_PUSHBUTTON, 0},
      {"Help", 0, TVOT_PUSHBUTTON, 0},
      {"ActSetup", 0, TVOT_PUSHBUTTON, OPTIF_DISABLED},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tab.ReadOnlyFlags(c.feature, c.state, c.type), c.flags) << c.feature << " " << c.state;
  EXPECT_FALSE(Item(tab, "Device Storage").Flags & OPTIF_DISABLED);
  EXPECT_TRUE(Item(tab, "Job Time-out").Flags & OPTIF_DISABLED);
}

// A focused push item names what the page's item button does: the setup items "Setup...", the
// others their own text (the base's text with the focus suffix never shows); any other item clears
// it. The caption goes to the page's item button, never to the Advanced page's own three.
TEST_F(AdvancedTabsTest, AFocusedPushItemGivesThePagesItemButtonItsCaption) {
  HWND frame = Dialog(140, nullptr, &FrameProc);
  HWND page = Dialog(139, frame, &PageProc);
  ASSERT_NE(page, nullptr);
  std::u16string setup;
  ASSERT_TRUE(data_.GetFeatureDisplayName("ActSetup", setup));
  EXPECT_EQ(qv::Utf16ToUtf8(setup), "Setup...");
  struct Case {
    const char* feature;
    bool setupCaption;  // else the item's own text, or none for an item that is no push button
  };
  const std::pair<const char*, std::vector<Case>> tabs[] = {
      {"TAB_T007_Advanced", {{"OpenMargins", true}, {"About", false}, {"Resolution", false}}},
      {"TAB_T008_AdvancedConfiguration", {{"OpenCustomPaperSize", true}, {"UsedPSMemory", false}}},
  };
  for (const auto& [layout, cases] : tabs) {
    CDspTreeTab& tab = std::string(layout) == "TAB_T007_Advanced" ? static_cast<CDspTreeTab&>(Advanced())
                                                                   : Configuration();
    Callback(tab, CPSUICB_REASON_SETACTIVE, nullptr, page);
    auto* own = dynamic_cast<CAdvancedTabSubClass*>(tab.GetTabSubclass());
    // The page's template buttons go: the common sheet's item button comes after the tab's own.
    std::vector<HWND> others;
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char16_t name[16] = {};
      GetClassNameW(child, name, 16);
      if (std::u16string(name) == u"Button" && !(own && own->OwnsControlId(static_cast<UINT>(GetDlgCtrlID(child)))))
        others.push_back(child);
    }
    for (HWND other : others) DestroyWindow(other);
    HWND itemButton = CreateWindowExW(0, u"Button", u"", WS_CHILD, 0, 0, 40, 14, page,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(900)), nullptr, nullptr);
    ASSERT_NE(itemButton, nullptr);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.feature);
      OPTITEM& item = ItemOfFeature(tab, c.feature);
      const bool push = item.pOptType && item.pOptType->Type == TVOT_PUSHBUTTON;
      EXPECT_EQ(Callback(tab, CPSUICB_REASON_OPTITEM_SETFOCUS, &item, page), CPSUICB_ACTION_NONE);
      const std::u16string expected = c.setupCaption ? setup : push ? std::u16string(item.pName) : std::u16string();
      EXPECT_EQ(tab.GetButtonSubclass()->GetCaption(), expected);
      if (!push) continue;
      EXPECT_EQ(tab.GetButtonSubclass()->GetWindow(), itemButton);
      SetWindowTextW(itemButton, u"Plain");
      char16_t text[64] = {};
      GetWindowTextW(itemButton, text, 64);
      EXPECT_EQ(std::u16string(text), expected);
    }
    tab_.reset();
    DestroyWindow(itemButton);
  }
}

// WM_CONTEXTMENU's point, and from the keyboard ((-1, -1)) the focused control's corner.
TEST_F(AdvancedTabsTest, AContextMenuFromTheKeyboardOpensAtTheFocusedControl) {
  HWND frame = Dialog(140, nullptr, &FrameProc);
  HWND page = Dialog(139, frame, &PageProc);
  ASSERT_NE(page, nullptr);
  HWND control = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, 30, 40, 40, 14, page, nullptr, nullptr, nullptr);
  RECT pageRect{}, controlRect{};
  GetWindowRect(page, &pageRect);
  GetWindowRect(control, &controlRect);
  const POINT mouse = ContextMenuPoint(page, MAKELPARAM(static_cast<WORD>(-20), 300));
  EXPECT_EQ(mouse.x, -20);
  EXPECT_EQ(mouse.y, 300);
  SetFocus(control);
  POINT keyboard = ContextMenuPoint(page, static_cast<LPARAM>(static_cast<DWORD>(0xFFFFFFFF)));
  EXPECT_EQ(keyboard.x, controlRect.left);
  EXPECT_EQ(keyboard.y, controlRect.top);
  SetFocus(nullptr);
  keyboard = ContextMenuPoint(page, static_cast<LPARAM>(static_cast<DWORD>(0xFFFFFFFF)));
  EXPECT_EQ(keyboard.x, pageRect.left);
  EXPECT_EQ(keyboard.y, pageRect.top);
}

// A description whose trees lack the node of the unplaced features or of the font table builds the
// rest, and the tabs' changes, apply and reset still work.
TEST_F(AdvancedTabsTest, TreesWithoutTheirSpecialNodesBuildTheRest) {
  CLayoutWithoutNodes broken;
  broken.missing = {"ND_T007_Detail", "ND_T008_TrueTypeFontTable"};
  broken.SetModelMgr(&Manager());
  broken.SetLayoutHandler(&layout_);
  broken.SetCstHandler(cst_.get());
  broken.SetResourceHandler(resources_.get());
  broken.SetPrinterHandle(printer_);

  CScriptedAdvanced& advanced = Advanced(0, &broken);
  EXPECT_THROW(Item(advanced, "Other Settings"), std::out_of_range);
  EXPECT_EQ(advanced.GetItems().back().Level, 1) << "no unplaced features below a missing node";
  EXPECT_EQ(Choose(advanced, "Offset Stacking", "OffsetPerPage"), CPSUICB_ACTION_REINIT_ITEMS);

  CDspAdvancedConfiguration& configuration = Configuration(0, &broken);
  EXPECT_THROW(Item(configuration, "Font Substitution Table"), std::out_of_range);
  for (const auto& item : configuration.GetItems()) EXPECT_NE(item.UserItemID, kFontItemId) << Text(item.pName);
  EXPECT_EQ(Callback(configuration, CPSUICB_REASON_APPLYNOW, nullptr), CPSUICB_ACTION_NO_APPLY_EXIT);
  EXPECT_TRUE(configuration.ResetToDefaults());
  tab_.reset();
  broken.SetResourceHandler(nullptr);
}

// On the PostScript core the page region is the core's own feature: the tree has its item, hidden.
class AdvancedTabsPostScriptTest : public AdvancedTabsTest {
 protected:
  AdvancedTabsPostScriptTest() { core_ = qv::spooler::CoreKind::PostScript; }
};

TEST_F(AdvancedTabsPostScriptTest, ThePageRegionItemIsHidden) {
  CScriptedAdvanced& tab = Advanced();
  OPTITEM& region = ItemOfFeature(tab, "PageRegion");
  EXPECT_TRUE(region.Flags & OPTIF_HIDE);
  EXPECT_EQ(HiddenItems(tab), (std::vector<std::string>{"RESDLL", "PageRegion", "UseTallyglass"}));
}

}  // namespace
}  // namespace Qvpf
