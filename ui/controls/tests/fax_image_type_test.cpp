// The fax tool button without its library, and the image-type list's icons and sizes at the
// display's resolution.
#include "ui/controls/fax_image_type.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/kernel/modules.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/list_box.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/tests/choice_test_data.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

constexpr UINT kItem = 1302;
constexpr const char* kLayout = "LST_T017_ImageType";

class CImageTypeData : public test::CControlData {
 public:
  std::map<std::string, std::vector<std::string>> icons;  // option -> "*Icon:" values

  HRESULT GetOptionKeyword(const std::string& feature, const std::string& option, const std::string& keyword,
                           std::vector<std::string>& out) override {
    if (keyword != "*Icon:") return CControlData::GetOptionKeyword(feature, option, keyword, out);
    auto it = icons.find(option);
    if (it == icons.end()) return E_FAIL;
    out = it->second;
    return S_OK;
  }
  HRESULT GetResourceDllName(const std::u16string& kind, std::u16string& name) override {
    if (kind != u"Layout") return E_FAIL;
    name = u"qvres.dll";
    return S_OK;
  }
};

class FaxImageTypeTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    context_.SetPermission(true);
    page_ = std::make_unique<test::CTestPage>();
    list_ = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 0, 0, 200, 200,
                            page_->Window(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kItem)), nullptr, nullptr);
    data_.layouts[kLayout] = {20, {{"Resource", kItem}}, {}, ""};
    data_.itemFeatures[kLayout] = "ImageSettingsElement";
    data_.features["ImageSettingsElement"] = {u"Element", {}, {{"Image", u"Images"}, {"Text", u"Text"}, {"Graph", u"Graphics"}}};
    data_.values["ImageSettingsElement"] = "Image";
  }
  void TearDown() override {
    page_.reset();
    MachineTest::TearDown();
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CImageTypeData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND list_ = nullptr;
};

TEST_F(FaxImageTypeTest, AFaxButtonWithoutItsLibraryDoesItsOwnHandlingOnly) {
  data_.layouts["BTN_T012_FaxExeTool"] = {8, {{"Resource", kItem + 1}}, {}, ""};
  page_->Add(u"Button", kItem + 1, u"Fax Tool");
  CButton_FaxExeTool button(&context_, &data_, page_->Window(), "BTN_T012_FaxExeTool", "TAB_T012_Fax", 0);
  ASSERT_NE(button.GetFaxProxy(), nullptr);
  CButton plain(&context_, &data_, page_->Window(), "BTN_T012_FaxExeTool", "TAB_T012_Fax", 0);
  CMsgInfo click(WM_COMMAND, MAKEWPARAM(kItem + 1, BN_CLICKED), 0, page_->Window());
  EXPECT_EQ(button.OnCommand(&click), plain.OnCommand(&click));
  EXPECT_EQ(button.GetFaxProxy()->Library().module, nullptr);
}

TEST_F(FaxImageTypeTest, AnOptionWithoutAReadableIconShowsTheDefaultOne) {
  CListBox_ImageType list(&context_, &data_, page_->Window(), kLayout);
  ASSERT_TRUE(list.Initialize(nullptr));
  list.UpdateFromDspInfo(nullptr);
  struct Case {
    std::vector<std::string> values;  // empty: no "*Icon:"
    UINT id;
  } cases[] = {{{"qvres.dll", "20642"}, 20642}, {{"qvres.dll", "20643", "extra"}, 20643}, {{}, 22142},
               {{"20642"}, 22142},             {{"qvres.dll", "icon"}, 22142},          {{"qvres.dll", "0"}, 22142}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.size());
    data_.icons.clear();
    if (!c.values.empty()) data_.icons["Text"] = c.values;
    EXPECT_EQ(list.IconIdOf(1), c.id);
  }
}

TEST_F(FaxImageTypeTest, ItemsAreScaledFrom96Dpi) {
  HMODULE library = test::InstallSampleAndLoadLibrary(SamplesBuildDir());
  ASSERT_NE(library, nullptr);
  data_.module = library;
  struct Case {
    int dpi, height, textLeft, iconLeft, iconSide;
  } cases[] = {{96, 38, 57, 18, 36}, {144, 57, 85, 27, 54}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    machine().SetKnob(qv::gdi::kDisplayDpiKnob, std::to_string(c.dpi));
    CListBox_ImageType list(&context_, &data_, page_->Window(), kLayout);
    ASSERT_TRUE(list.Initialize(nullptr));
    list.UpdateFromDspInfo(nullptr);
    test::CSurface surface(200, 80);
    ASSERT_EQ(GetDeviceCaps(surface.Dc(), LOGPIXELSY), c.dpi);
    list.SetItemHeights(surface.Dc());
    EXPECT_EQ(SendMessageW(list_, LB_GETITEMHEIGHT, 0, 0), c.height);
    DRAWITEMSTRUCT item{};
    item.hDC = surface.Dc();
    item.itemID = 0;  // "Image": no "*Icon:", the default icon
    item.rcItem = {0, 0, 200, c.height};
    list.DrawItemIcon(item);
    const COLORREF white = RGB(255, 255, 255);
    EXPECT_NE(GetPixel(surface.Dc(), c.iconLeft + c.iconSide / 2, c.iconSide / 2), white) << "the icon was drawn";
    EXPECT_EQ(GetPixel(surface.Dc(), c.iconLeft - 1, c.iconSide / 2), white);
    EXPECT_EQ(GetPixel(surface.Dc(), c.iconLeft + c.iconSide, c.iconSide / 2), white);
    test::CSurface text(200, 80);
    item.hDC = text.Dc();
    list.DrawItemText(item);
    int firstInk = -1;
    for (int x = 0; x < 200 && firstInk < 0; ++x)
      for (int y = 0; y < c.height && firstInk < 0; ++y)
        if (GetPixel(text.Dc(), x, y) != white) firstInk = x;
    EXPECT_GE(firstInk, c.textLeft);
    EXPECT_LT(firstInk, c.textLeft + 4);
  }
  FreeLibrary(library);
}

}  // namespace
}  // namespace Qvpf
