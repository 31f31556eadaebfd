/*
 * Runs the two tree tabs of the property sheet, from building their items to handling the common
 * sheet's callbacks. Loading the captions prepares what the items borrow, such as unit texts and
 * font lists, and then lets the base build the tree. Selection, push, focus and apply callbacks
 * find the item and its record, act on the data manager and mostly finish in the base. Page
 * subclasses add what the common sheet does not offer: a context menu and, on the Advanced page,
 * three extra buttons. The option items hold raw pointers into members, so those members must
 * outlive them unchanged.
 */
#include "ui/dialogs/dsp_advanced.h"

#include <algorithm>
#include <array>
#include <list>
#include <stdexcept>
#include <string_view>

#include "framework/description/support/printer_identity.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/devmode/dme_table.h"
#include "platform/base/utf.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_model.h"
#include "platform/user/dialog_items.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/property_sheet.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/menu_creator.h"
#include "ui/core/ctrlbase/menu_entry.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/font_substitute.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/docevents/jobdata/dorrik_loader.h"

namespace Qvpf {

namespace {

constexpr const char* kDocumentOptionNode = "ND_T007_DocumentOption";
constexpr const char* kDetailNode = "ND_T007_Detail";
constexpr const char* kFontTableNode = "ND_T008_TrueTypeFontTable";
constexpr const char* kAdvancedContextMenu = "MN_AdvancedContextMenu";
constexpr const char* kVersionsButton = "BTN_T007_Versions";
constexpr const char* kDefaultsButton = "BTN_T007_Defaults";
constexpr const char* kHelpButton = "BTN_T007_Help";
constexpr std::size_t kMaxCaptionChars = 255;
// What the common sheet shows for an item without OPTTYPE.
constexpr BYTE kNoOptType = 11;
// The store kind of a sheet an application opened.
constexpr int kApplicationDocument = 3;

// The Advanced tree's push buttons that open a setup dialog: the focused button reads "Setup...".
constexpr std::array<const char*, 7> kSetupItems = {"OpenMargins",        "OpenMarginShift",  "OpenSigmarkSettings",
                                                    "OpenTabStockSetup",  "OpenTabStockSetupMargin",
                                                    "OpenSpecifyFont",    "OpenOutputOption"};

// Starts from an empty string and ignores the call's result, so callers compare the text alone and
// need no error path of their own.
std::string ValueOf(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::string value;
  dataMgr->GetValue(feature, value);
  return value;
}

std::u16string DisplayName(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::u16string name;
  dataMgr->GetFeatureDisplayName(feature, name);
  return StripAccelerator(name);
}

// The context menu of the advanced pages where WM_CONTEXTMENU asks for it, with the tab's help topic.
void ShowContextMenu(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND page, const std::string& tabLayout,
                     LPARAM point) {
  try {
    const std::string topic = dataMgr->GetLayoutAttrID("*HelpTopic:", tabLayout);
    std::unique_ptr<CMenu> menu = CMenuCreator(context, dataMgr).CreateContextMenu(page, kAdvancedContextMenu, topic);
    // The creator may hand back no menu, in which case nothing is shown.
    if (menu) menu->TrackPopup(ContextMenuPoint(page, point));
  } catch (const std::invalid_argument&) {
    // A description without the menu's layout offers none.
  }
}

// The largest control id among the page's children. Static texts without an id (-1) do not count:
// read as unsigned they would make the buttons' ids wrap to 0.
UINT LargestChildId(HWND page) {
  int largest = 0;
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    // 0xFFFF is left out because it is -1 cut to 16 bits, another form of the id of a static text.
    if (id > 0 && id < 0xFFFF) largest = std::max(largest, id);
  }
  return static_cast<UINT>(largest);
}

bool IsButtonWindow(HWND window) {
  // Sixteen characters are enough to tell "Button" apart: a longer class name arrives cut to
  // fifteen and still compares unequal.
  char16_t name[16] = {};
  return GetClassNameW(window, name, 16) > 0 && std::u16string(name) == u"Button";
}

}  // namespace

// ---- the hook

int CCstHandler_Navoline::GetFeatureState(const std::string& feature) {
  // These answers come before the inner handler is asked, so no constraint there can bring the
  // features back into view.
  if (feature == "RESDLL" || feature == "PageRegion") return kCstLevelHide;
  if (feature == "UseTallyglass" && !monitorAvailable_) return kCstLevelHide;
  return CCstHandler_Override::GetFeatureState(feature);
}

// ---- the run-time buttons

int CButton_Advanced::ResetToDefault() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  // Without a data manager the kind is empty, which matches neither language and leads to the
  // plain reset.
  const std::string pdl = dataMgr ? ValueOf(dataMgr, "PDLKind") : std::string();
  if (pdl == "PS" || pdl == "PCL") return ResetFuncToDefault();
  return CButton::ResetToDefault();
}

CAdvancedTabSubClass::~CAdvancedTabSubClass() {
  // The window first: while it goes, its procedure still reaches the live button.
  for (auto& [id, button] : buttons_) {
    // The IsWindow test matters because the page may already have gone and taken its child windows
    // with it.
    HWND window = button->GetCtrlWindow();
    if (window && IsWindow(window)) DestroyWindow(window);
    button.reset();
  }
}

bool CAdvancedTabSubClass::Install(HWND page) {
  // Attaching comes first, so the page's messages already pass through WindowProc while the
  // buttons are made. The result tells of the attachment alone: it is true even if MakeButtons
  // could not measure the page and made none.
  if (!page || !Attach(page)) return false;
  MakeButtons(page);
  return true;
}

CButton_Advanced* CAdvancedTabSubClass::ButtonOf(const std::string& layoutName) const {
  for (const auto& [id, button] : buttons_)
    if (button->GetLayoutName() == layoutName) return button.get();
  return nullptr;
}

void CAdvancedTabSubClass::MakeButtons(HWND page) {
  // The page's size in dialog units, from how 1000 of them map on it.
  RECT thousand{0, 0, 1000, 1000};
  RECT client{};
  if (!MapDialogRect(page, &thousand) || thousand.right <= 0 || thousand.bottom <= 0 || !GetClientRect(page, &client))
    return;
  // Inverts the dialog mapping. If 1000 units map to 1500 pixels and the page is 450 pixels wide,
  // the width is 450 * 1000 / 1500 = 300 units.
  const LONG width = client.right * 1000 / thousand.right;
  const LONG height = client.bottom * 1000 / thousand.bottom;
  // The band is 21 units high and a button 14, which leaves 7 units free beneath the buttons.
  const LONG top = height - kButtonBandHeight;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(page, WM_GETFONT, 0, 0));

  // The Versions button is as wide as its text, and never narrower than the others.
  const std::u16string versions = DisplayName(dataMgr_, "OpenVersions");
  RECT measured{};
  // The text is measured in the page's own font, since a fresh device context would use another
  // one. Without a context the rectangle stays empty and the button keeps its standard width.
  if (HDC dc = GetDC(page)) {
    HGDIOBJ previous = SelectObject(dc, font);
    DrawTextW(dc, versions.c_str(), static_cast<int>(versions.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, previous);
    ReleaseDC(page, dc);
  }
  const struct {
    const char* layout;
    // Defaults and Help are placed from the right edge. On a page 300 units wide they start at 189
    // and 243; each is 50 wide, so there is a gap of 4 between them and a margin of 7 after Help.
    LONG x;
  } places[] = {{kVersionsButton, 7}, {kDefaultsButton, width - 111}, {kHelpButton, width - 57}};

  // New ids continue after the largest one in use, because WM_COMMAND identifies a button by id
  // alone. With 1087 as the largest, the three get 1088, 1089 and 1090.
  UINT id = LargestChildId(page);
  for (const auto& place : places) {
    RECT rect{place.x, top, place.x + kButtonWidth, top + kButtonHeight};
    MapDialogRect(page, &rect);
    // Widened after the mapping, because the measured text is in pixels and the rectangle is in
    // pixels only from here on.
    if (std::string_view(place.layout) == kVersionsButton) rect.right = std::max(rect.right, rect.left + (measured.right - measured.left));
    ++id;
    HWND window = CreateWindowExW(WS_EX_NOPARENTNOTIFY, u"Button", nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                  rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, page,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    if (!window) continue;
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    auto button = std::make_unique<CButton_Advanced>(context_, dataMgr_, page, place.layout, tabLayout_, window, id);
    // The button is filled from the model only if it initialized. It is stored below in either
    // case, so that the destructor finds its window and destroys it.
    if (button->Initialize(nullptr)) button->UpdateFromDspInfo(nullptr);
    if (place.layout == kDefaultsButton && !(context_ && context_->Permission())) EnableWindow(window, FALSE);
    buttons_[id] = std::move(button);
  }
}

LRESULT CAdvancedTabSubClass::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_CONTEXTMENU) {
      for (auto& [id, button] : buttons_) {
        // For WM_CONTEXTMENU, wParam is the window that was clicked, so a click on one of the
        // three buttons gets that button's own menu and any other click gets the page's.
        if (!button->IsCtrlWindow(reinterpret_cast<HWND>(wParam))) continue;
        CMsgInfo info(message, wParam, lParam, window);
        return button->OnContextMenu(&info);
      }
      ShowContextMenu(context_, dataMgr_, window, tabLayout_, lParam);
      return 1;
    }
    if (message == WM_COMMAND) {
      // The low word of wParam is the control id. An id that is not in the map belongs to the
      // sheet's own controls and falls through to the previous procedure.
      auto it = buttons_.find(LOWORD(wParam));
      if (it != buttons_.end()) {
        CMsgInfo info(message, wParam, lParam, window);
        const LRESULT result = it->second->OnCommand(&info);
        if (it->second->GetLayoutName() == kDefaultsButton) {
          // The common sheet rebuilds the tree as if the page were shown again.
          PSHNOTIFY notify{};
          notify.hdr.hwndFrom = window;
          notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
          notify.hdr.code = PSN_SETACTIVE;
          // Goes straight to the previous procedure, past this subclass, with the page as the
          // sender. It follows OnCommand so that the tree is rebuilt from values that are already
          // reset.
          CallPrevWndProc(window, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
        }
        return result;
      }
    }
  } catch (const std::exception&) {
    return 0;  // a layout the interpreter does not know: the message does nothing
  }
  return CallPrevWndProc(window, message, wParam, lParam);
}

LRESULT CAdvancedConfigurationTabSubClass::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_CONTEXTMENU) return CallPrevWndProc(window, message, wParam, lParam);
  ShowContextMenu(context_, dataMgr_, window, tabLayout_, lParam);
  return 1;
}

// ---- shared

std::u16string FormatCaptionWithPrinter(const std::u16string& format, const std::u16string& printerName) {
  std::u16string caption = format;
  // "%%" is a percent sign of its own: the "s" after it is text, not the place of the name.
  for (std::size_t at = 0; at + 1 < caption.size(); ++at) {
    if (caption[at] != u'%') continue;
    if (caption[at + 1] == u's') {
      caption.replace(at, 2, printerName);
      // Stops after the first place, so a "%s" inside the printer's name is not expanded in turn.
      break;
    }
    // Steps over the second percent sign: "%% %s" with the name "Lab" becomes "%% Lab", while
    // "%%s" stays as it is.
    if (caption[at + 1] == u'%') ++at;
  }
  // The caption buffer holds the characters and the terminator; a surrogate pair is never split.
  if (caption.size() > kMaxCaptionChars) {
    std::size_t keep = kMaxCaptionChars;
    // A high surrogate as the last kept character would lose its partner, so the cut moves one
    // back and 254 characters remain.
    if (caption[keep - 1] >= 0xD800 && caption[keep - 1] <= 0xDBFF) --keep;
    caption.resize(keep);
  }
  return caption;
}

POINT ContextMenuPoint(HWND window, LPARAM point) {
  const auto packed = static_cast<DWORD>(point);
  // The halves are read as signed, since a monitor to the left of or above the primary one has
  // negative coordinates: 0xFF38 means -200, not 65336.
  if (packed != 0xFFFFFFFFu) return POINT{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))};
  // From the keyboard (Shift+F10) the message names no point: the menu opens at the control that has
  // the focus, or at the page.
  HWND focus = GetFocus();
  // Focus in a window outside this page is ignored, so the menu does not open over some other part
  // of the sheet.
  HWND anchor = focus && (focus == window || IsChild(window, focus)) ? focus : window;
  RECT rect{};
  if (!GetWindowRect(anchor, &rect)) return POINT{0, 0};
  return POINT{rect.left, rect.top};
}

namespace {

// Gives the page's push buttons (not the Advanced page's own three) the tab's caption subclass.
void SubclassItemButtons(CDspTreeTab& tab, HWND page) {
  if (!page) return;
  CTreeTabSubClass* pageSubclass = tab.GetTabSubclass();
  // Null on the Advanced Configuration page, which has no run-time buttons; there the first push
  // button found is taken.
  auto* advanced = dynamic_cast<CAdvancedTabSubClass*>(pageSubclass);
  CButtonSubClass* subclass = tab.GetButtonSubclass();
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsButtonWindow(child)) continue;
    if (advanced && advanced->OwnsControlId(static_cast<UINT>(GetDlgCtrlID(child)))) continue;
    // The tab has one button subclass object, and a subclass follows one window: it goes to the
    // first such button, which on the common sheet's tree page is the only one (the item's).
    if (subclass->GetWindow() != child) {
      // The subclass has to let go of its former button first, because the object can follow a
      // single window. A window that no longer exists needs no detaching.
      if (subclass->GetWindow() && IsWindow(subclass->GetWindow())) subclass->Detach();
      subclass->Attach(child);
    }
    return;
  }
}

}  // namespace

// ---- the Advanced tab

CDspAdvanced::CDspAdvanced(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
    : CDspTreeTab(context, dataMgr, std::move(layoutName), mayModify) {
  // The override called here is this class's own, because during construction a virtual call does
  // not reach a further derived class.
  if (dataMgr_) LoadCaptions();
}

CDspAdvanced::~CDspAdvanced() = default;

void CDspAdvanced::LoadCaptions() {
  auto hook = std::make_unique<CCstHandler_Navoline>(dataMgr_->GetCstHandler(), dataMgr_, IsDorrikAvailable());
  // The base gets a plain pointer and navoline_ keeps the ownership, so the hook lives as long as
  // the tab holds it. It is in place before the base builds the items, so their states are already
  // asked through it.
  SetCstHandler(hook.get());
  navoline_ = std::move(hook);
  // The unit is read before the base builds the items that show it.
  spinUnit_.clear();
  dataMgr_->GetResourceString(kAdvancedSpinUnitId, spinUnit_);
  CDspTreeTab::LoadCaptions();
}

OPTTYPE* CDspAdvanced::MakeSpinType(const std::string& feature) {
  OPTTYPE* type = CDspTreeTab::MakeSpinType(feature);
  // The first parameter of a spin item carries its unit text. It points into spinUnit_, so
  // changing that string while items exist would leave them with a stale pointer.
  if (type && type->pOptParam && feature != "Copies") type->pOptParam[0].pData = spinUnit_.data();
  return type;
}

bool CDspAdvanced::BuildItem(const std::string& name, bool force) {
  if (name == kDocumentOptionNode) {
    // Layout levels start deeper than tree levels: 2 becomes 0, the top of the tree, and 1 becomes
    // -1 and is refused.
    const int level = dataMgr_->GetLayoutLevel(name) - 2;
    if (level < 0 || level > kMaxTreeLevel) return false;
    OPTITEM item = MakeNodeItem(name, level);
    item.Sel = kDocumentOptionSel;
    AddItem(item);
    std::list<std::string> children;
    dataMgr_->EnumLayout(name, children, true);
    // The header goes in before its children because the tree is a flat list in which level and
    // order express the nesting. A child that cannot be built does not make the header fail.
    for (const auto& child : children) BuildItem(child, false);
    return true;
  }
  const bool built = CDspTreeTab::BuildItem(name, force);
  if (built && name == kDetailNode) {
    std::vector<std::string> unplaced;
    // Runs after the base has built the node, so that the leftover features are listed right
    // behind it.
    CollectUnplacedFeatures(unplaced);
    AddDetailItems(unplaced);
  }
  return built;
}

std::string CDspAdvanced::OffsetDialog(const std::string& option) {
  if (option == "OffsetPerPage") return "DLG_D043_SpecifyPage";
  if (option == "OffsetPerCollate") return "DLG_D044_SpecifyCollate";
  return {};
}

LONG CDspAdvanced::OnExtPush(CPSUICBPARAM* param) {
  OPTITEM* item = ItemOf(param);
  TreeItemRecord* record = item ? RecordOf(*item) : nullptr;
  if (record && record->feature == "OffsetStacking") {
    const std::string dialog = OffsetDialog(ValueOf(dataMgr_, record->feature));
    if (!dialog.empty()) {
      // Only OK tells the sheet that the page has changed; after a cancel its state is left as it
      // was. The push is used up in both cases and does not reach the base.
      if (OpenDialog(dialog, param->hDlg) == IDOK)
        SendMessageW(GetParent(param->hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(param->hDlg), 0);
      return CPSUICB_ACTION_NONE;
    }
  }
  return CDspTreeTab::OnExtPush(param);
}

bool CDspAdvanced::ApplyTrayRule(CPSUICBPARAM* param) {
  // Applies to a sheet opened by an application, for a language other than PS, with the form as
  // the default source and the application choosing the tray. The input bin is then set to "Auto".
  // The result tells the caller whether the items need a refresh.
  if (ValueOf(dataMgr_, "PDLKind") == "PS" || !context_ ||
      context_->GetHostKind(param->hDlg, nullptr) != kApplicationDocument ||
      ValueOf(dataMgr_, "DefaultSource") != "FormSource" ||
      ValueOf(dataMgr_, "PaperTraySelectionMethod") != "Application")
    return false;
  dataMgr_->SetValue("InputBin", "Auto");
  return true;
}

void CDspAdvanced::AfterChange(const TreeItemRecord& record, const std::string& value, CPSUICBPARAM* param) {
  // Lets OnSelChanged see that the base got as far as the follow-up, so the tray rule is not
  // applied a second time.
  followUpDone_ = true;
  if (record.feature == "OffsetStacking") {
    // The dialog belongs to the option the user picked, and only once the model holds it.
    const std::string dialog = OffsetDialog(value);
    // The comparison guards against a model that refused or altered the choice, for which the
    // dialog would be out of place. Cancelling takes the choice back: if the user moved from index
    // 0 to 2, OldSel is 0 and options[0] is set again.
    if (!dialog.empty() && ValueOf(dataMgr_, record.feature) == value &&
        OpenDialog(dialog, param->hDlg) == IDCANCEL) {
      // The callback's old index names the option to put back; one outside the list names none.
      if (param->OldSel >= 0 && static_cast<std::size_t>(param->OldSel) < record.options.size())
        dataMgr_->SetValue(record.feature, record.options[static_cast<std::size_t>(param->OldSel)]);
    }
  } else if (record.feature == "PaperTraySelectionMethod") {
    ApplyTrayRule(param);
  }
}

LONG CDspAdvanced::OnSelChanged(CPSUICBPARAM* param) {
  OPTITEM* item = ItemOf(param);
  TreeItemRecord* record = item ? RecordOf(*item) : nullptr;
  // The follow-ups run inside the base's change (AfterChange), so that its one refresh shows them.
  followUpDone_ = false;
  CDspTreeTab::OnSelChanged(param);
  // A refused tray method still leaves the model's method in force: the rule holds for it too.
  if (record && !followUpDone_ && record->feature == "PaperTraySelectionMethod" && ApplyTrayRule(param))
    RefreshItems();
  // The base's own answer is dropped. One choice can change the state of other items, so the sheet
  // is told to reinitialize them all.
  return CPSUICB_ACTION_REINIT_ITEMS;
}

LONG CDspAdvanced::OnPageSetActive(CPSUICBPARAM* param) {
  HWND page = param->hDlg;
  if (!page) return CDspTreeTab::OnPageSetActive(param);
  // The page can become active many times, but the subclass, and with it the three buttons, is
  // made only the first time.
  if (!tabSubclass_) SetTabSubclass(CreateTabSubclass(page));
  FitTreeView(page, kButtonBandHeight);
  // Refreshes on each activation, since other tabs may have changed the model meanwhile; the sheet
  // is asked to redraw only if something differs.
  return RefreshItems() ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
}

LONG CDspAdvanced::OnItemSetFocus(CPSUICBPARAM* param) {
  OPTITEM* item = ItemOf(param);
  TreeItemRecord* record = item ? RecordOf(*item) : nullptr;
  const bool help = record && record->feature == "Help";
  const LONG result = help ? CPSUICB_ACTION_NONE : CDspTreeTab::OnItemSetFocus(param);
  // Cleared on every focus change, so that a button does not keep the caption of the item that had
  // the focus before.
  buttonSubclass_.SetCaption(u"");
  if (!record) return result;
  const BYTE type = item->pOptType ? item->pOptType->Type : kNoOptType;
  if (type == TVOT_PUSHBUTTON) {
    const bool setup = std::find(kSetupItems.begin(), kSetupItems.end(), record->feature) != kSetupItems.end();
    // The caption is set before the button is subclassed, so the text is ready when the subclass
    // takes the window over.
    buttonSubclass_.SetCaption(setup ? DisplayName(dataMgr_, "ActSetup") : record->displayName);
    SubclassItemButtons(*this, param->hDlg);
  }
  return result;
}

std::unique_ptr<CTreeTabSubClass> CDspAdvanced::CreateTabSubclass(HWND page) {
  auto subclass = std::make_unique<CAdvancedTabSubClass>(context_, dataMgr_, layoutName_);
  subclass->Install(page);
  return subclass;
}

// ---- the Advanced Configuration tab

CDspAdvancedConfiguration::CDspAdvancedConfiguration(CSystemUIInfo* context, IDataMgr_UI* dataMgr,
                                                     std::string layoutName, bool mayModify)
    : CDspTreeTab(context, dataMgr, std::move(layoutName), mayModify) {
  if (dataMgr_) LoadCaptions();
}

CDspAdvancedConfiguration::~CDspAdvancedConfiguration() = default;

void CDspAdvancedConfiguration::LoadCaptions() {
  // Without a UI context the printer handle comes from the data manager. If that is null too, no
  // file is looked up, the table stays empty and the switch below becomes "False".
  HANDLE printer = context_ ? context_->Printer() : dataMgr_->GetPrinterHandle();
  const std::u16string cfg = printer ? FindDriverFileByExtension(printer, u".cfg") : std::u16string();
  CDmeTable emulation;
  if (!cfg.empty()) emulation.Load(cfg, 1);
  dataMgr_->SetValue("DevmodeEmulationDisplaySwitch", emulation.HasSection() ? "True" : "False");

  // Units and font table are prepared before the base call below, because building the items reads
  // both through MakeSpinType and AddFontTableItems.
  units_.clear();
  const std::pair<const char*, UINT> unitIds[] = {{"UsedPSMemory", kMemoryUnitId},
                                                  {"JobTimeOut", kSecondsUnitId},
                                                  {"WaitTimeOut", kSecondsUnitId},
                                                  {"MinFontSizeAsOutline", kPointsUnitId},
                                                  {"MaxFontSizeAsBitmap", kPointsUnitId}};
  for (const auto& [feature, id] : unitIds) {
    std::u16string text;
    dataMgr_->GetResourceString(id, text);
    units_[feature] = std::move(text);
  }
  fonts_.reset(CreateFontSubstitute(dataMgr_, printer));
  if (fonts_) fonts_->Load();
  // The table object is new, so the lists taken from the former one must be read again at the next
  // request.
  fontListsLoaded_ = false;
  CDspTreeTab::LoadCaptions();
  // Comes after the base call because it uses the tab name the base has left as its format.
  tabName_ = FormatCaptionWithPrinter(tabName_, context_ ? context_->PrinterName() : std::u16string());
}

OPTTYPE* CDspAdvancedConfiguration::MakeSpinType(const std::string& feature) {
  OPTTYPE* type = CDspTreeTab::MakeSpinType(feature);
  auto unit = units_.find(feature);
  // Features without an entry in units_ keep what the base put there. The pointer leads into the
  // map's string, which stays put while other units are added.
  if (type && type->pOptParam && unit != units_.end()) type->pOptParam[0].pData = unit->second.data();
  return type;
}

bool CDspAdvancedConfiguration::BuildItem(const std::string& name, bool force) {
  const std::size_t at = items_.size();
  const bool built = CDspTreeTab::BuildItem(name, force);
  if (built && name == kFontTableNode && items_.size() > at) {
    // The size taken before the base call is the index of the node itself, so the flag lands on
    // the table's header and the long font list starts folded.
    items_[at].Flags |= OPTIF_COLLAPSE;
    AddFontTableItems();
  }
  return built;
}

void CDspAdvancedConfiguration::LoadFontLists() {
  if (fontListsLoaded_ || !fonts_) return;
  fontListsLoaded_ = true;
  trueTypeFonts_ = fonts_->TrueTypeFontList();
  std::list<std::u16string> choices;
  fonts_->GetDeviceFontChoices(choices);
  deviceFonts_.assign(choices.begin(), choices.end());
  fontParams_ = std::make_unique<OPTPARAM[]>(deviceFonts_.size());
  for (std::size_t i = 0; i < deviceFonts_.size(); ++i) {
    // Each parameter borrows its text from deviceFonts_, so that vector must not change while
    // combo items use the parameters.
    fontParams_[i].cbSize = OPTPARAM_TAG;
    fontParams_[i].pData = deviceFonts_[i].data();
  }
}

LONG CDspAdvancedConfiguration::SubstituteIndex(const std::u16string& trueTypeFont) {
  // Index 0 answers every case without a usable substitute: no table, an empty name, a failed
  // lookup or a device font that is not listed. With the list A, B, C and the substitute C the
  // result is 2.
  if (!fonts_ || trueTypeFont.empty()) return 0;
  std::u16string device;
  if (FAILED(fonts_->GetSubstitution(trueTypeFont, device))) return 0;
  auto it = std::find(deviceFonts_.begin(), deviceFonts_.end(), device);
  return it == deviceFonts_.end() ? 0 : static_cast<LONG>(it - deviceFonts_.begin());
}

OPTTYPE* CDspAdvancedConfiguration::MakeFontListType() {
  LoadFontLists();
  // Count is a 16-bit field, so 65536 fonts would be stored as 0. An empty list yields no type,
  // since a combo without choices has nothing to select.
  if (deviceFonts_.empty() || deviceFonts_.size() > 0xFFFF) return nullptr;
  auto type = std::make_unique<OPTTYPE>();
  type->cbSize = OPTTYPE_TAG;
  type->Type = TVOT_COMBOBOX;
  type->Count = static_cast<WORD>(deviceFonts_.size());
  // All the combos share one parameter array, while each has an OPTTYPE of its own. The types are
  // held by pointer, so growing fontTypes_ does not move those already handed out.
  type->pOptParam = fontParams_.get();
  fontTypes_.push_back(std::move(type));
  return fontTypes_.back().get();
}

void CDspAdvancedConfiguration::AddFontTableItems() {
  LoadFontLists();
  // Subtracting 1 where the document-option header subtracts 2 puts the fonts one level deeper:
  // layout level 3 gives tree level 2.
  const int level = dataMgr_->GetLayoutLevel(kFontTableNode) - 1;
  if (level < 0 || level > kMaxTreeLevel) return;
  for (const auto& font : trueTypeFonts_) {
    OPTTYPE* type = MakeFontListType();
    if (!type) return;
    OPTITEM item{};
    item.cbSize = OPTITEM_TAG;
    item.Level = static_cast<BYTE>(level);
    item.Flags = OPTIF_CALLBACK;
    item.UserItemID = kFontItemId;
    // The name is borrowed from trueTypeFonts_, not copied, so that list has to stay unchanged as
    // long as the items do. The same text later serves as the key when the table is written.
    item.pName = const_cast<LPWSTR>(font.c_str());
    item.pOptType = type;
    item.Sel = SubstituteIndex(font);
    AddItem(item);
  }
}

LONG CDspAdvancedConfiguration::OnSelChanged(CPSUICBPARAM* param) {
  OPTITEM* item = ItemOf(param);
  // A font choice lives in the item's Sel until OnApplyNow writes it to the table; the model knows
  // nothing of it.
  if (item && item->UserItemID == kFontItemId) return CPSUICB_ACTION_NONE;
  TreeItemRecord* record = item ? RecordOf(*item) : nullptr;
  // The number in the spin box is stored as decimal text before the base handles the change, so a
  // Sel of 2048 becomes "2048".
  if (record && record->feature == "UsedPSMemory") dataMgr_->SetValue(record->feature, std::to_string(item->Sel));
  return CDspTreeTab::OnSelChanged(param);
}

LONG CDspAdvancedConfiguration::OnApplyNow(CPSUICBPARAM* param) {
  // A sheet that may not change settings writes no table either.
  if (fonts_ && context_ && context_->Permission()) {
    for (const auto& item : items_) {
      // Only font rows the user has changed at least once are written, so untouched fonts keep
      // their table entries as they are.
      if (item.UserItemID != kFontItemId || !(item.Flags & OPTIF_CHANGEONCE) || !item.pName) continue;
      // Sel is used as an index into deviceFonts_, so a value outside the list is skipped.
      if (item.Sel < 0 || static_cast<std::size_t>(item.Sel) >= deviceFonts_.size()) continue;
      fonts_->SetSubstitution(item.pName, deviceFonts_[static_cast<std::size_t>(item.Sel)]);
    }
    fonts_->Save();
  }
  return CDspTreeTab::OnApplyNow(param);
}

bool CDspAdvancedConfiguration::ResetToDefaults() {
  if (fonts_) {
    // The table is loaded again after the reset, because SubstituteIndex below reads the
    // substitutions from it.
    fonts_->ResetDefaults();
    fonts_->Load();
  }
  for (auto& item : items_) {
    if (item.UserItemID != kFontItemId || !item.pName) continue;
    item.Sel = SubstituteIndex(item.pName);
    // The flag asks the sheet to redraw the row; without it the old choice could stay on screen
    // although Sel has changed.
    item.Flags |= OPTIF_CHANGED;
  }
  CDspTreeTab::ResetToDefaults();
  return true;
}

DWORD CDspAdvancedConfiguration::ReadOnlyFlags(const std::string& feature, int state, BYTE type) {
  // With a state below 6, a feature whose first data type keyword is "EXTERNAL" gets no read-only
  // flags. Higher states and other features are left to the base.
  if (state < 6) {
    std::vector<std::string> kind;
    if (dataMgr_->GetFeatureKeyword(feature, "*OEMDataType:", kind) == S_OK && !kind.empty() &&
        kind.front() == "EXTERNAL")
      return 0;
  }
  return CDspTreeTab::ReadOnlyFlags(feature, state, type);
}

LONG CDspAdvancedConfiguration::OnItemSetFocus(CPSUICBPARAM* param) {
  OPTITEM* item = ItemOf(param);
  TreeItemRecord* record = item ? RecordOf(*item) : nullptr;
  const LONG result = CDspTreeTab::OnItemSetFocus(param);
  buttonSubclass_.SetCaption(u"");
  if (!record) return result;
  const BYTE type = item->pOptType ? item->pOptType->Type : kNoOptType;
  if (type == TVOT_PUSHBUTTON) {
    // The custom paper size item is the one here that shows the setup caption; other push buttons
    // show their own names.
    buttonSubclass_.SetCaption(record->feature == "OpenCustomPaperSize" ? DisplayName(dataMgr_, "ActSetup")
                                                                        : record->displayName);
    SubclassItemButtons(*this, param->hDlg);
  }
  return result;
}

std::unique_ptr<CTreeTabSubClass> CDspAdvancedConfiguration::CreateTabSubclass(HWND page) {
  auto subclass = std::make_unique<CAdvancedConfigurationTabSubClass>(context_, dataMgr_, layoutName_);
  // Attaching is enough here, as this page has no buttons of its own to make.
  subclass->Attach(page);
  return subclass;
}

}  // namespace Qvpf
