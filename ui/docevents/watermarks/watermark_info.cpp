/*
 * Carries a watermark between the settings of a device model manager and a WatermarkRecord of
 * fixed-size fields. Both directions go through the member record_: GetRecord fills it from the
 * settings and then copies it out, SetRecord stores the caller's record there and then writes it
 * to the settings. Settings with named options are held in the record as indexes into name tables,
 * so each name is looked up on the way in and turned back on the way out. Reading stops at the
 * first setting that fails, while writing goes on past a refused one.
 */
#include "ui/docevents/watermarks/watermark_info.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <locale>
#include <sstream>
#include <string>

#include "framework/description/model/device_model_mgr_interface.h"
#include "platform/base/utf.h"
#include "platform/kernel/clock.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace Qvpf {

namespace {

// Works for 32-bit and 16-bit wchar_t alike: units below 0x10000 pass unchanged, and values above
// 0x10FFFF are dropped.
std::u16string FromWide(const std::wstring& text) {
  std::u16string out;
  for (const wchar_t c : text) {
    const auto code = static_cast<char32_t>(c);
    if (code >= 0x10000 && code <= 0x10FFFF) {
      // For example, U+1F600 leaves 0xF600 after the subtraction, which gives 0xD83D and then
      // 0xDE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

// The user's locale as an object of its own; the classic one when the environment names none that
// exists.
std::locale UserLocale() {
  try {
    return std::locale("");
  } catch (const std::exception&) {
    return std::locale::classic();
  }
}

}  // namespace

CWatermarkInfo::CWatermarkInfo(IDeviceModelMgr* model) : model_(model) {}

// On failure the caller's record is untouched, but record_ may already hold some newly read
// fields.
bool CWatermarkInfo::GetRecord(WatermarkRecord& record) {
  if (!ReadRecord()) return false;
  record = record_;
  return true;
}

// record_ keeps the new record even when the write returns false.
bool CWatermarkInfo::SetRecord(const WatermarkRecord& record) {
  record_ = record;
  return WriteRecord();
}

// The field must have units + 1 elements. The whole rest is zeroed, so the text is terminated and
// nothing of a longer earlier text remains. With units 4, three letters and a surrogate pair make
// 5 units: the cut at 4 would end on the high half, so 3 are kept and elements 3 and 4 become
// zero.
void CWatermarkInfo::CopyText(char16_t* field, std::size_t units, std::u16string_view text) {
  std::size_t length = std::min(text.size(), units);
  // Never keep the first half of a pair whose second half is cut.
  if (length < text.size() && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
  std::copy_n(text.data(), length, field);
  std::fill(field + length, field + units + 1, u'\0');
}

std::u16string CWatermarkInfo::FormatTime(std::u16string_view format) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::tm time{};
  // std::tm counts years from 1900 and months from 0, so December 2024 becomes 124 and 11.
  time.tm_year = now.wYear - 1900;
  time.tm_mon = now.wMonth - 1;
  time.tm_mday = now.wDay;
  time.tm_hour = now.wHour;
  time.tm_min = now.wMinute;
  time.tm_sec = now.wSecond;
  time.tm_wday = now.wDayOfWeek;
  time.tm_isdst = 0;
  // The machine's local time is UTC.
  time.tm_zone = "UTC";
  std::wstring pattern;
  // Each UTF-16 unit is widened on its own; FromWide passes such units back unchanged, so a
  // surrogate pair in the pattern stays a pair.
  for (const char16_t c : format) pattern.push_back(static_cast<wchar_t>(c));
  std::wostringstream out;
  const std::locale locale = UserLocale();
  // put takes its character facet from the stream's locale, so the stream must have the same
  // locale as the time facet.
  out.imbue(locale);
  std::use_facet<std::time_put<wchar_t>>(locale).put(std::ostreambuf_iterator<wchar_t>(out), out, L' ', &time,
                                                      pattern.data(), pattern.data() + pattern.size());
  std::u16string text = FromWide(out.str());
  char16_t field[kWatermarkTextUnits + 1];
  CopyText(field, kWatermarkTextUnits, text);
  return field;
}

// Reads the setting itself instead of record_.timeFormat. One index serves both tables, so
// kTimeFormatNames and kTimeFormats must stay in the same order.
bool CWatermarkInfo::FormatTimeStamp() {
  std::string name;
  if (!model_ || model_->GetCurrentOption("wmTimeFormat", name) != S_OK) return false;
  const int index = IndexOf(kTimeFormatNames, name);
  if (index < 0) return false;
  CopyText(record_.text, kWatermarkTextUnits, FormatTime(kTimeFormats[static_cast<std::size_t>(index)]));
  return true;
}

bool CWatermarkInfo::ReadRecord() {
  if (!model_) return false;
  std::string name;
  // Every call reuses the one name variable, so a name must be looked up before the next setting
  // is read.
  auto readName = [&](const char* setting) { return model_->GetCurrentOption(setting, name) == S_OK; };
  if (!readName(kWmType)) return false;
  const int type = IndexOf(kTypeNames, name);
  if (type < 0) return false;
  record_.type = static_cast<std::uint32_t>(type);
  // Type 2 takes its text from the clock and ignores "wmText". For the other types
  // record_.timeFormat keeps its former value.
  if (type == 2) {
    if (!readName(kWmTimeFormat)) return false;
    const int format = IndexOf(kTimeFormatNames, name);
    if (format < 0) return false;
    record_.timeFormat = static_cast<std::uint32_t>(format);
    if (!FormatTimeStamp()) return false;
  } else {
    std::u16string text;
    if (model_->GetCurrentOptionW(kWmText, text) != S_OK) return false;
    CopyText(record_.text, kWatermarkTextUnits, text);
  }
  std::u16string path;
  if (model_->GetCurrentOptionW(kWmBitmap, path) != S_OK) return false;
  // A path cut short would name another file: one too long keeps none.
  CopyText(record_.bitmapPath, kWatermarkPathUnits, path.size() > kWatermarkPathUnits ? std::u16string() : path);
  // Read into a local first, so a failed read leaves record_.font as it was.
  LOGFONTW font{};
  if (model_->GetFeatureData(kWmLogfont, &font, sizeof font) != S_OK) return false;
  record_.font = font;
  LONG color = 0, angle = 0, scale = 0, density = 0, horizontal = 0, vertical = 0;
  if (model_->GetCurrentOptionValue(kWmColor, &color) != S_OK || model_->GetCurrentOptionValue(kWmAngle, &angle) != S_OK ||
      model_->GetCurrentOptionValue(kWmScale, &scale) != S_OK ||
      model_->GetCurrentOptionValue(kWmDensity, &density) != S_OK)
    return false;
  record_.color = static_cast<COLORREF>(color);
  // The low 16 bits are taken as a signed number: -90 and 65446 both have the low bits 0xFFA6 and
  // both give -90.
  record_.angle = static_cast<std::int16_t>(angle & 0xFFFF);
  record_.scale = static_cast<std::int16_t>(scale & 0xFFFF);
  record_.density = static_cast<std::int16_t>(density & 0xFFFF);
  if (!readName(kWmPosition)) return false;
  const int position = IndexOf(kPositionNames, name);
  if (position < 0) return false;
  record_.position = static_cast<std::uint32_t>(position);
  if (model_->GetCurrentOptionValue(kWmHorizontal, &horizontal) != S_OK ||
      model_->GetCurrentOptionValue(kWmVertical, &vertical) != S_OK)
    return false;
  record_.horizontal = horizontal;
  record_.vertical = vertical;
  if (!readName(kWmBorder)) return false;
  const int border = IndexOf(kBorderNames, name);
  if (border < 0) return false;
  record_.border = static_cast<std::uint32_t>(border);
  if (!readName(kWmRepeatOnWholePage)) return false;
  // Both spellings are accepted here, but WriteRecord writes only "On" and "Off".
  if (name == "On" || name == "True")
    record_.repeatOnWholePage = 1;
  else if (name == "Off" || name == "False")
    record_.repeatOnWholePage = 0;
  else
    return false;
  return true;
}

// True means that at least one setting returned S_OK, not that all of them did.
bool CWatermarkInfo::WriteRecord() {
  if (!model_) return false;
  bool any = false;
  auto note = [&](HRESULT result) { any = any || result == S_OK; };
  auto text = [](const char16_t* field, std::size_t units) {
    // The search ends after units + 1 elements, so it stays inside the field even if no zero is
    // found.
    return std::u16string(field, std::find(field, field + units + 1, u'\0'));
  };
  auto setWide = [&](const char* setting, const std::u16string& value) {
    return SetWideSetting(*model_, &IDeviceModelMgr::SetCurrentOption, setting, value);
  };
  // An index without a name leaves this setting as it is, as with position and border below; the
  // time format is instead set to an empty name.
  if (const char* type = NameOf(kTypeNames, record_.type)) note(model_->SetCurrentOption(kWmType, type));
  note(setWide(kWmText, text(record_.text, kWatermarkTextUnits)));
  const char* format = NameOf(kTimeFormatNames, record_.timeFormat);
  note(model_->SetCurrentOption(kWmTimeFormat, format ? format : ""));
  note(setWide(kWmBitmap, text(record_.bitmapPath, kWatermarkPathUnits)));
  note(model_->SetFeatureData(kWmLogfont, &record_.font, sizeof record_.font));
  note(model_->SetCurrentOptionInt(kWmColor, static_cast<int>(record_.color)));
  note(model_->SetCurrentOptionInt(kWmAngle, record_.angle));
  note(model_->SetCurrentOptionInt(kWmScale, record_.scale));
  note(model_->SetCurrentOptionInt(kWmDensity, record_.density));
  if (const char* position = NameOf(kPositionNames, record_.position))
    note(model_->SetCurrentOption(kWmPosition, position));
  note(model_->SetCurrentOptionInt(kWmHorizontal, record_.horizontal));
  note(model_->SetCurrentOptionInt(kWmVertical, record_.vertical));
  if (const char* border = NameOf(kBorderNames, record_.border)) note(model_->SetCurrentOption(kWmBorder, border));
  note(model_->SetCurrentOption(kWmRepeatOnWholePage, record_.repeatOnWholePage ? "On" : "Off"));
  return any;
}

}  // namespace Qvpf
