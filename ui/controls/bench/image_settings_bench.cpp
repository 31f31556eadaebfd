// One refresh of the image-settings preview after a spin change: the 256 palette entries recoloured,
// the logical palette made and realised, and the 96 x 64 8-bit rows set into a device bitmap. And
// one refresh of the density indicator: its 21 cells drawn on its surface and copied by the paint.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/tests/res_builder.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/window.h"
#include "ui/controls/density_controls.h"
#include "ui/controls/image_settings_preview.h"
#include "ui/controls/tests/numeric_control_data.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"

namespace {

constexpr char16_t kFolder[] = u"C:\\Pictures\\";
constexpr int kWidth = 96;
constexpr int kHeight = 64;

// An 8-bit picture with a colour count of 0, its columns walking through the palette.
std::vector<std::uint8_t> IndexedPicture() {
  // Header, 256 palette entries of four bytes, then the pixels: 40 + 1024 + 6144 = 7208 bytes. A
  // row of 96 bytes is already a multiple of four, so no padding is needed.
  std::vector<std::uint8_t> bytes(40 + 1024 + kWidth * kHeight, 0);
  const std::uint32_t header[] = {40, kWidth, kHeight};
  for (int i = 0; i < 3; ++i)
    for (int b = 0; b < 4; ++b)
      bytes[static_cast<std::size_t>(i * 4 + b)] = static_cast<std::uint8_t>(header[i] >> (8 * b));
  // One plane and 8 bits per pixel. The colour count further on stays 0, which at this depth
  // stands for the full 256 entries.
  bytes[12] = 1;
  bytes[14] = 8;
  // An entry is blue, green, red and an unused 0. The red value wraps at 256: entry 40 gets blue
  // 40, green 215 and red 280 - 256 = 24.
  for (int i = 0; i < 256; ++i) {
    bytes[40 + i * 4] = static_cast<std::uint8_t>(i);
    bytes[41 + i * 4] = static_cast<std::uint8_t>(255 - i);
    bytes[42 + i * 4] = static_cast<std::uint8_t>(i * 7);
  }
  // The rows are alike, each using the entries 2 to 97.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      bytes[40 + 1024 + static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(x + 2);
  return bytes;
}

// Adds the real resource lookup to the numeric controls' test data, so that the picture is found
// in a library file and not handed over by the test.
class CBenchData : public Qvpf::test::CNumericControlData {
 public:
  CBenchData() : handler(kFolder) {}
  CResourceHandler handler;
  HMODULE LoadResourceDll(const std::u16string& libraries, UINT id, LPCWSTR type) override {
    return handler.GetModule(libraries, id, type);
  }
};

// Lets a benchmark start and end the test machine itself, without a test runner; TestBody is empty
// because nothing is run through it.
struct Machine : qv::test::MachineTest {
  void TestBody() override {}
  void Open() { SetUp(); }
  void Close() { TearDown(); }
};

// Calls the two steps of a refresh directly, the reading of the settings and the making of the
// bitmap, so no window painting is in the time.
void BM_PreviewRefreshAfterSpinChange(benchmark::State& state) {
  Machine machine;
  machine.Open();
  {
    qv::test::ResBuilder res;
    res.Add(std::uint16_t{2}, std::uint16_t{1}, IndexedPicture());
    // The library has to lie in the folder that the handler was given, under the name asked for
    // below.
    auto host = qv::HostPathFromWindows(std::u16string(kFolder) + u"P.dll");
    std::filesystem::create_directories(host->parent_path());
    std::ofstream(*host, std::ios::binary)
        .write(reinterpret_cast<const char*>(res.Bytes().data()), static_cast<std::streamsize>(res.Bytes().size()));
  }
  CBenchData data;
  data.layouts["BMP_D049_ImageSettingsPreview"] = {20, {{"Resource", 1329}}, {}, ""};
  data.values = {{"ElementSettingsMode", "All"}, {"ContrastAll", "20"}, {"SaturationAll", "-30"}};
  HWND page = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                              nullptr);
  // The handle is not kept: the item is reached through its id, 1329, and goes away with the page.
  CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, page,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1329)), nullptr, nullptr);
  OEMUIPSPARAM params{};
  Qvpf::CSystemUIInfo context(nullptr, &params, nullptr, Qvpf::kDocumentSheet);
  {
    Qvpf::CBitmapCtrl_ImageSettingsPreview preview(&context, &data, page, "BMP_D049_ImageSettingsPreview");
    // Looked up once before the loop, so that finding the library is not part of a round.
    HMODULE module = data.handler.GetModule(u"P.dll", 1, RT_BITMAP);
    int lightness = 0;
    for (auto _ : state) {
      // Runs from -100 to 99 and starts again after 200 rounds, so two rounds in a row never have
      // the same value.
      data.values["LightnessAll"] = std::to_string(lightness++ % 200 - 100);  // the spin moved
      // No state flags and no changed value are passed in, so a true answer has to come from the
      // lightness just set.
      if (!preview.NeedsRedraw(0, false)) {  // the refresh's reading of the settings
        state.SkipWithError("the change was not seen");
        break;
      }
      HBITMAP bitmap = preview.LoadBitmapImage(module, 1);
      if (!bitmap) {
        state.SkipWithError("no picture");
        break;
      }
      // The bitmap belongs to the caller; kept, one would pile up in each round.
      DeleteObject(bitmap);
    }
  }
  DestroyWindow(page);
  CResourceAccess::Unload();
  machine.Close();
}

void BM_IndicatorRefresh(benchmark::State& state) {
  Machine machine;
  machine.Open();
  CBenchData data;
  data.layouts["BMP_D023_INDICATOR"] = {20, {{"Resource", 1338}}, {}, ""};
  data.itemFeatures["BMP_D023_INDICATOR"] = "TargetColor";
  data.features["TargetColor"] = {u"Target", {}, {{"Cyan", u"Cyan"}}};
  data.values = {{"TargetColor", "Cyan"}, {"LowDensity_Cyan", "-1"}, {"HighDensity_Cyan", "2"}};
  HWND page = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                              nullptr);
  HWND item = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10, 189, 94, page,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1338)), nullptr, nullptr);
  const char* rows[] = {"Low", "Mid", "High"};
  const char* steps[] = {"M3", "M2", "M1", "Standard", "P1", "P2", "P3"};
  // The cells take the ids 1339 to 1359, row by row: Low from 1339, Mid from 1346, High from 1353.
  UINT id = 1339;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 7; ++c, ++id) {
      data.layouts[std::string("BMP_D023_") + rows[r] + "_" + steps[c]] = {20, {{"Resource", id}}, {}, ""};
      // The cells are made without WS_VISIBLE. They lie inside the indicator's rectangle: the last
      // one ends at x 193 and y 95, the indicator at 199 and 104.
      CreateWindowExW(0, u"Static", u"", WS_CHILD, 16 + c * 26, 17 + r * 29, 21, 20, page,
                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    }
  OEMUIPSPARAM params{};
  Qvpf::CSystemUIInfo context(nullptr, &params, nullptr, Qvpf::kDocumentSheet);
  {
    Qvpf::CBitmapCtrl_Indicator indicator(&context, &data, page, "BMP_D023_INDICATOR");
    // Initialisation and page activation come before the loop, so the rounds time refreshes only.
    indicator.Initialize(nullptr);
    indicator.OnPageActivate(nullptr);
    Qvpf::CMsgInfo paint(WM_PAINT, 0, 0, page);
    int middle = 0;
    for (auto _ : state) {
      // Walks from -3 to 3 and wraps, so the middle density differs from the round before.
      data.values["MiddleDensity_Cyan"] = std::to_string(middle++ % 7 - 3);
      benchmark::DoNotOptimize(indicator.UpdateFromDspInfo(nullptr));
      // The paint is handed straight to the control after its update, so both halves of the
      // refresh fall into the same round.
      benchmark::DoNotOptimize(indicator.OnWindowMessage(&paint));
    }
    // Reports an error when the indicator was not prepared, as its rounds would then not stand for
    // a real refresh.
    if (!indicator.IsPrepared()) state.SkipWithError("not prepared");
  }
  (void)item;
  DestroyWindow(page);
  machine.Close();
}

BENCHMARK(BM_PreviewRefreshAfterSpinChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndicatorRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
