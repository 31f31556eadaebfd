// libFuzzer target: a bitmap resource of a resource library as a damaged or hostile library holds
// it (any header sizes, negative or huge width and height, any bit count and colour count, pixel
// data shorter than the header claims), loaded as the picture controls load it: the plain control
// through LoadImage, the image-settings preview through its own check of 256-colour pictures and
// their recolouring, and each picture it gets masked as the controls mask theirs.
//
// A picture is made only for a resource that holds it: an accepted 256-colour layout lies within
// the resource, and the preview's picture has the header's size. No allocation is sized by the
// header alone.
//
// Input: the resource's bytes. Once per process a scratch machine root is opened; each input is
// written there as a resource library and loaded from it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/draw_objects.h"
#include "platform/kernel/modules.h"
#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/image_settings_preview.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"
#include "platform/testing/fuzz_machine.h"

namespace {

constexpr char16_t kBitmapLibrary[] = u"C:\\fuzz\\bitmaps.dll";
constexpr std::uint16_t kBitmapId = 7;
constexpr const char* kPictureLayout = "BMP_Fuzz_Picture";

// Masks the picture as the controls do, then frees it; the mask has the picture's size.
void MaskAndFree(HBITMAP picture) {
  if (!picture) return;
  BITMAP info{};
  if (!GetObjectW(picture, sizeof info, &info)) __builtin_trap();
  Qvpf::MaskedImage record;
  record.picture = picture;
  if (Qvpf::MaskPicture(record) && (record.width != info.bmWidth || record.height != info.bmHeight)) __builtin_trap();
  Qvpf::FreeMaskedPicture(record);
}

}  // namespace

// The pictures made so far by each control, so that a run can show it reached them.
int g_plainPicturesMade = 0;
int g_previewPicturesMade = 0;

int FuzzBitmapResource(const std::uint8_t* bytes, std::size_t size) {
  if (size > 65536) return 0;
  const std::vector<std::uint8_t> resource(bytes, bytes + size);

  // The 256-colour check alone: what it accepts lies within the resource.
  Qvpf::IndexedBitmapLayout layout;
  if (layout.Check(resource.data(), resource.size())) {
    const std::uint64_t rows = layout.height < 0 ? -static_cast<std::int64_t>(layout.height) : layout.height;
    const std::uint64_t stride = (static_cast<std::uint64_t>(layout.width) * 8 + 31) / 32 * 4;
    if (layout.width <= 0 || rows == 0 || layout.bitsOffset + stride * rows > size) __builtin_trap();
  }

  if (!Qvpf::test::WriteResourceLibrary(kBitmapLibrary, 2, kBitmapId, resource)) return 0;
  HMODULE module = LoadLibraryExW(kBitmapLibrary, nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!module) return 0;

  Qvpf::test::CControlData data;
  data.layouts[kPictureLayout] = {};
  OEMUIPSPARAM params{};
  Qvpf::CSystemUIInfo context(nullptr, &params, nullptr, Qvpf::kDocumentSheet);
  {
    Qvpf::CBitmapCtrl plain(&context, &data, nullptr, kPictureLayout);
    HBITMAP picture = plain.LoadBitmapImage(module, kBitmapId);
    if (picture) ++g_plainPicturesMade;
    MaskAndFree(picture);
  }
  {
    Qvpf::CBitmapCtrl_ImageSettingsPreview preview(&context, &data, nullptr, kPictureLayout);
    HBITMAP picture = preview.LoadBitmapImage(module, kBitmapId);
    if (picture) ++g_previewPicturesMade;
    // A recoloured 256-colour picture has the header's width and rows.
    if (picture && Qvpf::IndexedBitmapLayout::ClaimsIndexed256(resource.data(), size)) {
      BITMAP info{};
      GetObjectW(picture, sizeof info, &info);
      const auto height = qv::LoadLE<std::int32_t>(bytes + 8);
      if (info.bmWidth != qv::LoadLE<std::int32_t>(bytes + 4) ||
          info.bmHeight != (height < 0 ? -static_cast<std::int64_t>(height) : height))
        __builtin_trap();
    }
    MaskAndFree(picture);
  }
  FreeLibrary(module);
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_bitmap_resource_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzBitmapResource(data, size);
}
#endif
