// One paint of a bitmap control (WM_PAINT through the taken-over window): a 200 x 150 mixed picture
// of three layers, and a single 200 x 150 picture stretched at 144 dpi to 300 x 225. The pictures
// come from a resource library of the machine, found through the real resource handler; the
// background is taken at the first paint, as on a page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "platform/kernel/tests/res_builder.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/controls/bitmap_ctrl.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace {

constexpr UINT kItem = 1094;
constexpr char16_t kFolder[] = u"C:\\Pictures\\";

// A 24-bit bitmap resource of stripes, a quarter of it magenta.
std::vector<std::uint8_t> Picture(int width, int height) {
  // Bitmap rows are padded to a multiple of four bytes: a width of 30 gives 90 bytes, rounded up
  // to 92, while 200 gives 600 and needs no padding.
  const int stride = (width * 3 + 3) & ~3;
  // A bitmap resource has no file header: the 40-byte info header comes first and, at 24 bits, the
  // pixels follow it directly. The bytes left at 0 mean an uncompressed picture.
  std::vector<std::uint8_t> bytes(40 + static_cast<std::size_t>(stride * height), 0);
  const std::uint32_t header[] = {40, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  // Written byte by byte, lowest first, as the header's size, width and height: a width of 200
  // puts 200, 0, 0, 0 at offset 4.
  for (int i = 0; i < 3; ++i)
    for (int b = 0; b < 4; ++b)
      bytes[static_cast<std::size_t>(i * 4 + b)] = static_cast<std::uint8_t>(header[i] >> (8 * b));
  // The low bytes of the plane count and of the bits per pixel.
  bytes[12] = 1;
  bytes[14] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = 40 + static_cast<std::size_t>(y * stride + x * 3);
      // A positive height means that the rows run from the bottom up, so this quarter is seen at
      // the lower left.
      const bool clear = x < width / 2 && y < height / 2;
      // The bytes of a pixel are blue, green and red, so 255, 0, 255 is magenta.
      bytes[at] = clear ? 255 : static_cast<std::uint8_t>(x);
      bytes[at + 1] = clear ? 0 : static_cast<std::uint8_t>(y);
      bytes[at + 2] = clear ? 255 : 90;
    }
  return bytes;
}

class CBenchData : public Qvpf::test::CControlData {
 public:
  CBenchData() : handler(kFolder) {}
  CResourceHandler handler;
  std::map<std::string, std::vector<std::string>> optionValues;  // option + keyword
  HMODULE LoadResourceDll(const std::u16string& libraries, UINT id, LPCWSTR type) override {
    return handler.GetModule(libraries, id, type);
  }
  // One library answers for whatever name is asked, so the control's fallback to the "Layout"
  // library ends in the same pictures.
  HRESULT GetResourceDllName(const std::u16string&, std::u16string& name) override {
    name = u"P.dll";
    return S_OK;
  }
  HRESULT GetOptionKeyword(const std::string&, const std::string& option, const std::string& keyword,
                           std::vector<std::string>& out) override {
    // The key is option and keyword run together, as in "O1*XOffset:"; the feature is not looked
    // at.
    auto it = optionValues.find(option + keyword);
    if (it == optionValues.end()) return E_FAIL;
    out = it->second;
    return S_OK;
  }
};

// Options with a fixed state of 7, the state that CollectMixedImages takes as a layer. The
// overrides answer false, so a refresh reports no changed value and leaves the list as it was
// built.
class CLayers : public Qvpf::CDspInfo_Select {
 public:
  CLayers(Qvpf::IDataMgr_UI* data, unsigned count) : CDspInfo_Select(data, nullptr) {
    feature_ = "F";
    for (unsigned i = 0; i < count; ++i) options_.push_back({"O" + std::to_string(i), u"", 7});
  }
  bool BindFeature(const std::string&) override { return false; }
  bool UpdateFeatureState() override { return false; }
  bool UpdateOptionStates() override { return false; }
  bool LoadValue() override { return false; }
};

// A test fixture driven by hand: TestBody has to exist for the object to be made, and Open and
// Close stand in for the test runner's calls.
struct Machine : qv::test::MachineTest {
  void TestBody() override {}
  void Open() { SetUp(); }
  void Close() { TearDown(); }
};

void PaintRounds(benchmark::State& state, bool mixed) {
  Machine machine;
  machine.Open();
  // Has to come before the control is made, because its constructor reads the screen's scale once:
  // 144 / 96 = 1.5.
  if (!mixed) qv::Machine::Current().SetKnob("display.dpi", "144");
  {
    qv::test::ResBuilder res;
    // Type 2 is RT_BITMAP; the ids 1 to 3 are those that the options below name.
    res.Add(std::uint16_t{2}, std::uint16_t{1}, Picture(200, 150));
    res.Add(std::uint16_t{2}, std::uint16_t{2}, Picture(60, 40));
    res.Add(std::uint16_t{2}, std::uint16_t{3}, Picture(30, 90));
    auto host = qv::HostPathFromWindows(std::u16string(kFolder) + u"P.dll");
    std::filesystem::create_directories(host->parent_path());
    std::ofstream(*host, std::ios::binary)
        .write(reinterpret_cast<const char*>(res.Bytes().data()), static_cast<std::streamsize>(res.Bytes().size()));
  }
  CBenchData data;
  data.layouts["BMP_T005_Bench"] = {20, {{"Resource", kItem}}, {}, ""};
  data.itemFeatures["BMP_T005_Bench"] = "F";
  // With no options in the display info the control reads this feature keyword, which gives the
  // single picture its library and id.
  data.features["F"] = {u"F", {{"*Bitmap:", {"P.dll", "1"}}}, {}};
  const std::string ids[] = {"1", "2", "3"};
  for (int i = 0; i < 3; ++i) {
    data.optionValues["O" + std::to_string(i) + "*Bitmap:"] = {"P.dll", ids[i]};
    // The layers start at (0, 0), (50, 20) and (100, 40), so they overlap.
    data.optionValues["O" + std::to_string(i) + "*XOffset:"] = {std::to_string(i * 50)};
    data.optionValues["O" + std::to_string(i) + "*YOffset:"] = {std::to_string(i * 20)};
  }
  if (mixed) data.features["F"].keywords["*ImageMixed:"] = {"True"};
  HWND page = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
  // The height is three quarters of the side: 200 x 150, or 300 x 225 for the stretched picture.
  const int side = mixed ? 200 : 300;
  HWND item = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, side, side * 3 / 4, page,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kItem)), nullptr, nullptr);
  OEMUIPSPARAM params{};
  Qvpf::CSystemUIInfo context(nullptr, &params, nullptr, Qvpf::kDocumentSheet);
  {
    // The inner block ends the control while its window still exists, so that it can put the
    // window's own procedure back.
    Qvpf::CBitmapCtrl control(&context, &data, page, "BMP_T005_Bench");
    control.SetDspInfo(mixed ? std::make_unique<CLayers>(&data, 3) : std::make_unique<CLayers>(&data, 0));
    control.UpdateFromDspInfo(nullptr);
    Qvpf::CMsgInfo paint(WM_PAINT, 0, 0, page);
    for (auto _ : state) {
      // Without a new invalid area BeginPaint would clip the drawing to nothing from the second
      // round on.
      InvalidateRect(item, nullptr, FALSE);
      benchmark::DoNotOptimize(control.OnWindowMessage(&paint));
    }
    // Guards against timing an empty paint: three layers must have been collected, or the single
    // picture must have set its scaled width, 200 x 1.5 = 300, which happens only once it has been
    // loaded and masked.
    if (mixed ? control.Images().size() != 3 : control.MinWidth() != 300) state.SkipWithError("not drawn");
  }
  DestroyWindow(page);
  CResourceAccess::Unload();
  machine.Close();
}

void BM_PaintMixedThreeLayers200x150(benchmark::State& state) { PaintRounds(state, true); }
void BM_PaintSingleStretchedAt144Dpi(benchmark::State& state) { PaintRounds(state, false); }

BENCHMARK(BM_PaintMixedThreeLayers200x150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintSingleStretchedAt144Dpi)->Unit(benchmark::kMicrosecond);

}  // namespace
