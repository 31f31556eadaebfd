// Fuzz target: a feature-option block and a text with variants, both taken from outside, must be read
// inside their bounds whatever they hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/locale_text_helpers.h"

namespace {

class CountingModelMgr : public Qvpf::CDeviceModelMgr {
 public:
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    total += feature.size() + option.size();
    return S_OK;
  }
  std::size_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  ++data;
  --size;
  if (mode & 1) {
    // The block alone in its own allocation, so any read past it is caught.
    std::vector<BYTE> block(data, data + size);
    CountingModelMgr manager;
    Qvpf::ApplyFeatureOptionBlock(&manager, static_cast<DWORD>(block.size()), block.data());
  } else {
    std::u16string text(size / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
    const std::string key(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 3));
    Qvpf::SelectTextVariant(key, text);
    Qvpf::IsBlankText(text);
  }
  return 0;
}
