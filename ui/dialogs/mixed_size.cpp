/*
 * Drives the dialog for printing two paper sizes in one job: it records in the settings whether
 * the dialog is open and turns the current settings into texts and preview pictures. The data
 * manager is the shared state, and the controls read their feature values from it again at a
 * refresh. Both kinds of picture lookup pack several settings into number codes first. The layered
 * preview works in two steps: ReadState makes the codes at a refresh, and StateImages turns the
 * stored codes into image entries when the layers are built.
 */
#include "ui/dialogs/mixed_size.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_items.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/controls/tray_texts.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/data/data_mgr.h"
#include "ui/dialogs/mix_size_tables.h"
#include "ui/dialogs/tab_dialog_classes.h"

namespace Qvpf {

namespace {

constexpr const char* kOpenState = "IsOpenMixSizeDialog";
constexpr const char* kSmallMacro = "@CM_PaperSize_Small";
constexpr const char* kBigMacro = "@CM_PaperSize_Big";
// Without RDW_UPDATENOW the drawing waits for the next paint message, so several refreshes in a
// row can end in one repaint. RDW_ERASE has an effect only together with RDW_INVALIDATE.
constexpr UINT kMixRedrawFlags = RDW_FRAME | RDW_ERASE | RDW_INTERNALPAINT | RDW_INVALIDATE;
// The paper code the page-description preview draws an unlisted size as: A4.
constexpr int kUnlistedPaperCode = 9;

// A missing manager or failed read gives an empty string. The value a test names therefore decides
// what an unreadable setting means: == "False" treats it as on, == "True" as off.
std::string ReadValue(IDataMgr_UI* dataMgr, const char* feature) {
  std::string value;
  if (!dataMgr || dataMgr->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

// Keeps a failed read apart from a value that is empty, which ReadValue cannot do.
bool ReadsValue(IDataMgr_UI* dataMgr, const char* feature, std::string& value) {
  return dataMgr && dataMgr->GetValue(feature, value) == S_OK;
}

}  // namespace

bool IsPaperSizeInMacro(IDataMgr_UI* dataMgr, const char* macro) {
  std::string paper;
  std::vector<std::string> options;
  if (!ReadsValue(dataMgr, "PaperSize", paper) || dataMgr->EvaluateMacro(macro, "PaperSize", options) != S_OK)
    return false;
  return std::find(options.begin(), options.end(), paper) != options.end();
}

// ---- the dialog

LRESULT CDlgMixedSizeSettings::OnInitDialog(CMsgInfo* message) {
  if (dataMgr_) dataMgr_->ChangeOption(kOpenState, "True", dataMgr_->GetCstHandler(), window_);
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgMixedSizeSettings::OnOK(CMsgInfo*) {
  // A failed validation leaves the dialog open, so the open state must stay "True" on this path.
  if (!Validate()) return 0;
  if (dataMgr_) dataMgr_->SetValue(kOpenState, "False");
  EndDialog(window_, IDOK);
  return 0;
}

LRESULT CDlgMixedSizeSettings::OnCancel(CMsgInfo* message) {
  if (dataMgr_) dataMgr_->SetValue(kOpenState, "False");
  return CDspDlg::OnCancel(message);
}

// ---- the texts

std::u16string CStaticText_MixPageSize::PartnerText() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::string partner;
  std::u16string name;
  if (!GetMixedSizePartnerPaper(ReadValue(dataMgr, "PaperSize"), partner) ||
      !dataMgr->GetOptionDisplayName("PaperSize", partner, name))
    name.clear();
  return name;
}

LRESULT CStaticText_MixPageSize::UpdateFromDspInfo(CMsgInfo*) {
  GetStateFlags();
  if (HWND item = GetTextWindow()) SetWindowTextW(item, PartnerText().c_str());
  ShowByCurrentState();
  return 1;
}

bool CStaticText_MixPageInfo::IsSmallSize() { return IsPaperSizeInMacro(GetDataMgr(), kSmallMacro); }

bool CStaticText_MixPageInfo::IsBigSize() { return IsPaperSizeInMacro(GetDataMgr(), kBigMacro); }

bool CStaticText_MixPageInfo::IsOrientationValue(const char* feature, const char* value) {
  return ReadValue(GetDataMgr(), feature) == value;
}

void CStaticText_MixPageInfo::ShowText(const std::u16string& text) {
  if (HWND item = GetTextWindow()) SetWindowTextW(item, text.c_str());
}

// Only one of the two mismatches counts as turning. For a small size, a portrait page with
// landscape mixed pages gives B with rotation "Off" and A with "Portrait"; a landscape page with
// portrait mixed pages is not turning and gives A and B the other way round.
std::u16string CStaticText_MixPageInfo::SizeRuleText(const std::u16string& a, const std::u16string& b,
                                                     const char* turned, const char* kept) {
  // A page of `kept` orientation whose mixed pages are `turned`.
  const bool turning = IsOrientationValue("Orientation", kept) && IsOrientationValue("MixPageOrientation", turned);
  const bool rotating = IsOrientationValue("ImageRotation", "Portrait") || IsOrientationValue("ImageRotation", "Landscape");
  if (rotating) return turning ? a : b;
  return turning ? b : a;
}

std::u16string CStaticText_MixPageInfo::SmallSizeText(const std::u16string& a, const std::u16string& b) {
  return SizeRuleText(a, b, "Landscape", "Portrait");
}

std::u16string CStaticText_MixPageInfo::BigSizeText(const std::u16string& a, const std::u16string& b) {
  return SizeRuleText(a, b, "Portrait", "Landscape");
}

// The tests run from the most general to the most special, and the first match decides. A display
// name that cannot be read leaves its text empty rather than falling back to the other one.
std::u16string CStaticText_MixPageInfo::InfoText() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return {};
  std::u16string a, b;
  if (!dataMgr->GetFeatureDisplayName("MixSizeInfo_A", a)) a.clear();
  if (!dataMgr->GetFeatureDisplayName("MixSizeInfo_B", b)) b.clear();
  if (ReadValue(dataMgr, "EnableMixSizePrint") == "False") return a;
  if (ReadValue(dataMgr, "pfsst_MixSizeSettingPattern") == "Second" && ReadValue(dataMgr, "FitToOrientation") == "On")
    return ReadValue(dataMgr, "ImageRotation") == "Off" ? a : b;
  if (IsSmallSize()) return SmallSizeText(a, b);
  if (IsBigSize()) return BigSizeText(a, b);
  return a;
}

LRESULT CStaticText_MixPageInfo::UpdateFromDspInfo(CMsgInfo*) {
  GetStateFlags();
  ShowText(InfoText());
  ShowByCurrentState();
  return 1;
}

// ---- the main and second-sheet previews

CBitmapCtrl_MixBitmap::CBitmapCtrl_MixBitmap(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                             std::string layoutName)
    : CBitmapCtrl(context, dataMgr, parent, std::move(layoutName)) {
  for (const auto& [code, id] : MixBitmapCodeTable()) codeMap_.emplace(code, id);
}

// GDI cannot delete a bitmap that is still selected into a device context, so the object it
// replaced is kept until here.
CBitmapCtrl_MixBitmap::~CBitmapCtrl_MixBitmap() { FreeMemoryBitmap(backgroundDc_, background_, backgroundOld_); }

int CBitmapCtrl_MixBitmap::CopyBackground(HDC memory, int cx, int cy) {
  // The device context doubles as the mark that a capture exists, so a failed attempt must not
  // leave it set.
  if (!backgroundDc_) {
    HWND window = GetCtrlWindow();
    HDC screen = GetDC(window);
    if (!screen) return 0;
    RECT client{};
    GetClientRect(window, &client);
    backgroundDc_ = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen: a new memory context holds a monochrome
    // bitmap, and one compatible with that would lose the colours. An empty client area gives no
    // bitmap.
    background_ = backgroundDc_ && client.right > 0 && client.bottom > 0
                      ? CreateCompatibleBitmap(screen, client.right, client.bottom)
                      : nullptr;
    if (background_) {
      backgroundOld_ = SelectObject(backgroundDc_, background_);
      // This copies what the window shows at this moment, so it has to happen before the control's
      // own picture reaches the screen.
      BitBlt(backgroundDc_, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
      captured_ = SIZE{client.right, client.bottom};
    } else {
      // Nothing kept, so that the next paint tries again.
      FreeMemoryBitmap(backgroundDc_, background_, backgroundOld_);
    }
    ReleaseDC(window, screen);
  }
  if (background_ && cx > 0 && cy > 0)
    StretchBlt(memory, 0, 0, cx, cy, backgroundDc_, 0, 0, captured_.cx, captured_.cy, SRCCOPY);
  return 1;
}

std::string CBitmapCtrl_MixBitmap::Value(const char* feature) { return ReadValue(GetDataMgr(), feature); }

int CBitmapCtrl_MixBitmap::OrientationDefault(int portrait, int landscape) {
  std::string orientation;
  if (!ReadsValue(GetDataMgr(), "Orientation", orientation) || orientation == "Portrait") return portrait;
  return landscape;
}

// Asks the check box on screen, not the stored setting. A layout without the box counts as
// unchecked.
bool CBitmapCtrl_MixBitmap::IsEnableBoxChecked() {
  const UINT id = LayoutResourceID(GetDataMgr(), "CHK_D010_EnableMixSizePrint", "Resource");
  return id != 0 && IsDlgButtonChecked(GetDlgWindow(), static_cast<int>(id)) == BST_CHECKED;
}

int CBitmapCtrl_MixBitmap::GetMixBitmapId() {
  int code = 0;
  for (const std::string& feature : MixSettingFeatures()) {
    int digit = 0, shift = 0;
    if (!FindMixSettingDigit(feature, Value(feature.c_str()), digit, shift)) return kMixPortraitBitmap;
    // Each setting has its own bit position: a digit 2 with shift 4 adds 32. Adding equals
    // combining bits as long as the table's digits do not overlap.
    code += digit << shift;
  }
  const auto it = codeMap_.find(code);
  return it != codeMap_.end() ? it->second : OrientationDefault(kMixPortraitBitmap, kMixLandscapeBitmap);
}

int CBitmapCtrl_MixBitmap::GetBitmapId() {
  return IsEnableBoxChecked() ? GetMixBitmapId() : OrientationDefault(kMixPortraitBitmap, kMixLandscapeBitmap);
}

LRESULT CBitmapCtrl_MixBitmap::UpdateFromDspInfo(CMsgInfo* message) {
  const LRESULT result = CBitmapCtrl::UpdateFromDspInfo(message);
  ShowByCurrentState();
  if (HWND window = GetCtrlWindow()) RedrawWindow(window, nullptr, nullptr, kMixRedrawFlags);
  return result;
}

CBitmapCtrl_MixBitmap_Second::CBitmapCtrl_MixBitmap_Second(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                           std::string layoutName)
    : CBitmapCtrl_MixBitmap(context, dataMgr, parent, std::move(layoutName)) {
  for (const auto& [code, id] : MixSecondSheetTable()) secondMap_.emplace(code, id);
}

// Builds one hexadecimal digit per setting, from the size upwards. A small size, portrait page,
// landscape mixed pages, rotation "Off" and fit "Off" give 0x1 + 0x10 + 0x200 + 0x1000 + 0x20000 =
// 0x21211. On false, code may already hold the size digit and must not be used.
bool CBitmapCtrl_MixBitmap_Second::SecondSheetCode(int& code) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (ReadValue(dataMgr, "EnableMixSizePrint") == "False") return false;
  if (IsPaperSizeInMacro(dataMgr, kSmallMacro))
    code = 1;
  else if (IsPaperSizeInMacro(dataMgr, kBigMacro))
    code = 2;
  else
    return false;
  std::string orientation, mix, rotation, fit, bind;
  // BindPosition must be readable even when the fit is "Off", although its value then plays no
  // part in the code.
  if (!ReadsValue(dataMgr, "Orientation", orientation) || !ReadsValue(dataMgr, "MixPageOrientation", mix) ||
      !ReadsValue(dataMgr, "ImageRotation", rotation) || !ReadsValue(dataMgr, "FitToOrientation", fit) ||
      !ReadsValue(dataMgr, "BindPosition", bind))
    return false;
  code += orientation == "Portrait" ? 0x10 : 0x20;
  code += mix == "Portrait" ? 0x100 : 0x200;
  code += rotation == "Off" ? 0x1000 : rotation == "Portrait" ? 0x2000 : rotation == "Landscape" ? 0x4000 : 0x8000;
  code += fit == "Off" ? 0x20000 : bind == "Pattern1" ? 0x110000 : 0x210000;
  return true;
}

int CBitmapCtrl_MixBitmap_Second::GetBitmapId() {
  int code = 0;
  // A failed code and a code missing from the map both fall through to the plain page.
  if (SecondSheetCode(code))
    if (const auto it = secondMap_.find(code); it != secondMap_.end()) return it->second;
  return OrientationDefault(kSecondSheetPortraitBitmap, kSecondSheetLandscapeBitmap);
}

// ---- the page-description preview

std::string CBitmapCtrl_MixBitmap_QNT::Value(const char* feature) { return ReadValue(GetDataMgr(), feature); }

MixPreviewState CBitmapCtrl_MixBitmap_QNT::ReadState() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  const int orientation = MixNameCode(Value("Orientation"), 1);
  const int mixOrientation = MixNameCode(Value("MixPageOrientation"), 1);
  const int paper = MixNameCode(Value("PaperSize"), kUnlistedPaperCode);
  const std::string stapleName = Value("StapleInMenu");
  const int staple = stapleName == "Staple1" ? 1 : (stapleName == "Staple2" || stapleName == "Staple4") ? 2 : 0;
  // A negative rotation code is raised to 0, since it would otherwise borrow from the higher
  // digits of c1.
  const int rotation = std::max(0, MixRotationCode(Value("ImageRotation")));
  const int zfold = Value("ZFoldHalfSheet") == "On" ? 1 : 0;
  const std::string punchName = Value("PunchHoleInMenu");
  const int punch = punchName == "2Hole" ? 1 : punchName == "3Hole" ? 2 : punchName == "4Hole" ? 3 : 0;
  const int family = MixPaperFamily(paper);
  const int big = IsMixBigPaper(paper) ? 1 : 0;
  // In c1, second describes the smaller sheet and turn the larger one, whichever is current. With
  // a big current paper its own orientation therefore goes into turn; with a small one it goes
  // into second. Note that side is 1 for orientation 1 on big paper, but 0 on small.
  int side = 0, turn = 0, second = 0;
  if (big) {
    side = orientation == 1 ? 1 : 0;
    turn = orientation != 1 ? 1 : 0;
    second = mixOrientation != 1 ? 1 : 0;
  } else {
    side = second = orientation != 1 ? 1 : 0;
    turn = mixOrientation != 1 ? 1 : 0;
  }
  MixPreviewState state;
  // Bit 2 is the Z-fold, bit 1 the big paper and bit 0 the side; StateImages reads the big bit
  // back with & 2.
  state.c0 = static_cast<std::uint16_t>((zfold * 2 + big) * 2 + side);
  // A mixed-base number with four places each for family and rotation. Z-fold 1, family 2, big 1,
  // second 0, turn 1 and rotation 3 run through 6, 13, 26 and 53 to 215.
  state.c1 = family < 0 ? kMixNoImage
                        : static_cast<std::uint16_t>(((((zfold * 4 + family) * 2 + big) * 2 + second) * 2 + turn) * 4 +
                                                     rotation);
  state.c2 = zfold && big && turn ? 0 : kMixNoImage;
  // Three staple values per side and two sides per size: big 1, side 0, staple 2 gives 8. In c4
  // the punch has four values, so big 1, side 1, punch 2 gives 14.
  state.c3 = static_cast<std::uint16_t>(big * 6 + side * 3 + staple);
  state.c4 = static_cast<std::uint16_t>((big * 2 + side) * 4 + punch);
  state.shown = Value("EnableMixSizePrint") == "True" &&
                (IsPaperSizeInMacro(dataMgr, kSmallMacro) || IsPaperSizeInMacro(dataMgr, kBigMacro));
  state.zfoldSide = zfold ? (Value("ZFoldHalfSheetOrientation") == "LeftBind" ? 1 : 2) : 0;
  return state;
}

BitmapImageEntry CBitmapCtrl_MixBitmap_QNT::NamedOr(const std::string& name, const BitmapImageEntry& entry) {
  BitmapImageEntry named;
  return FindMixNamedImage(name, named) ? named : entry;
}

// The codes choose the table entries, while the composed names are built from settings read again
// here. A name that is not found falls back to the table entry.
std::vector<BitmapImageEntry> CBitmapCtrl_MixBitmap_QNT::StateImages(const MixPreviewState& state) {
  std::vector<BitmapImageEntry> images;
  if (!state.shown) {
    images.push_back({Value("Orientation") == "Portrait" ? kMixPortraitBitmap : kMixLandscapeBitmap, 0, 0,
                      kMixImageFlags});
    return images;
  }
  const bool zfold = state.zfoldSide != 0;
  const bool plainZFold = zfold && Value("StapleInMenu") == "Off" && Value("PunchHoleInMenu") == "None";
  const bool big = (state.c0 & 2) != 0;
  // A state without a Z-fold also gets "r", but no name is looked up then.
  const std::string bind = state.zfoldSide == 1 ? "l" : "r";
  const auto letter = [&](const char* feature) { return Value(feature) == "Portrait" ? std::string("p") : "l"; };
  const std::string rotation = Value("ImageRotation");
  const std::string turned = rotation == Value("MixPageOrientation") || rotation == "All" ? "r" : "";
  std::string partner;
  GetMixedSizePartnerPaper(Value("PaperSize"), partner);
  const std::string currentShort = MixShortSizeName(MixNameCode(Value("PaperSize"), kUnlistedPaperCode));
  const std::string partnerShort = MixShortSizeName(MixNameCode(partner, kUnlistedPaperCode));
  // Example: zfoldSide 2, size A3, portrait page, landscape mixed pages and rotation "Off" give
  // "rA3pl". The first letter is the binding, so "l" there means left and not landscape.
  const auto sheetName = [&](const std::string& size) {
    return bind + size + letter("Orientation") + letter("MixPageOrientation") + turned;
  };
  // The first fold takes the current size and page orientation, the second the other size and the
  // mixed orientation. A big portrait page bound left with landscape mixed pages gives "lbp" and
  // "lsl".
  const std::string firstFold = bind + (big ? "b" : "s") + letter("Orientation");
  const std::string secondFold = bind + (big ? "s" : "b") + letter("MixPageOrientation");

  // Layers without a picture are left out, so the list can hold fewer than eight entries and a
  // position does not identify a layer.
  const auto add = [&](const BitmapImageEntry& entry) {
    if (entry.bitmapId != 0) images.push_back(entry);
  };
  const auto sheet = [&](MixSheetLayer layer) {
    return state.c1 == kMixNoImage ? BitmapImageEntry{} : MixSheetEntry(layer, state.c1);
  };
  // The order of these calls is the order in which BuildLayers appends the images.
  add(plainZFold ? NamedOr(firstFold, MixFoldEntry(state.c0)) : MixFoldEntry(state.c0));
  add(plainZFold && !partnerShort.empty() ? NamedOr(sheetName(partnerShort), sheet(MixSheetLayer::kPartner))
                                          : sheet(MixSheetLayer::kPartner));
  add(plainZFold ? NamedOr(secondFold, MixFoldEntry(state.c0)) : MixFoldEntry(state.c0));
  add(sheet(MixSheetLayer::kExtra));
  add(plainZFold && !currentShort.empty() ? NamedOr(sheetName(currentShort), sheet(MixSheetLayer::kCurrent))
                                          : sheet(MixSheetLayer::kCurrent));
  // Unlike the other names, this one is also tried when staples or punch holes are set.
  add(zfold && big ? NamedOr(bind + letter("Orientation"), MixBigZFoldEntry(state.c2)) : MixBigZFoldEntry(state.c2));
  add(MixStapleEntry(state.c3));
  add(MixPunchEntry(state.c4));
  return images;
}

bool CBitmapCtrl_MixBitmap_QNT::BuildLayers() {
  // Draws from the stored state, so a refresh must have stored it first. Until then the default
  // state has shown at 0 and yields the plain page.
  for (const BitmapImageEntry& image : StateImages(state_)) AppendImage(image);
  return true;
}

LRESULT CBitmapCtrl_MixBitmap_QNT::UpdateFromDspInfo(CMsgInfo*) {
  SubclassWindow();
  ShowByCurrentState();
  const MixPreviewState fresh = ReadState();
  if (!stored_) {
    state_ = fresh;
    stored_ = true;
    return 1;
  }
  if (fresh == state_) return 1;
  // The new state is stored before the repaint is requested, because the drawing reads state_.
  state_ = fresh;
  if (HWND window = GetCtrlWindow()) RedrawWindow(window, nullptr, nullptr, kMixRedrawFlags);
  return 1;
}

// The names are the keys by which a layout asks for a control, so they must match its text
// exactly.
void RegisterMixedSizeClasses() {
  const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CStaticText_MixPageSize", &MakeWithPageLayout<CStaticText_MixPageSize, 3>},
      {"CStaticText_MixPageInfo", &MakeWithPageLayout<CStaticText_MixPageInfo, 0>},
      {"CBitmapCtrl_MixBitmap", &MakePlain<CBitmapCtrl_MixBitmap>},
      {"CBitmapCtrl_MixBitmap_Second", &MakePlain<CBitmapCtrl_MixBitmap_Second>},
      {"CBitmapCtrl_MixBitmap_QNT", &MakePlain<CBitmapCtrl_MixBitmap_QNT>},
  };
  for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
}

}  // namespace Qvpf
