#include "framework/jobheader/check_string_code.h"

#include <cctype>

#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"
#include "platform/kernel/codepage.h"

namespace Qvpf {
namespace {

// One hexadecimal number at the start of `text` (after blanks and an optional "0x"); `end` is
// where it stopped. Zero when the text does not start with a number.
unsigned long ReadHex(const std::string& text, std::size_t& end) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') && at + 2 < text.size() &&
      std::isxdigit(static_cast<unsigned char>(text[at + 2])))
    at += 2;
  unsigned long value = 0;
  const std::size_t start = at;
  while (at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]))) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
    value = ((value << 4) | static_cast<unsigned long>(c <= '9' ? c - '0' : c - 'a' + 10)) & 0xFFFFFFFFul;
    ++at;
  }
  end = at == start ? 0 : at;
  return value;
}

}  // namespace

CCheckStringCode::CCheckStringCode(CDeviceModelMgr* manager, const std::string& feature)
    : manager_(manager), feature_(feature) {
  LoadCharRules("*MinMaxSb:", sbRanges_, false);
  LoadCharRules("*InhibitCharsSb:", sbInhibited_, false);
  LoadCharRules("*MinMaxDb:", dbRanges_, false);
  LoadCharRules("*InhibitCharsDb:", dbInhibited_, false);
}

CCheckStringCode::CCheckStringCode(CDeviceModelMgr* manager, const std::string& feature, const std::string& option)
    : manager_(manager), feature_(feature), option_(option) {
  LoadCharRules("*MinMaxSb:", sbRanges_, true);
  LoadCharRules("*InhibitCharsSb:", sbInhibited_, true);
  LoadCharRules("*MinMaxDb:", dbRanges_, true);
  LoadCharRules("*InhibitCharsDb:", dbInhibited_, true);
}

CCheckStringCode::~CCheckStringCode() = default;

void CCheckStringCode::ParseRuleBytes(const std::string& value, std::vector<BYTE>& bytes) {
  std::string rest = value;
  while (!rest.empty()) {
    std::size_t end = 0;
    const unsigned long number = ReadHex(rest, end);
    if (number != 0) bytes.push_back(static_cast<BYTE>(number & 0xFF));
    if (end != 0 && end == rest.size()) return;
    const std::size_t comma = rest.find(',', end);
    if (comma == std::string::npos) return;
    rest.erase(0, comma + 1);
  }
}

void CCheckStringCode::LoadCharRules(const char* keyword, std::vector<BYTE>& bytes, bool fromOption) {
  if (!manager_) return;
  std::vector<std::string> values;
  const HRESULT hr = fromOption ? manager_->GetOptionAttributeValues(feature_, option_, keyword, values)
                                : manager_->GetFeatureAttributeValues(feature_, keyword, values);
  if (hr != S_OK) return;
  for (const auto& value : values) ParseRuleBytes(value, bytes);
}

bool CCheckStringCode::InSbRange(BYTE c) const {
  for (std::size_t i = 0; i + 1 < sbRanges_.size(); i += 2)
    if (sbRanges_[i] <= c && c <= sbRanges_[i + 1]) return true;
  return false;
}

bool CCheckStringCode::IsSbInhibited(BYTE c) const {
  for (BYTE forbidden : sbInhibited_)
    if (forbidden == c) return true;
  return false;
}

bool CCheckStringCode::InDbRange(BYTE lead, BYTE trail) const {
  if (dbRanges_.size() % 4 != 0) return false;
  const unsigned code = lead * 256u + trail;
  for (std::size_t i = 0; i < dbRanges_.size(); i += 4) {
    const unsigned low = dbRanges_[i] * 256u + dbRanges_[i + 1];
    const unsigned high = dbRanges_[i + 2] * 256u + dbRanges_[i + 3];
    if (low <= code && code <= high) return true;
  }
  return false;
}

bool CCheckStringCode::IsDbInhibited(BYTE lead, BYTE trail) const {
  for (std::size_t i = 0; i + 1 < dbInhibited_.size(); i += 2)
    if (dbInhibited_[i] == lead && dbInhibited_[i + 1] == trail) return true;
  return false;
}

bool CCheckStringCode::WalkText(const std::string& text, UINT codePage, bool refuseDoubleByte) const {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<BYTE>(text[i]);
    if (IsDBCSLeadByteEx(codePage, c)) {
      if (i + 1 >= text.size()) return false;
      const auto trail = static_cast<BYTE>(text[i + 1]);
      if (refuseDoubleByte || !InDbRange(c, trail) || IsDbInhibited(c, trail)) return false;
      i += 2;
    } else {
      if (!InSbRange(c) || IsSbInhibited(c)) return false;
      ++i;
    }
  }
  return true;
}

bool CCheckStringCode::CheckString(const std::u16string& text, bool refuseDoubleByte) const {
  const UINT codePage = GetDeviceCodePage(manager_);
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return true;  // a text that cannot be converted at all is not judged here
  if (sbRanges_.empty() && (dbRanges_.empty() || refuseDoubleByte)) return true;
  std::string converted(static_cast<std::size_t>(needed), '\0');
  BOOL usedDefault = FALSE;
  if (WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), length, converted.data(), needed, nullptr,
                          &usedDefault) != needed ||
      usedDefault)
    return false;
  return WalkText(converted, codePage, refuseDoubleByte);
}

bool CCheckStringCode::CheckStringA(const std::string& text) const {
  const UINT codePage = GetDeviceCodePage(manager_);
  if (sbRanges_.empty() && dbRanges_.empty()) return true;
  return WalkText(text, codePage, false);
}

}  // namespace Qvpf
