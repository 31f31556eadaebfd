// The About dialog: the texts by layout name from the description, the settings, the resource
// strings and the version resources (the plug-in's own as llvm-rc compiled it, and the PostScript
// core's configuration file's), the version line's format, the frame of the newer look, the dialog
// fitted to its logo, and the web page.
#include "ui/dialogs/about_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/coredriver/core_driver.h"
#include "platform/gdi/draw_objects.h"
#include "platform/kernel/modules.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/dialog.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/data/ui_support.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/dialogs/dialog_classes.h"

namespace Qvpf {
namespace {

constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\";

TEST(VersionLineTest, InsertsAreFilledInOrderAndEverythingElseStaysAsWritten) {
  const std::vector<VersionInsert> six = {{false, 1, {}}, {false, 4, {}}, {false, 0, {}},
                                          {false, 95, {}}, {true, 0, u"build"}, {false, 2, {}}};
  struct Case {
    const char16_t* format;
    std::vector<VersionInsert> inserts;
    const char16_t* line;
  };
  const Case cases[] = {
      {u"Version %d.%d.%d.%d (%s, %d)", six, u"Version 1.4.0.95 (build, 2)"},
      {u"%u.%u.%u.%u %s %u", six, u"1.4.0.95 build 2"},
      {u"100%% %d.%d", six, u"100%% 1.4"},                                   // "%%" is no insert
      {u"100%%d %d", six, u"100%%d 1"},                                      // nor is the letter after it
      {u"%%%d %%%%s %s", six, u"%%1 %%%%s 4"},
      {u"%d %x %5d %s", six, u"1 %x %5d 4"},                                 // other sequences stay
      {u"%d.%d.%d.%d %s %d %d %s", six, u"1.4.0.95 build 2 %d %s"},          // surplus stays
      {u"%d.%d.%d.%d %d", six, u"1.4.0.95 %d"},                              // a text is no number
      {u"end %", six, u"end %"},
      {u"", six, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qv::Utf16ToUtf8(c.format));
    EXPECT_EQ(FormatVersionLine(c.format, c.inserts), c.line);
  }
  // At most 127 characters, whatever the format or the texts.
  const std::u16string longText(300, u'x');
  EXPECT_EQ(FormatVersionLine(u"%s", {{true, 0, longText}}).size(), 127u);
  EXPECT_EQ(FormatVersionLine(std::u16string(200, u'y') + u"%d", six).size(), 127u);
}

// The sample driver installed as a printer on `core`, its plug-in file (qvui.dll, with the version
// resource llvm-rc compiled) named as the plug-in's module.
class AboutDialogTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterDialogClasses();
    qv::user::Recorder::Clear();
    data_.globals["*ModelName:"] = "QV Office MFP C4500";
    data_.values["PDLKind"] = "PCL";
    data_.strings = {{8303, u"Version %d.%d.%d.%d (%s %d)"}, {8304, u"for QV"}, {8307, u"QV Driver"},
                     {8308, u"test build"}, {8309, u"Core: "}, {8311, u"https://example.com/qv"},
                     {26305, u"[id]"}, {26306, u"Edition "}};
  }
  void TearDown() override {
    SetUiPluginModule(nullptr);
    if (plugin_) FreeLibrary(plugin_);
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }
  void Install(qv::spooler::CoreKind core) {
    ASSERT_EQ(qv::spooler::InstallPrinter({u"QV", u"", SamplesBuildDir() / "driver", core}), ERROR_SUCCESS);
    plugin_ = LoadLibraryExW((std::u16string(kDriverFolder) + u"qvui.dll").c_str(), nullptr,
                             DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(plugin_, nullptr);
    SetUiPluginModule(plugin_);
    ASSERT_TRUE(OpenPrinterW(u"QV", &printer_, nullptr));
    params_.hPrinter = printer_;
    qv::coredriver::RegisterCoreVersionBlocks();  // as a loaded core does
  }
  // The number the sheet's host classification gives the version line.
  std::u16string HostNumber() {
    int detail = 0;
    CSystemUIInfo probe(nullptr, &params_, nullptr, kDocumentSheet);
    probe.GetHostKind(nullptr, &detail);
    return qv::Utf8ToUtf16(std::to_string(detail));
  }
  std::u16string Text(const char* layout) {
    // A context of the sheet as it is now (the printer is installed late).
    CSystemUIInfo context(nullptr, &params_, nullptr, kDocumentSheet);
    CStaticText_VersionInfo text(&context, &data_, nullptr, layout, "DLG_D029_About");
    return text.GetText();
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  test::CControlData data_;
  HMODULE plugin_ = nullptr;
  HANDLE printer_ = nullptr;
};

TEST_F(AboutDialogTest, TheModelNameNamesThePageDescriptionLanguage) {
  struct Case {
    const char* kind;  // null: "PDLKind" cannot be read
    const char16_t* name;
  };
  const Case cases[] = {{"PCL", u"QV Office MFP C4500 PCL"}, {"PS", u"QV Office MFP C4500 PS"},
                        {"QNT", u"QV Office MFP C4500"}, {nullptr, u"QV Office MFP C4500"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind ? c.kind : "none");
    if (c.kind) data_.values["PDLKind"] = c.kind;
    else data_.values.erase("PDLKind");
    EXPECT_EQ(Text("TXT_D029_AboutModelName"), c.name);
  }
  data_.globals.erase("*ModelName:");
  EXPECT_EQ(Text("TXT_D029_AboutModelName"), u"");
}

TEST_F(AboutDialogTest, TheProductIdAddsTheCommentAndTheVersionTextsTail) {
  Install(qv::spooler::CoreKind::Unidrv);
  // Without "*PDCTID:": no comment, no tail; the numbers from qvui.rc's PRODUCTVERSION.
  const std::u16string plain = u"QV Driver\nVersion 1.4.0.95 (test build " + HostNumber() + u") for QV";
  EXPECT_EQ(Text("TXT_D029_VersionInfo"), plain);
  EXPECT_EQ(Text("TXT_D029_CommentInfo"), u"");
  data_.globals["*PDCTID:"] = "";
  EXPECT_EQ(Text("TXT_D029_CommentInfo"), u"");
  data_.globals["*PDCTID:"] = "QV-1";
  data_.globals["*AdditionalVersionComment:"] = "Sales & Service";
  EXPECT_EQ(Text("TXT_D029_VersionInfo"), plain + u" [id]");
  EXPECT_EQ(Text("TXT_D029_CommentInfo"), u"Edition Sales && Service");
  CBitmapCtrl_CorporationLogo logo(&context_, &data_, nullptr, "BMP_D029_CORPORATELOGO");
  EXPECT_EQ(logo.GetComment(), u"Edition Sales && Service");
}

TEST_F(AboutDialogTest, TheCoresNoticeFollowsOnlyOnThePostScriptLanguage) {
  const std::u16string own = u"Copyright (C) QV Office Systems. Sample driver for tests and demonstrations.";
  Install(qv::spooler::CoreKind::PostScript);
  data_.values["PDLKind"] = "PS";
  EXPECT_EQ(Text("TXT_D029_CopyRightInfo"),
            own + u"\nCore: 1.0.0.0\nCore driver stand-in of the QV platform; no rights reserved.");
  data_.values["PDLKind"] = "PCL";
  EXPECT_EQ(Text("TXT_D029_CopyRightInfo"), u"\n\n" + own);
  // No version resource of the plug-in: the texts stay without its parts.
  SetUiPluginModule(nullptr);
  EXPECT_EQ(Text("TXT_D029_CopyRightInfo"), u"\n\n");
  EXPECT_EQ(Text("TXT_D029_VersionInfo"), u"QV Driver\nVersion 0.0.0.0 (test build " + HostNumber() + u") for QV");
}

TEST_F(AboutDialogTest, TheWebButtonAndTheCorporatePictureOpenTheMakersPage) {
  CButton_ExecuteWebSite button(&context_, &data_, nullptr, "BTN_D029_ExecuteWebSite", "DLG_D029_About");
  CActionBitmap_Corporation picture(&context_, &data_, nullptr, "BMP_T003_Corporation");
  EXPECT_EQ(button.OnCommand(nullptr), 1);
  EXPECT_EQ(picture.OnBitmapClick(nullptr), 1);
  data_.strings.erase(8311);  // nothing to open
  EXPECT_EQ(button.OnCommand(nullptr), 1);
  std::vector<std::vector<std::u16string>> opened;
  for (const auto& call : qv::user::Recorder::Calls())
    if (call.function == "ShellExecuteW") {
      opened.push_back(call.texts);
      EXPECT_EQ(call.flags, SW_SHOW);
    }
  const std::vector<std::u16string> open = {u"open", u"https://example.com/qv", u"", u""};
  EXPECT_EQ(opened, (std::vector<std::vector<std::u16string>>{open, open}));
}

// A dialog with the About items; the logo at the top left, `logoWidth` wide and 40 high, the frame
// 30081 above the texts.
class AboutWindowTest : public AboutDialogTest {
 protected:
  void Build(int logoWidth, bool frame = true) {
    dialog_ = CreateWindowExW(0, u"#32770", u"About", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    Item(3800, 0, 0, logoWidth, 40);
    if (frame) Item(30081, 0, 0, 300, 30);
    Item(3801, 10, 50, 280, 20);
    Item(3803, 10, 160, 80, 20);
    Item(1, 200, 160, 80, 20);
  }
  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
    AboutDialogTest::TearDown();
  }
  HWND Item(int id, int x, int y, int w, int h) {
    return CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, x, y, w, h, dialog_,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  }
  RECT Place(int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog_, id), &r);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  HWND dialog_ = nullptr;
};

TEST_F(AboutWindowTest, TheFrameShowsOnlyInTheNewerLook) {
  for (const char* look : {"Off", "On"}) {
    SCOPED_TRACE(look);
    data_.values["pfsst_NewCI"] = look;
    Build(300);
    CDlgAbout about(&context_, &data_, "DLG_D029_About", true);
    about.AttachWindow(dialog_);
    about.ActivateControls(nullptr);
    const bool shown = (GetWindowLongW(GetDlgItem(dialog_, 30081), GWL_STYLE) & WS_VISIBLE) != 0;
    EXPECT_EQ(shown, std::string(look) == "On");
    DestroyWindow(dialog_);
    dialog_ = nullptr;
  }
}

TEST_F(AboutWindowTest, TheDialogFitsTheLogoAndItsItemsFollow) {
  data_.layouts["BMP_D029_CORPORATELOGO"] = {20, {{"Resource", 3800}}, {}, ""};
  data_.itemFeatures["BMP_D029_CORPORATELOGO"] = "CorporateLogo";
  data_.features["CorporateLogo"] = {u"Logo", {{"*FontColor:", {"Red"}}}, {}};
  // A logo 60 pixels wider than the dialog's client area and reaching 10 below the frame.
  Build(360);
  RECT before{};
  GetWindowRect(dialog_, &before);
  {
    CBitmapCtrl_CorporationLogo logo(&context_, &data_, dialog_, "BMP_D029_CORPORATELOGO");
    logo.OnPageActivate(nullptr);
  }
  RECT after{};
  GetWindowRect(dialog_, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right - after.left, 360);
  EXPECT_EQ(after.bottom - after.top, 210);
  EXPECT_EQ(Place(3801).left, 12);  // 10 x 360 / 300
  EXPECT_EQ(Place(3801).right, 348);
  EXPECT_EQ(Place(3801).top, 53);  // 50 x 210 / 200, rounded
  EXPECT_EQ(Place(3803).left, 70);
  EXPECT_EQ(Place(3803).top, 170);
  EXPECT_EQ(Place(1).left, 260);

  // Without the frame nothing moves.
  DestroyWindow(dialog_);
  Build(360, false);
  GetWindowRect(dialog_, &before);
  {
    CBitmapCtrl_CorporationLogo logo(&context_, &data_, dialog_, "BMP_D029_CORPORATELOGO");
    logo.OnPageActivate(nullptr);
  }
  GetWindowRect(dialog_, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(Place(3803).left, 10);
}

// A logo whose picture is a bitmap made here, so the test can count it.
class MadeLogo : public CBitmapCtrl_CorporationLogo {
 public:
  using CBitmapCtrl_CorporationLogo::CBitmapCtrl_CorporationLogo;
  HBITMAP LoadBitmapImage(HMODULE, int) override { return CreateBitmap(8, 8, 1, 32, nullptr); }
};

TEST_F(AboutWindowTest, TheLogosPictureIsFreedWhenTheDialogEndsFirst) {
  data_.layouts["BMP_D029_CORPORATELOGO"] = {20, {{"Resource", 3800}}, {}, ""};
  data_.itemFeatures["BMP_D029_CORPORATELOGO"] = "CorporateLogo";
  data_.features["CorporateLogo"] = {u"Logo", {}, {}};
  Build(360);
  const std::size_t live = qv::gdi::LiveDrawObjectCount();
  {
    MadeLogo logo(&context_, &data_, dialog_, "BMP_D029_CORPORATELOGO");
    logo.OnPageActivate(nullptr);
    EXPECT_EQ(qv::gdi::LiveDrawObjectCount(), live + 1);
    // As in a sheet, the dialog's windows go before its controls.
    DestroyWindow(dialog_);
    dialog_ = nullptr;
  }
  EXPECT_EQ(qv::gdi::LiveDrawObjectCount(), live);
}

}  // namespace
}  // namespace Qvpf
