// The About dialog: the texts by layout name from the description, the settings, the resource
// strings and the version resources (the plug-in's own as llvm-rc compiled it, and the PostScript
// core's configuration file's), the version line's format, the frame of the newer look, the dialog
// fitted to its logo, and the web page.
#include "ui/dialogs/about_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/coredriver/core_driver.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/modules.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window_paint.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/msg_info.h"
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
      {u"100%% %d.%d", six, u"100% 1.4"},                                    // "%%" is no insert
      {u"100%%d %d", six, u"100%d 1"},                                       // nor is the letter after it
      {u"%%%d %%%%s %s", six, u"%1 %%s 4"},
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
  // A character of two units across the limit goes whole: the line never ends in half of it.
  EXPECT_EQ(FormatVersionLine(u"%s", {{true, 0, std::u16string(126, u'x') + u"\U0001F600"}}),
            std::u16string(126, u'x'));
  EXPECT_EQ(FormatVersionLine(std::u16string(126, u'y') + u"\U0001F600", six), std::u16string(126, u'y'));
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
  // The notice of the printer's own core's configuration file, not of the other core's.
  EXPECT_EQ(Text("TXT_D029_CopyRightInfo"),
            own + u"\nCore: 1.0.0.0\nPostScript core stand-in of the QV platform; no rights reserved.");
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

TEST_F(AboutDialogTest, TheCoresNoticeIsThatOfThePrintersOwnCore) {
  Install(qv::spooler::CoreKind::Unidrv);
  data_.values["PDLKind"] = "PS";
  const std::u16string text = Text("TXT_D029_CopyRightInfo");
  EXPECT_NE(text.find(u"\nCore: 1.0.0.0\nUnidrv core stand-in of the QV platform; no rights reserved."),
            std::u16string::npos)
      << qv::Utf16ToUtf8(text);
}

// A dialog with the About items; the logo at the top left, `logoWidth` wide and 40 high, the frame
// 30081 above the texts.
class AboutWindowTest : public AboutDialogTest {
 protected:
  void Build(int logoWidth, bool frame = true, DWORD logoStyle = 0) {
    dialog_ = CreateWindowExW(0, u"#32770", u"About", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    Item(3800, 0, 0, logoWidth, 40, logoStyle);
    if (frame) Item(30081, 0, 0, 300, 30);
    Item(3801, 10, 50, 280, 20);
    Item(3802, 10, 80, 280, 20);
    Item(3807, 10, 110, 280, 20);
    Item(3805, 10, 130, 280, 20);
    Item(3803, 10, 160, 80, 20);
    Item(1, 200, 160, 80, 20);
  }
  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
    AboutDialogTest::TearDown();
  }
  HWND Item(int id, int x, int y, int w, int h, DWORD style = 0) {
    return CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, dialog_,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  }
  // The item of a layout name, bound to "About" as the sample binds the texts.
  void Bind(const std::string& layout, UINT item, const std::string& feature = "About") {
    data_.layouts[layout] = {20, {{"Resource", item}}, {}, ""};
    data_.itemFeatures[layout] = feature;
    data_.features[feature] = {u"&About", {}, {}};
  }
  COLORREF At(int x, int y) {
    HDC dc = GetDC(dialog_);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(dialog_, dc);
    return c;
  }
  // The box of the dialog's pixels of one colour within `area`; empty when there are none.
  RECT Ink(COLORREF colour, RECT area) {
    RECT box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (At(x, y) == colour) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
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

// A logo whose picture is a red bitmap made here, so the test can count it and see it.
class MadeLogo : public CBitmapCtrl_CorporationLogo {
 public:
  using CBitmapCtrl_CorporationLogo::CBitmapCtrl_CorporationLogo;
  SIZE size{8, 8};
  HBITMAP LoadBitmapImage(HMODULE, int) override {
    HBITMAP picture = CreateBitmap(size.cx, size.cy, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, size.cx, size.cy};
    FillRect(dc, &all, red);
    DeleteObject(red);
    SelectObject(dc, old);
    DeleteDC(dc);
    return picture;
  }
};

// The dialog follows the picture the logo item shows, whatever size the template gave the item.
TEST_F(AboutWindowTest, TheDialogFitsThePictureNotTheTemplatesItem) {
  Bind("BMP_D029_CORPORATELOGO", 3800, "CorporateLogo");
  Build(100, true, SS_BITMAP);
  MadeLogo logo(&context_, &data_, dialog_, "BMP_D029_CORPORATELOGO");
  logo.size = {360, 50};
  logo.OnPageActivate(nullptr);
  RECT after{};
  GetWindowRect(dialog_, &after);
  EXPECT_EQ(after.right - after.left, 360);
  EXPECT_EQ(after.bottom - after.top, 220);  // the picture reaches 20 below the frame
  EXPECT_EQ(Place(3803).top, 180);
  DestroyWindow(dialog_);
  dialog_ = nullptr;
}

// Each text gets its font when its first refresh finds it bound: the size in points at 96 dots per
// inch, or at the screen's resolution in the newer look, made once however often it refreshes.
TEST_F(AboutWindowTest, EachTextGetsItsFontOnceAtTheLooksResolution) {
  struct Case {
    const char* look;
    const char* dpi;
    const char* layout;
    UINT item;
    LONG height;
    LONG weight;
    const char16_t* face;
  };
  const Case cases[] = {
      {"Off", "120", "TXT_D029_AboutModelName", 3801, -24, 700, u"Arial"},  // 18 points at 96
      {"On", "120", "TXT_D029_AboutModelName", 3801, -30, 700, u"Arial"},
      {"On", "120", "TXT_D029_VersionInfo", 3802, -23, 400, u"Arial"},  // 14 x 120 / 72, rounded
      {"Off", "144", "TXT_D029_CommentInfo", 3807, -19, 400, u"MS Shell Dlg"},
      {"On", "144", "TXT_D029_CopyRightInfo", 3805, -20, 400, u"Arial"},  // 10 points
  };
  data_.globals["*PDCTID:"] = "QV-1";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.look + " at " + c.dpi);
    data_.values["pfsst_NewCI"] = c.look;
    machine().SetKnob("display.dpi", c.dpi);
    Build(300);
    Bind(c.layout, c.item);
    CStaticText_VersionInfo text(&context_, &data_, dialog_, c.layout, "DLG_D029_About");
    ASSERT_TRUE(text.Initialize(nullptr));
    text.UpdateFromDspInfo(nullptr);
    HFONT font = text.GetFont();
    ASSERT_NE(font, nullptr);
    LOGFONTW made{};
    ASSERT_TRUE(GetObjectW(font, sizeof made, &made));
    EXPECT_EQ(made.lfHeight, c.height);
    EXPECT_EQ(made.lfWeight, c.weight);
    EXPECT_EQ(std::u16string(made.lfFaceName), c.face);
    HWND item = GetDlgItem(dialog_, static_cast<int>(c.item));
    EXPECT_EQ(SendMessageW(item, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    char16_t shown[300] = {};
    GetWindowTextW(item, shown, 300);
    EXPECT_EQ(std::u16string(shown), text.GetText());
    EXPECT_FALSE(text.GetText().empty());
    // Bound again (the page's feature went and came back): the same font, its size taken once.
    data_.itemFeatures.erase(c.layout);
    text.UpdateFromDspInfo(nullptr);
    data_.itemFeatures[c.layout] = "About";
    text.UpdateFromDspInfo(nullptr);
    EXPECT_EQ(text.GetFont(), font);
    EXPECT_EQ(text.GetLogFont().lfHeight, c.height);
    DestroyWindow(dialog_);
    dialog_ = nullptr;
  }
}

// In the newer look a text is black on the dialog's own background; otherwise the static's
// default colours stand.
TEST_F(AboutWindowTest, TheNewerLookDrawsTheTextsBlackOnAHollowBackground) {
  CStaticText_VersionInfo text(&context_, &data_, nullptr, "TXT_D029_VersionInfo", "DLG_D029_About");
  for (const char* look : {"Off", "On"}) {
    SCOPED_TRACE(look);
    data_.values["pfsst_NewCI"] = look;
    HDC dc = CreateCompatibleDC(nullptr);
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkMode(dc, OPAQUE);
    CMsgInfo message(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0, nullptr);
    const LRESULT brush = text.OnCtlColorStatic(&message);
    const bool newer = std::string(look) == "On";
    EXPECT_EQ(brush, newer ? reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH)) : 0);
    EXPECT_EQ(GetTextColor(dc), newer ? RGB(0, 0, 0) : RGB(255, 0, 0));
    EXPECT_EQ(GetBkMode(dc), newer ? TRANSPARENT : OPAQUE);
    DeleteDC(dc);
  }
}

// The logo paints its picture 1:1 and the comment over it inside item 3807's rectangle, in whole
// lines only.
TEST_F(AboutWindowTest, TheLogoPaintsItsPictureAndTheCommentInItem3807) {
  Bind("BMP_D029_CORPORATELOGO", 3800, "CorporateLogo");
  data_.globals["*PDCTID:"] = "QV-1";
  data_.globals["*AdditionalVersionComment:"] =
      "a comment long enough to need more lines than item 3807 has room for, so that it wraps";
  Build(300, false);
  ShowWindow(dialog_, SW_SHOW);
  HWND comment = GetDlgItem(dialog_, kAboutCommentItem);
  SetWindowPos(comment, nullptr, 10, 20, 200, 20, SWP_NOZORDER | SWP_NOACTIVATE);
  MadeLogo logo(&context_, &data_, dialog_, "BMP_D029_CORPORATELOGO");
  logo.size = {120, 40};
  logo.OnPageActivate(nullptr);
  RedrawWindow(logo.GetCtrlWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(At(119, 5), RGB(255, 0, 0));  // 1:1: the picture ends at its own width
  EXPECT_NE(At(121, 5), RGB(255, 0, 0));
  const RECT text = Ink(RGB(0, 0, 0), {0, 0, 300, 40});
  ASSERT_LT(text.left, text.right) << "no comment drawn";
  EXPECT_GE(text.left, 10);
  EXPECT_GE(text.top, 20);
  EXPECT_LE(text.right, 210);
  EXPECT_LE(text.bottom, 40);
  // One line of the comment's font fits in 20 pixels; the second is left out, not cut.
  TEXTMETRICW metrics{};
  HDC dc = GetDC(dialog_);
  auto font = reinterpret_cast<HFONT>(SendMessageW(comment, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  GetTextMetricsW(dc, &metrics);
  if (old) SelectObject(dc, old);
  ReleaseDC(dialog_, dc);
  EXPECT_LE(text.bottom, 20 + metrics.tmHeight);
}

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
