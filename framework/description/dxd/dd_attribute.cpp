#include "framework/description/dxd/dd_attribute.h"

#include "framework/description/support/number_parse.h"
#include "framework/description/support/text_convert.h"

using Qvpf::ParseResourceRef;
using Qvpf::WideToUtf8;

CDDAttribute::~CDDAttribute() = default;

void CDDAttribute::Attach(CDeviceDescription_PlugIn* description, const DxdNodeHandle& node) {
  description_ = description;
  node_ = node;
  resources_ = description ? std::make_unique<CResourceHandler>(description->GetFolder()) : nullptr;
}

HRESULT CDDAttribute::GetChild(const char* keyword, CDDAttribute* child) {
  if (!keyword || !description_ || !child) return E_FAIL;
  DxdNodeHandle found;
  const HRESULT result = description_->FindNode(&node_, &found, keyword, 0);
  if (result == S_OK) child->Attach(description_, found);
  return result;
}

HRESULT CDDAttribute::GetValue(const char* keyword, std::string& value) {
  if (!keyword || !description_) return E_FAIL;
  const char* text = nullptr;
  DWORD size = 0;
  const HRESULT result = description_->FindValue(&node_, &text, &size, keyword, 0);
  if (result == S_OK && text) value = text;
  return result;
}

HRESULT CDDAttribute::GetStrings(const char* keyword, std::vector<std::u16string>& strings) {
  if (!keyword || !description_) return E_FAIL;
  const char* const* values = nullptr;
  DWORD count = 0;
  const HRESULT result = description_->GetValueArray(&node_, &values, &count, keyword, false);
  if (result != S_OK) return result;
  for (DWORD i = 0; values && i < count; ++i) {
    std::u16string library;
    UINT id = 0;
    std::u16string text;
    if (ParseResourceRef(description_, values[i], library, id) && resources_ &&
        resources_->LoadStringFromDlls(library, id, text))
      strings.push_back(std::move(text));
  }
  return S_OK;
}

HRESULT CDDAttribute::GetStringsA(const char* keyword, std::vector<std::string>& strings) {
  std::vector<std::u16string> wide;
  const HRESULT result = GetStrings(keyword, wide);
  for (const auto& text : wide) strings.push_back(WideToUtf8(text));
  return result;
}

bool Qvpf::ParseResourceRef(CDeviceDescription_PlugIn* description, std::string_view text, std::u16string& library,
                            UINT& id) {
  constexpr std::string_view kPrefix = "RESDLL.";
  const std::size_t start = text.find(kPrefix);
  if (!description || start == std::string_view::npos) return false;
  const std::size_t optionStart = start + kPrefix.size();
  const std::size_t dot = text.find('.', optionStart);
  if (dot == std::string_view::npos) return false;
  const std::string option(text.substr(optionStart, dot - optionStart));
  const std::string number(text.substr(dot + 1));
  unsigned parsed = 0;
  if (!ParseUnsignedDecimalA(number.c_str(), &parsed)) return false;

  DxdNodeHandle feature;
  DxdNodeHandle entry;
  if (description->FindNodeByValue(nullptr, &feature, "*Feature:", "RESDLL") != S_OK ||
      description->FindNodeByValue(&feature, &entry, "*Option:", option.c_str()) != S_OK)
    return false;
  const char* name = nullptr;
  DWORD size = 0;
  if (description->FindValue(&entry, &name, &size, "*Name:", 0) == S_OK && name) library = qv::Utf8ToUtf16(name);
  id = parsed;
  return true;
}
