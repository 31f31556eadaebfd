// The font set-up and header/footer controls: the half-point font size in the user's separator, the
// whole header size, the default header font, the swatches and the printed-items rows.
#include "ui/controls/font_controls.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler_override.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/installed_fonts.h"
#include "platform/gdi/text_model.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/combo_box.h"
#include "platform/user/list_box.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

constexpr UINT kItem = 1450;
constexpr const char* kLayout = "CMB_D054_Test";

// The page's handler: each feature at its table level.
class CTableHandler : public CCstHandler_Override {
 public:
  explicit CTableHandler(test::CControlData* data) : CCstHandler_Override(nullptr), data_(data) {}
  int GetFeatureState(const std::string& feature) override { return data_->GetFeatureState(feature); }

 private:
  test::CControlData* data_;
};

class CFontData : public test::CControlData {
 public:
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& value) override {
    wideValues[feature] = value;
    return S_OK;
  }
  ICstHandler* GetCstHandler() override { return &handler; }
  bool LoadStringFromDlls(const std::u16string& library, UINT id, std::u16string& text) override {
    // The number message's text shows its three inserts.
    if (id != 4031) return test::CControlData::LoadStringFromDlls(library, id, text);
    text = u"%1|%2|%3";
    return true;
  }
  // The printer's device fonts: name -> display name.
  std::map<std::string, std::u16string> deviceFonts;
  HRESULT GetDeviceFontNames(std::vector<std::string>& names) override {
    for (const auto& font : deviceFonts) names.push_back(font.first);
    return S_OK;
  }
  HRESULT GetDeviceFontValue(LPCSTR font, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override {
    auto it = deviceFonts.find(font);
    if (it == deviceFonts.end() || std::string(attribute) != "DisplayName") return E_FAIL;
    *type = 6;  // wide text
    *data = reinterpret_cast<BYTE*>(it->second.data());
    *size = static_cast<DWORD>((it->second.size() + 1) * sizeof(char16_t));
    return S_OK;
  }
  using CControlData::ChangeOption;
  bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler*,
                    CCstMessageCreator*) override {
    values[feature] = option;
    return true;
  }
  CTableHandler handler{this};
};

class FontControlsTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::DropRefreshes();
    RegisterControlClasses();
    context_.SetPermission(true);
    page_ = std::make_unique<test::CTestPage>();
    data_.strings[3] = u":";
    data_.strings[20540] = u"Arial";
    data_.strings[20526] = u"Footer Right";
  }
  void TearDown() override {
    page_.reset();
    test::DropRefreshes();
    MachineTest::TearDown();
  }
  void Bind(const std::string& feature, test::FeatureRow row, const char16_t* kind = u"ComboBox") {
    data_.layouts[kLayout] = {9, {{"Resource", kItem}}, {}, ""};
    data_.itemFeatures[kLayout] = feature;
    data_.features[feature] = std::move(row);
    const DWORD style = std::u16string(kind) == u"ComboBox" ? CBS_DROPDOWN : 0;
    item_ = CreateWindowExW(0, kind, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 120, page_->Window(),
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kItem)), nullptr, nullptr);
  }
  // The typed text, then the focus gone elsewhere; the stored size and the edit text after it.
  std::pair<std::u16string, std::u16string> Type(CEditComboBox& box, const std::u16string& text) {
    box.SetEditText(text);
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(kItem, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(item_), page_->Window());
    box.OnEditKillFocus(&message);
    return {data_.wideValues[data_.itemFeatures[kLayout]], box.GetEditText()};
  }
  std::vector<std::vector<std::u16string>> Messages() {
    std::vector<std::vector<std::u16string>> shown;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW") shown.push_back(call.texts);
    return shown;
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CFontData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND item_ = nullptr;
};

TEST_F(FontControlsTest, AFontSizeIsSnappedToHalfPointsInTheUsersSeparator) {
  Bind("FontSetupNotAppFontSize", {u"&Font Size", {{"*MinValue:", {"4"}}, {"*MaxValue:", {"50"}}, {"*MaxLength:", {"5"}}},
                                   {{"10", u"10"}, {"12", u"12"}}});
  struct Case {
    const char16_t* separator;
    const char16_t* typed;
    const char16_t* stored;
    const char16_t* shown;
  } cases[] = {
      {u".", u"10.3", u"10.0", u"10.0"}, {u".", u"10.7", u"10.5", u"10.5"}, {u",", u"10,7", u"10.5", u"10,5"},
      {u",", u"12", u"12.0", u"12,0"},   {u"", u"9.9", u"9.5", u"9.5"},     {u"::", u"8::6", u"8.5", u"8::5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::u16string(c.typed).size());
    data_.wideValues = {{"DecimalComma", c.separator}, {"FontSetupNotAppFontSize", u"11.0"}};
    CEditComboBox_FontSize box(&context_, &data_, page_->Window(), kLayout);
    ASSERT_TRUE(box.Initialize(nullptr));
    box.UpdateFromDspInfo(nullptr);
    const auto [stored, shown] = Type(box, c.typed);
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(FontControlsTest, ARefusedFontSizeShowsTheLimitsAndPutsTheLastSizeBack) {
  Bind("FontSetupNotAppFontSize", {u"&Font Size", {{"*MinValue:", {"4"}}, {"*MaxValue:", {"50"}}, {"*MaxLength:", {"12"}}},
                                   {{"10", u"10"}}});
  data_.wideValues = {{"DecimalComma", u"."}, {"FontSetupNotAppFontSize", u"10.5"}};
  CEditComboBox_FontSize box(&context_, &data_, page_->Window(), kLayout);
  ASSERT_TRUE(box.Initialize(nullptr));
  box.UpdateFromDspInfo(nullptr);
  for (const char16_t* typed : {u"60", u"3.5", u"1a", u"-5", u"+5", u"123456789012", u"10.25", u"10,5", u".5", u""}) {
    SCOPED_TRACE(std::u16string(typed).size());
    qv::user::Recorder::Clear();
    const auto [stored, shown] = Type(box, typed);
    EXPECT_EQ(stored, u"10.5");
    EXPECT_EQ(shown, u"10.5");
    const auto shownMessages = Messages();
    ASSERT_EQ(shownMessages.size(), 1u);
    // The label without its accelerator and the limits.
    EXPECT_EQ(shownMessages[0].at(0), u"Font Size|4|50");
  }
  // Validate refuses the same text and keeps the page.
  box.SetEditText(u"60");
  EXPECT_FALSE(box.Validate());
  EXPECT_EQ(box.GetEditText(), u"10.5");
}

TEST_F(FontControlsTest, AHeaderSizeIsAWholeNumberWithinItsLimits) {
  Bind("HFFontSize", {u"Size", {{"*MinValue:", {"6"}}, {"*MaxValue:", {"72"}}, {"*MaxLength:", {"4"}}}, {{"10", u"10"}}});
  data_.wideValues = {{"HFFontSize", u"10"}};
  CEditComboBox_HFFontSize box(&context_, &data_, page_->Window(), kLayout);
  ASSERT_TRUE(box.Initialize(nullptr));
  box.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(Type(box, u"14").first, u"14");
  for (const char16_t* typed : {u"80", u"5", u"1.5", u"12345", u"-7"}) EXPECT_EQ(Type(box, typed).first, u"14");
}

TEST_F(FontControlsTest, AnEmptyHeaderFontShowsAndStoresTheDefaultName) {
  Bind("HFFont", {u"Font", {{"*MaxLength:", {"64"}}}, {}});
  data_.wideValues = {{"HFFont", u""}};
  CComboBox_HFFont box(&context_, &data_, page_->Window(), kLayout);
  ASSERT_TRUE(box.Initialize(nullptr));
  box.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(data_.wideValues["HFFont"], u"Arial");
  // A font the list lacks still shows as the current one.
  data_.wideValues["HFFont"] = u"No Such Face";
  std::u16string text;
  box.GetCurrentOptionText(text);
  EXPECT_EQ(text, u"No Such Face");
}

TEST_F(FontControlsTest, TheColourSwatchFillsASquareOfTheTextHeight) {
  Bind("HFFontColor", {u"Colour", {}, {{"Black", u"Black"}, {"Orange", u"Orange"}, {"Mauve", u"Mauve"}}});
  data_.values["HFFontColor"] = "Black";
  CComboBox_HFFontColor box(&context_, &data_, page_->Window(), kLayout);
  ASSERT_TRUE(box.Initialize(nullptr));
  box.UpdateFromDspInfo(nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 100, 40);
  HGDIOBJ old = SelectObject(dc, bitmap);
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
  const int side = metrics.tmHeight;
  struct Case {
    UINT position;
    COLORREF colour;
  } cases[] = {{1, RGB(255, 153, 51)}, {2, RGB(0, 0, 0)}};
  for (const Case& c : cases) {
    DRAWITEMSTRUCT item{};
    item.hDC = dc;
    item.itemID = c.position;
    item.rcItem = {0, 0, 100, 40};
    box.DrawItemIcons(item);
    const int top = (40 - side) / 2;
    EXPECT_EQ(GetPixel(dc, side / 2, top + side / 2), c.colour);
    EXPECT_EQ(GetPixel(dc, 0, top + side / 2), RGB(0, 0, 0));  // the outline
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EXPECT_EQ(font_controls::SwatchColour("Purple"), RGB(141, 81, 147));
}

TEST_F(FontControlsTest, ThePrintedItemsRowsAndTheDoubleClick) {
  Bind("HFPrintedItems", {u"Items", {}, {{"Date", u"Date"}, {"Time", u"Time"}, {"Page", u"Page"}}}, u"ListBox");
  for (const char* item : {"Date", "Time", "Page"})
    data_.features[std::string("HF") + item + "ToPrint"] = {u"Printed", {}, {{"Off", u"No"}, {"On", u"Yes"}}};
  data_.features["HFDatePosition"] = {u"Where", {}, {{"RightBottom", u"Footer Right"}}};
  data_.values = {{"HFPrintedItems", "Date"}, {"HFDateToPrint", "On"}, {"HFDatePosition", "RightBottom"},
                  {"HFTimeToPrint", "Off"},   {"HFTimePosition", "Top"}, {"HFPageToPrint", "On"}};
  CListBox_HFPrintedItems list(&context_, &data_, page_->Window(), kLayout);
  ASSERT_TRUE(list.Initialize(nullptr));
  list.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(list.RowTexts(0), (std::vector<std::u16string>{u"Date", u"Yes", u"Footer Right"}));
  EXPECT_EQ(list.RowTexts(1), (std::vector<std::u16string>{u"Time", u"No", u""}));
  // An item without its position feature: an empty third column.
  EXPECT_EQ(list.RowTexts(2), (std::vector<std::u16string>{u"Page", u"Yes", u""}));

  CMsgInfo click(WM_COMMAND, MAKEWPARAM(kItem, LBN_DBLCLK), reinterpret_cast<LPARAM>(item_), page_->Window());
  EXPECT_EQ(list.OnCommand(&click), 1);
  EXPECT_EQ(data_.values["HFDateToPrint"], "Off");
  EXPECT_EQ(test::RefreshesPosted(page_->Window()), 1);
  // A "ToPrint" shown disabled ignores the double click.
  data_.features["HFDateToPrint"].level = 8;
  EXPECT_EQ(list.OnCommand(&click), 0);
  EXPECT_EQ(data_.values["HFDateToPrint"], "Off");
  EXPECT_EQ(test::RefreshesPosted(page_->Window()), 0);
  EXPECT_EQ(font_controls::PositionStringId("RightBottom"), 20526u);
  EXPECT_EQ(font_controls::PositionStringId("Middle"), 0u);
}

// The font list: the installed TrueType faces first, then the device fonts without the table's
// "no substitution" entry; a choice is stored as it is, no rule asked.
TEST_F(FontControlsTest, TheHeaderFontListOffersTrueTypeFacesThenDeviceFonts) {
  qv::gdi::SetInstalledFonts({{u"Arial", {{u"Arial", u"Arial", true, false}}},
                              {u"Courier New", {{u"Courier New", u"Courier New", true, false}}},
                              {u"Roman", {{u"Roman", u"Roman", false, false}}}});
  data_.deviceFonts = {{"Helv", u"Helvetica"}, {"Tms", u"Times"}};
  data_.features["DontSubstiture"] = {u"Do Not Substitute", {}, {}};
  Bind("HFFont", {u"Font", {}, {}});
  data_.wideValues = {{"HFFont", u"Courier New"}};
  CComboBox_HFFont box(&context_, &data_, page_->Window(), kLayout);
  ASSERT_TRUE(box.Initialize(nullptr));
  box.UpdateFromDspInfo(nullptr);
  std::vector<std::u16string> shown;
  const LRESULT count = SendMessageW(item_, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char16_t text[64] = {};
    SendMessageW(item_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    shown.emplace_back(text);
  }
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"Arial", u"Courier New", u"Helvetica", u"Times"}));
  EXPECT_EQ(SendMessageW(item_, CB_GETCURSEL, 0, 0), 1);

  CDspInfo* info = box.GetDspInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->SelectIndex(nullptr, 1)) << "the current font again";
  EXPECT_TRUE(info->SelectIndex(nullptr, 3));
  EXPECT_EQ(data_.wideValues["HFFont"], u"Times");
  EXPECT_EQ(info->GetCurrentIndex(), 3u);
}

}  // namespace
}  // namespace Qvpf
