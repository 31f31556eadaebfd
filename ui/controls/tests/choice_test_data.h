// What the tests of the choice controls (check boxes, list boxes, list views, trees, edit combo
// boxes) share: a data manager whose rule road takes every change and records it, and a display
// info over entries the test sets.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/shapes.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf::test {

class CChoiceData : public CControlData {
 public:
  std::vector<std::string> changes;  // "FEATURE=OPTION" through the rules

  using CControlData::ChangeOption;
  bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler*,
                    CCstMessageCreator*) override {
    changes.push_back(feature + "=" + option);
    values[feature] = option;
    return true;
  }
};

// Entries (option name, display name, state) and a text that the test sets; the model behind them
// never rebinds or restates them.
class CFixedChoiceInfo : public CDspInfo_Select {
 public:
  CFixedChoiceInfo(IDataMgr_UI* data, std::vector<DspOptionEntry> entries, unsigned current)
      : CDspInfo_Select(data, nullptr) {
    feature_ = "F";
    displayName_ = u"&Feature";
    options_ = std::move(entries);
    current_ = current;
  }
  bool BindFeature(const std::string&) override { return false; }
  bool UpdateFeatureState() override { return false; }
  bool UpdateOptionStates() override { return false; }
  bool LoadValue() override { return false; }
  unsigned GetMaxLength() const override { return maxLength; }
  unsigned GetMinLength() const override { return minLength; }
  const std::u16string& GetText() const override { return text; }

  std::u16string text;
  unsigned maxLength = 0;
  unsigned minLength = 0;
};

// A white memory surface to draw items on.
class CSurface {
 public:
  CSurface(int width, int height) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, width, height};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc_, &all, white);
    DeleteObject(white);
  }
  CSurface(const CSurface&) = delete;
  CSurface& operator=(const CSurface&) = delete;
  ~CSurface() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// The dialog font at a pixel height, selected into a surface while it lives.
class CSelectedFont {
 public:
  CSelectedFont(HDC dc, int height) : dc_(dc) {
    LOGFONTW logFont{};
    logFont.lfHeight = height;
    std::char_traits<char16_t>::copy(logFont.lfFaceName, u"MS Shell Dlg", 12);
    font_ = CreateFontIndirectW(&logFont);
    old_ = SelectObject(dc_, font_);
  }
  CSelectedFont(const CSelectedFont&) = delete;
  CSelectedFont& operator=(const CSelectedFont&) = delete;
  ~CSelectedFont() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

}  // namespace Qvpf::test
