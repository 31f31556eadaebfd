// The mixed-size dialog's texts and previews. Mixed-size printing puts pages of the two sizes of a
// pair (A3 and A4, B4 and B5, Tabloid and Letter, 8K and 16K of both kinds) into one job.
//
// - CStaticText_MixPageSize names the current size's partner (GetMixedSizePartnerPaper), empty when
//   the size has none.
// - CStaticText_MixPageInfo shows the display name of "MixSizeInfo_A" or "_B": how pages will be
//   turned (see InfoText).
// - Both bitmap controls reload their picture and repaint at every refresh; the background behind
//   them is captured once, at the first paint, and stretched to each paint's size.
// - CBitmapCtrl_MixBitmap: the picture of the settings code (mix_size_tables.h) while the dialog's
//   check box "CHK_D010_EnableMixSizePrint" is checked, else the plain page of the orientation.
// - CBitmapCtrl_MixBitmap_Second: the second sheet's picture of the sizes, orientations, rotation and
//   fit; the plain page (27264/27265) when mixed sizes are off or a setting has no picture.
// - CBitmapCtrl_MixBitmap_QNT: the two sheets with their folds, staples and punch holes as eight
//   layers over the finishing preview's drawing; it repaints only when its seven codes change.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/static_text.h"
#include "ui/dialogs/finishing_bitmap.h"

namespace Qvpf {

class IDataMgr_UI;

// Whether the current "PaperSize" is among the options `macro` ("@CM_PaperSize_Small" or
// "@CM_PaperSize_Big") gives for "PaperSize"; false when either cannot be read.
bool IsPaperSizeInMacro(IDataMgr_UI* dataMgr, const char* macro);

class CStaticText_MixPageSize : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // The display name of the partner of the current "PaperSize"; empty without one.
  std::u16string PartnerText();
};

class CStaticText_MixPageInfo : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;

  virtual bool IsSmallSize();
  virtual bool IsBigSize();
  virtual bool IsOrientationValue(const char* feature, const char* value);
  virtual void ShowText(const std::u16string& text);
  // Turned pages (a portrait page with landscape mixed pages) read B without rotation, A with it.
  virtual std::u16string SmallSizeText(const std::u16string& a, const std::u16string& b);
  // The same with portrait and landscape exchanged.
  virtual std::u16string BigSizeText(const std::u16string& a, const std::u16string& b);

  // A while mixed sizes are off; with the "Second" pattern fitted to the orientation, A without
  // rotation and B with it; else the small or big rule, A for a size in neither macro.
  std::u16string InfoText();

 private:
  std::u16string SizeRuleText(const std::u16string& a, const std::u16string& b, const char* turned,
                              const char* kept);
};

class CBitmapCtrl_MixBitmap : public CBitmapCtrl {
 public:
  // Fills the code map from its table.
  CBitmapCtrl_MixBitmap(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);
  // Frees the captured background.
  ~CBitmapCtrl_MixBitmap() override;

  // The image again, the display state, and a repaint of the whole control.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  int GetBitmapId() override;

  // The id of the settings code; 56568 at once for a setting without a digit, the orientation's
  // plain page for a code without a picture.
  virtual int GetMixBitmapId();
  // The first call captures the control's client area and keeps it, whatever sizes come later;
  // every call stretches it over `cx` x `cy` of `memory`. 0 only when the first capture finds no DC.
  int CopyBackground(HDC memory, int cx, int cy) override;

 protected:
  // 56568 for "Portrait" (or an unreadable orientation), else 56569.
  int OrientationDefault(int portrait, int landscape);
  bool IsEnableBoxChecked();
  std::string Value(const char* feature);

 private:
  std::map<int, int> codeMap_;
  HDC backgroundDc_ = nullptr;
  HBITMAP background_ = nullptr;
  HGDIOBJ backgroundOld_ = nullptr;
  SIZE captured_{};
};

class CBitmapCtrl_MixBitmap_Second : public CBitmapCtrl_MixBitmap {
 public:
  // Fills the second-sheet map from its table.
  CBitmapCtrl_MixBitmap_Second(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);

  int GetBitmapId() override;

  // The second-sheet code; false when mixed sizes are off, the size is in neither macro or one of
  // the five settings cannot be read.
  bool SecondSheetCode(int& code);

 private:
  std::map<int, int> secondMap_;
};

// The seven codes of the page-description preview, in the order they are compared.
struct MixPreviewState {
  std::uint16_t c0 = 0;
  std::uint16_t c1 = 0;
  std::uint16_t c2 = 0;
  std::uint16_t c3 = 0;
  std::uint16_t c4 = 0;
  std::uint16_t shown = 0;  // byte 10: mixed sizes on and the size in a pair's macro
  std::uint16_t zfoldSide = 0;
  bool operator==(const MixPreviewState& other) const = default;
};
static_assert(sizeof(MixPreviewState) == 14);

class CBitmapCtrl_MixBitmap_QNT : public CFinishingBitmap {
 public:
  using CFinishingBitmap::CFinishingBitmap;

  // The state; the control repainted only when it changed since the last refresh. The first
  // refresh only stores it: the paint that first shows the control draws it.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  bool BuildLayers() override;
  // The layers' places are those of a 154 x 143 preview; the paint stretches it onto the control.
  SIZE GetMixedCanvasSize(int, int) override { return SIZE{154, 143}; }

  MixPreviewState ReadState();
  // The image entries of the state: the plain page alone, or the eight layers (first fold, partner
  // sheet, second fold, extra big sheet, current sheet, big Z-folded sheet, staples, punch holes).
  // A Z-fold without staple or punch draws the named pictures where the name map has them: sheets
  // as bind letter + short size + orientation letters + "r" when the rotation turns the mixed
  // pages ("lA3lpr"), folds as bind letter + "b"/"s" + orientation letter ("lsp"), the big
  // Z-folded sheet as bind letter + orientation letter ("rl").
  std::vector<BitmapImageEntry> StateImages(const MixPreviewState& state);
  const MixPreviewState& State() const { return state_; }

 private:
  std::string Value(const char* feature);
  // The Z-fold picture of a composed name when the layer takes it, else `entry`.
  BitmapImageEntry NamedOr(const std::string& name, const BitmapImageEntry& entry);

  MixPreviewState state_;
  bool stored_ = false;
};

// Fills the control maker table with the texts and previews. Called by RegisterDialogClasses.
void RegisterMixedSizeClasses();

}  // namespace Qvpf
