// Test support: a device model holding settings as plain texts and the watermark font as its bytes,
// so that the watermark record and the job's pieces read chosen settings without a printer's model.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "framework/description/model/device_model_mgr.h"
#include "platform/base/utf.h"

namespace Qvpf::test {

class WatermarkSettingsModel : public CDeviceModelMgr {
 public:
  // A bold Arial of the given height; the settings are the deriving model's to fill.
  explicit WatermarkSettingsModel(LONG fontHeight) {
    font_.lfHeight = fontHeight;
    font_.lfWeight = 700;
    std::memcpy(font_.lfFaceName, u"Arial", 12);
  }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    const auto found = values_.find(feature);
    if (found == values_.end()) return E_FAIL;
    option = found->second;
    return S_OK;
  }
  // A text kept as wide reads back as it was set, not through its narrow copy.
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    std::string text;
    if (GetCurrentOption(feature, text) != S_OK) return E_FAIL;
    option = wide_.count(feature) ? wide_[feature] : qv::Utf8ToUtf16(text);
    return S_OK;
  }
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    std::string text;
    if (GetCurrentOption(feature, text) != S_OK) return E_FAIL;
    *value = std::atol(text.c_str());
    return S_OK;
  }
  HRESULT GetFeatureData(const std::string& feature, void* buffer, DWORD size) override {
    if (feature != "wmLogfont" || size != sizeof font_) return E_FAIL;
    std::memcpy(buffer, &font_, sizeof font_);
    return S_OK;
  }

  std::map<std::string, std::string> values_;
  std::map<std::string, std::u16string> wide_;
  LOGFONTW font_{};
};

}  // namespace Qvpf::test
