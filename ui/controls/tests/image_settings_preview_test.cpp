// The image-settings preview on a real window surface: which palette entries the settings recolour,
// for all elements at once or each on its own, monochrome output, the pictures left as they are,
// and resources that do not hold what their header claims. The pictures live in a crafted
// resource library found through the real resource handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/kernel/tests/res_builder.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/image_settings_preview.h"
#include "ui/controls/tests/numeric_control_data.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;

constexpr UINT kPicture = 1312;
constexpr int kItemAt = 40;
constexpr const char* kLayout = "BMP_T017_ImageSettingsPreview";
constexpr const char16_t kFolder[] = u"C:\\Pictures\\";
constexpr std::uint16_t kIndexed = 1;
constexpr std::uint16_t kTrueColour = 2;
constexpr COLORREF kImage = RGB(100, 150, 200);
constexpr COLORREF kText = RGB(200, 40, 40);
constexpr COLORREF kGraph = RGB(40, 160, 40);
constexpr int kWidth = 16;
constexpr int kHeight = 4;

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The palette index of each column: a black frame (0) around the image (2), text (98) and
// graphics (114) blocks.
int IndexOfColumn(int x) {
  if (x < 2 || x >= 14) return 0;
  return x < 6 ? 2 : x < 10 ? 98 : 114;
}

// An 8-bit picture whose header gives `colourCount` (0: the full table implied); `cut` bytes are
// taken off its end.
std::vector<std::uint8_t> IndexedPicture(std::uint32_t colourCount = 0, std::size_t cut = 0) {
  const int stride = (kWidth + 3) & ~3;
  std::vector<std::uint8_t> bytes(40 + 1024 + static_cast<std::size_t>(stride * kHeight), 0);
  Put32(bytes, 0, 40);
  Put32(bytes, 4, kWidth);
  Put32(bytes, 8, kHeight);
  bytes[12] = 1;
  bytes[14] = 8;
  Put32(bytes, 32, colourCount);
  auto setEntry = [&bytes](int index, COLORREF c) {
    bytes[40 + index * 4] = GetBValue(c);
    bytes[41 + index * 4] = GetGValue(c);
    bytes[42 + index * 4] = GetRValue(c);
  };
  // Unused entries in a colour no block shows, so an index read from the wrong place stands out.
  for (int i = 1; i < 256; ++i) setEntry(i, RGB(1, 2, 3));
  setEntry(2, kImage);
  setEntry(98, kText);
  setEntry(114, kGraph);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) bytes[40 + 1024 + y * stride + x] = static_cast<std::uint8_t>(IndexOfColumn(x));
  bytes.resize(bytes.size() - cut);
  return bytes;
}

// The same blocks at 24 bits a pixel, after a colour table of `tableEntries` (which a picture of
// this depth may carry to help a palette display; its pixels do not index it).
std::vector<std::uint8_t> TrueColourPicture(std::uint32_t tableEntries = 0) {
  const int stride = (kWidth * 3 + 3) & ~3;
  const std::size_t pixels = 40 + std::size_t{tableEntries} * 4;
  std::vector<std::uint8_t> bytes(pixels + static_cast<std::size_t>(stride * kHeight), 0);
  Put32(bytes, 0, 40);
  Put32(bytes, 4, kWidth);
  Put32(bytes, 8, kHeight);
  bytes[12] = 1;
  bytes[14] = 24;
  Put32(bytes, 32, tableEntries);
  const COLORREF colours[] = {RGB(0, 0, 0), kImage, kText, kGraph};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int index = IndexOfColumn(x);
      const COLORREF c = colours[index == 0 ? 0 : index == 2 ? 1 : index == 98 ? 2 : 3];
      const std::size_t at = pixels + static_cast<std::size_t>(y * stride + x * 3);
      bytes[at] = GetBValue(c);
      bytes[at + 1] = GetGValue(c);
      bytes[at + 2] = GetRValue(c);
    }
  return bytes;
}

class CPreviewData : public test::CNumericControlData {
 public:
  CPreviewData() : handler(kFolder) {}
  CResourceHandler handler;

  HMODULE LoadResourceDll(const std::u16string& libraries, UINT id, LPCWSTR type) override {
    return handler.GetModule(libraries, id, type);
  }
  HRESULT GetResourceDllName(const std::u16string&, std::u16string& name) override {
    name = u"L.dll";
    return S_OK;
  }
};

class CNoOptions : public CDspInfo_Select {
 public:
  explicit CNoOptions(IDataMgr_UI* data) : CDspInfo_Select(data, nullptr) { feature_ = "F"; }
  bool BindFeature(const std::string&) override { return false; }
  bool UpdateFeatureState() override { return false; }
  bool UpdateOptionStates() override { return false; }
  bool LoadValue() override { return false; }
};

class ImageSettingsPreviewTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    data_.layouts[kLayout] = {20, {{"Resource", kPicture}}, {}, ""};
    data_.itemFeatures[kLayout] = "F";
    data_.features["F"] = {u"Preview", {}, {}};
    qv::test::ResBuilder builder;
    auto add = [&builder](std::uint16_t id, const std::vector<std::uint8_t>& bytes) {
      builder.Add(std::uint16_t{2}, id, bytes);
    };
    add(kIndexed, IndexedPicture());
    add(kTrueColour, TrueColourPicture());
    add(3, IndexedPicture(256));
    add(4, IndexedPicture(0, 1));                     // a row byte short
    auto sixteen = IndexedPicture(256);
    sixteen.erase(sixteen.begin() + 40 + 16 * 4, sixteen.begin() + 40 + 1024);
    add(5, sixteen);  // 256 claimed, 16 entries and then the rows present
    auto lying = IndexedPicture(256);
    lying[14] = 4;  // 256 colours at 4 bits a pixel
    add(6, lying);
    auto wide = IndexedPicture();
    Put32(wide, 4, 0x40000000);  // rows far longer than the resource
    add(7, wide);
    add(8, std::vector<std::uint8_t>(20, 0));  // shorter than a header
    add(9, TrueColourPicture(256));
    auto v4 = IndexedPicture(256);
    v4.insert(v4.begin() + 40, 68, 0);  // the longer header of the fourth version
    Put32(v4, 0, 108);
    add(10, v4);
    auto host = qv::HostPathFromWindows(std::u16string(kFolder) + u"L.dll");
    fs::create_directories(host->parent_path());
    std::ofstream(*host, std::ios::binary)
        .write(reinterpret_cast<const char*>(builder.Bytes().data()),
               static_cast<std::streamsize>(builder.Bytes().size()));
    data_.values["ElementSettingsMode"] = "All";
  }
  void TearDown() override {
    control_.reset();
    page_.reset();
    CResourceAccess::Unload();
    MachineTest::TearDown();
  }
  // The preview of picture `id` painted on a fresh page.
  void Show(std::uint16_t id) {
    control_.reset();
    page_ = std::make_unique<test::CTestPage>();
    CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, kItemAt, kItemAt, kWidth, kHeight, page_->Window(),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPicture)), nullptr, nullptr);
    data_.features["F"].keywords["*Bitmap:"] = {"L.dll", std::to_string(id)};
    control_ = std::make_unique<CBitmapCtrl_ImageSettingsPreview>(&context_, &data_, page_->Window(), kLayout);
    control_->SetDspInfo(std::make_unique<CNoOptions>(&data_));
    control_->UpdateFromDspInfo(nullptr);
    for (int i = 0; i < 2; ++i)
      RedrawWindow(page_->Window(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW | RDW_UPDATENOW);
  }
  COLORREF At(int x) {
    HDC dc = GetDC(page_->Window());
    const COLORREF c = GetPixel(dc, kItemAt + x, kItemAt + 1);
    ReleaseDC(page_->Window(), dc);
    return c;
  }
  // Frame, image, text and graphics blocks as drawn.
  std::vector<COLORREF> Blocks() { return {At(0), At(3), At(7), At(11), At(15)}; }
  HBITMAP Load(std::uint16_t id) {
    return control_->LoadBitmapImage(data_.handler.GetModule(u"L.dll", id, RT_BITMAP), id);
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CPreviewData data_;
  std::unique_ptr<test::CTestPage> page_;
  std::unique_ptr<CBitmapCtrl_ImageSettingsPreview> control_;
};

constexpr COLORREF kBlack = RGB(0, 0, 0);

TEST_F(ImageSettingsPreviewTest, TheSettingsRecolourTheirElementsBlocks) {
  const struct {
    const char* what;
    std::map<std::string, std::string> settings;
    std::vector<COLORREF> want;
  } cases[] = {
      {"nothing set", {}, {kBlack, kImage, kText, kGraph, kBlack}},
      {"lightness of all",
       {{"LightnessAll", "100"}},
       {kBlack, RGB(150, 200, 250), RGB(250, 90, 90), RGB(90, 210, 90), kBlack}},
      {"the image's own lightness, mode All", {{"LightnessImage", "100"}}, {kBlack, kImage, kText, kGraph, kBlack}},
      {"the image's own lightness, mode Element",
       {{"ElementSettingsMode", "Element"}, {"LightnessImage", "100"}, {"LightnessAll", "-100"}},
       {kBlack, RGB(150, 200, 250), kText, kGraph, kBlack}},
      {"text and graphics on their own",
       {{"ElementSettingsMode", "Element"}, {"ContrastText", "100"}, {"SaturationGraph", "-100"}},
       {kBlack, kImage, RGB(150, 0, 0), RGB(75, 135, 75), kBlack}},
      {"grey output ignores saturation",
       {{"OutputColor", "Gray"}, {"SaturationAll", "100"}},
       {kBlack, RGB(150, 150, 150), RGB(93, 93, 93), RGB(80, 80, 80), kBlack}},
      {"mono switch",
       {{"ColorSwitch", "Mono"}, {"LightnessAll", "100"}},
       {kBlack, RGB(200, 200, 200), RGB(143, 143, 143), RGB(130, 130, 130), kBlack}},
      {"unreadable and out-of-range numbers",
       {{"LightnessAll", "bright"}, {"ContrastAll", "70000"}},
       {kBlack, RGB(65, 115, 166), RGB(150, 0, 0), RGB(0, 116, 0), kBlack}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    data_.values = {{"ElementSettingsMode", "All"}};
    for (const auto& [feature, value] : c.settings) data_.values[feature] = value;
    Show(kIndexed);
    EXPECT_EQ(Blocks(), c.want);
  }
}

// The page refreshes its controls after every change, typed numbers included; the picture's own
// feature has no options, so only the settings it shows can tell it to repaint.
TEST_F(ImageSettingsPreviewTest, TheRefreshAfterAChangedSettingRepaintsThePicture) {
  Show(kIndexed);
  ASSERT_EQ(At(3), kImage);
  auto refreshAndPaint = [this] {
    const LRESULT asked = control_->UpdateFromDspInfo(nullptr);
    RedrawWindow(page_->Window(), nullptr, nullptr, RDW_ALLCHILDREN | RDW_ERASENOW | RDW_UPDATENOW);
    return asked;
  };
  data_.values["LightnessAll"] = "100";
  EXPECT_NE(refreshAndPaint(), 0);
  EXPECT_EQ(At(3), RGB(150, 200, 250));
  EXPECT_EQ(refreshAndPaint(), 0);  // nothing changed: no repaint asked
  data_.values["ElementSettingsMode"] = "Element";
  EXPECT_NE(refreshAndPaint(), 0);
  EXPECT_EQ(At(3), kImage);
  data_.values["OutputColor"] = "Gray";
  EXPECT_NE(refreshAndPaint(), 0);
  EXPECT_EQ(At(3), RGB(150, 150, 150));
}

TEST_F(ImageSettingsPreviewTest, ATrueColourPictureAndAFullTableCountAreShownTheSameWay) {
  data_.values["LightnessAll"] = "100";
  for (std::uint16_t id : {kTrueColour, std::uint16_t{9}}) {  // 9 carries a 256-entry table
    SCOPED_TRACE(id);
    Show(id);
    EXPECT_EQ(Blocks(), (std::vector<COLORREF>{kBlack, kImage, kText, kGraph, kBlack}));
  }
  Show(3);  // 256 colours named in the header
  EXPECT_EQ(At(3), RGB(150, 200, 250));
}

// The pixel rows of a picture whose header gives no colour count follow the full table; a
// resource that ends before its palette and rows do, or whose header lies, gives no picture (the
// plain load refuses it too).
TEST_F(ImageSettingsPreviewTest, ResourcesThatDoNotHoldWhatTheyClaimGiveNoPicture) {
  Show(kIndexed);
  HBITMAP whole = Load(kIndexed);
  ASSERT_NE(whole, nullptr);
  DeleteObject(whole);
  for (std::uint16_t id : {4, 5, 6, 7, 8, 99}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Load(id), nullptr);
  }
  Show(4);
  EXPECT_EQ(At(3), GetSysColor(COLOR_BTNFACE));
}

// A 256-colour picture whose header the private copy does not read is still shown, as the library
// holds it (not recoloured), rather than leaving the box empty.
TEST_F(ImageSettingsPreviewTest, APictureThatCannotBeRecolouredIsShownAsItIs) {
  data_.values["LightnessAll"] = "100";
  Show(10);
  EXPECT_EQ(Blocks(), (std::vector<COLORREF>{kBlack, kImage, kText, kGraph, kBlack}));
}

TEST_F(ImageSettingsPreviewTest, TheLightnessScaleSpansTheControlsClientWidth) {
  page_ = std::make_unique<test::CTestPage>();
  CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, 137, 9, page_->Window(),
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPicture)), nullptr, nullptr);
  CBitmapCtrl_Lightness scale(&context_, &data_, page_->Window(), kLayout);
  EXPECT_EQ(scale.ScaleX(3), 137);
  EXPECT_EQ(scale.ScaleX(500), 137);
}

}  // namespace
}  // namespace Qvpf
