// The combo boxes: what the list holds for the entry states, what a pick selects and runs, the
// dropped width and the tip by the two settings, the owner-drawn items with their state icons, the
// iconic box's geometry at two resolutions, and the bad inputs it must survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/support/os_helpers.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/proc_faults.h"
#include "platform/kernel/resources.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/message_box.h"
#include "platform/user/menu.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/control_classes.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/controls/tests/choice_test_data.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

// Drives the combo box controls against a real ComboBox window on a test page and checks what the
// window, the model and the drawn pixels show afterwards. A test describes entries as name and
// state; the fixture turns them into a fixed display info, hands that to the control and refreshes
// it, which fills the list. Picks, drops and draw requests are then passed straight to the
// control's handlers. The data manager records each option change, and posted refreshes are
// counted from the message queue. Window, settings and model are shared through the fixture, so a
// loop that needs a new window must drop the old one first.
constexpr UINT kBox = 1010;
constexpr UINT kCaption = 1011;
constexpr const char* kLayout = "CMB_T001_Test";

// The table data with a rule road that takes every change, and option pictures.
class CComboData : public test::CControlData {
 public:
  std::vector<std::string> changes;  // "FEATURE=OPTION" through the rules
  // Keyed by feature and option. The value is the keyword's value list, in the good case a library
  // name and a resource id as text. An absent key makes the lookup fail.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> icons;
  // Emptied by a test to make the lookup of the layout library fail.
  std::u16string layoutLibrary = u"qvres.dll";

  using CControlData::ChangeOption;
  // Stores the option as well as recording it, so later reads of the feature see the pick. It
  // accepts everything, so an empty record means that no change was asked for.
  bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler*,
                    CCstMessageCreator*) override {
    changes.push_back(feature + "=" + option);
    values[feature] = option;
    return true;
  }
  // Answers only the icon keyword from the table above. Every other keyword goes to the base
  // class, which lets a test still give an option an action. On failure the output list is left as
  // it was.
  HRESULT GetOptionKeyword(const std::string& feature, const std::string& option, const std::string& keyword,
                           std::vector<std::string>& out) override {
    if (keyword != "*Icon:") return CControlData::GetOptionKeyword(feature, option, keyword, out);
    auto it = icons.find({feature, option});
    if (it == icons.end()) return E_FAIL;
    out = it->second;
    return S_OK;
  }
  HRESULT GetResourceDllName(const std::u16string& kind, std::u16string& name) override {
    if (kind != u"Layout" || layoutLibrary.empty()) return E_FAIL;
    name = layoutLibrary;
    return S_OK;
  }
};

// Entries whose states the test sets; the model behind them never rebinds or restates them.
class CFixedInfo : public CDspInfo_Select {
 public:
  // Fills the model's fields directly instead of binding. The feature name must match the one the
  // fixture sets up, since recorded changes are compared with texts such as "F=O4". The current
  // index counts all entries, hidden ones too.
  CFixedInfo(IDataMgr_UI* data, std::vector<DspOptionEntry> entries, unsigned current) : CDspInfo_Select(data, nullptr) {
    feature_ = "F";
    displayName_ = u"&Feature";
    options_ = std::move(entries);
    current_ = current;
  }
  bool BindFeature(const std::string&) override { return false; }
  bool UpdateFeatureState() override { return false; }
  bool UpdateOptionStates() override { return false; }
  bool LoadValue() override { return false; }
};

// What each drawn item got: its state bits and text colour as the text was drawn.
template <class Base>
class CRecordingBox : public Base {
 public:
  using Base::Base;
  struct Drawn {
    UINT state;
    COLORREF text;
  };
  std::vector<Drawn> drawn;
  // Records before the base class draws, so the colour kept is the one already selected into the
  // device context when the text step starts.
  void DrawItemText(DRAWITEMSTRUCT& item) override {
    drawn.push_back({item.itemState, GetTextColor(item.hDC)});
    Base::DrawItemText(item);
  }
};

using test::CSurface;

class ComboBoxTest : public qv::test::MachineTest {
 protected:
  // Describes one combo box item, its caption and its feature, and turns both settings on; a test
  // that needs other settings changes them before it makes its control.
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    // The Windows version is cached, so a value read earlier would hide the one a test sets. Each
    // change of the version knob below is followed by the same reset.
    ResetOsVersionCacheForTest();
    data_.layouts[kLayout] = {9, {{"Resource", kBox}, {"Title", kCaption}}, {}, ""};
    data_.itemFeatures[kLayout] = "F";
    data_.features["F"] = {u"&Feature", {}, {{"A", u"A"}}};
    // The suffix put after the display name: "&Feature" and this string give the tip "Feature:".
    data_.strings[3] = u":";
    data_.values["pfsst_UseComboBoxExtension"] = "On";
    data_.values["pfsst_UseToolTip"] = "On";
    page_ = std::make_unique<test::CTestPage>();
    page_->Add(u"Static", kCaption, u"Caption");
  }
  // The page goes while the simulated machine is still up, and the cache is cleared so that this
  // test's Windows version doesn't reach the next one.
  void TearDown() override {
    page_.reset();
    ResetOsVersionCacheForTest();
    MachineTest::TearDown();
  }
  // Overwrites the stored handle without destroying an earlier window, so a caller that wants a
  // fresh box destroys the old one first. For a child window the menu argument carries the control
  // id. The default width of 100 is the lower bound the dropped width is checked against.
  HWND AddBox(DWORD style = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, int width = 100) {
    box_ = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | style, 0, 0, width, 200, page_->Window(),
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kBox)), nullptr, nullptr);
    return box_;
  }
  // A box over the entries (display name, state), the current one at `current`, filled.
  template <class Box = CComboBox>
  std::unique_ptr<Box> Make(const std::vector<std::pair<std::u16string, int>>& entries, unsigned current = 0) {
    // An existing window is used again. Tests that need an untouched one, for another resolution
    // for example, destroy it and set the handle to null before calling this.
    if (!box_) AddBox();
    auto box = std::make_unique<Box>(&context_, &data_, page_->Window(), kLayout);
    std::vector<DspOptionEntry> rows;
    // Options are named by their index among all entries, so hidden ones use up a number: the
    // fifth entry is "O4" whatever is listed before it.
    for (std::size_t i = 0; i < entries.size(); ++i)
      rows.push_back({"O" + std::to_string(i), entries[i].first, entries[i].second});
    box->SetDspInfo(std::make_unique<CFixedInfo>(&data_, std::move(rows), current));
    // The binding flag is what fills the list, so the display info has to be set before this call.
    box->Refresh(kCtrlBindingChanged, true);
    return box;
  }
  // Reads the texts back from the window rather than the model, so strings added behind the
  // control's back show up too.
  std::vector<std::u16string> Listed() {
    std::vector<std::u16string> texts;
    const auto count = SendMessageW(box_, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      std::u16string text(static_cast<std::size_t>(SendMessageW(box_, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)), u'\0');
      // The reported length leaves out the terminating null, which CB_GETLBTEXT writes as well,
      // hence one more character.
      std::vector<WCHAR> buffer(text.size() + 1);
      SendMessageW(box_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data()));
      texts.emplace_back(buffer.data());
    }
    return texts;
  }
  // The user's pick: the box's selection, then CBN_SELENDOK as the box sends it.
  LRESULT Pick(CComboBox& box, int position) {
    // CB_SETCURSEL sends no notification to the parent, so the command message is built by hand. A
    // position past the end clears the selection.
    SendMessageW(box_, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(kBox, CBN_SELENDOK), reinterpret_cast<LPARAM>(box_), page_->Window());
    return box.OnCommand(&message);
  }
  // Takes the messages out of the queue, so each call counts only the refreshes posted since the
  // one before.
  int RefreshesPosted() {
    int posted = 0;
    MSG msg{};
    while (PeekMessageW(&msg, page_->Window(), kMsgRefreshControls, kMsgRefreshControls, PM_REMOVE)) ++posted;
    return posted;
  }
  // DT_CALCRECT only measures and draws nothing. An ampersand would be taken as a prefix mark and
  // not counted, so this is for texts without one.
  int TextWidth(const std::u16string& text) {
    HDC dc = GetDC(box_);
    RECT rect{};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
    ReleaseDC(box_, dc);
    return rect.right - rect.left;
  }
  // The tip the tooltip shows when the mouse moves over the box; empty when none shows.
  std::u16string ShownTip(CToolTip& tip) {
    // The step finds the box by its id written as text, which must stay equal to kBox.
    qv::user::DialogStep step{"tip:#1010", "tip", u"#1010", std::nullopt};
    if (!qv::user::RunDialogStep(page_->Window(), step)) return u"";
    WCHAR text[256] = {};
    GetWindowTextW(tip.Window(), text, 256);
    return text;
  }
  // Rows are 20 pixels high and placed by the id: id 2 gives top 40 and bottom 60. Very large ids
  // would overflow this product, so tests of such ids build the record for 0 and set the id
  // afterwards.
  DRAWITEMSTRUCT Record(HDC dc, UINT id, UINT state = 0) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = kBox;
    item.itemID = id;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = box_;
    item.hDC = dc;
    item.rcItem = RECT{0, static_cast<LONG>(id) * 20, 200, static_cast<LONG>(id) * 20 + 20};
    return item;
  }
  // The control gets the caller's own record, not a copy. The answer is 1 when the item was drawn
  // and 0 when the request was turned down.
  LRESULT Draw(CComboBox& box, DRAWITEMSTRUCT& item) {
    CMsgInfo message(WM_DRAWITEM, kBox, reinterpret_cast<LPARAM>(&item), page_->Window());
    return box.OnDrawItem(&message);
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CComboData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND box_ = nullptr;
};

TEST_F(ComboBoxTest, HiddenEntriesAreNotListedAndAPositionSelectsTheEntryBehindIt) {
  // State 7 hides an entry. The listed rows 0, 1 and 2 therefore stand for entries 0, 3 and 4, and
  // a pick of position 2 has to choose "O4", not "O2".
  auto box = Make({{u"Zero", 0}, {u"One", 7}, {u"Two", 7}, {u"Three", 0}, {u"Four", 0}});
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Zero", u"Three", u"Four"}));
  EXPECT_EQ(SendMessageW(box_, CB_GETCURSEL, 0, 0), 0);

  EXPECT_EQ(Pick(*box, 2), 1);
  EXPECT_EQ(data_.changes, std::vector<std::string>{"F=O4"});
  EXPECT_EQ(box->GetDspInfo()->GetCurrentIndex(), 4u);
  EXPECT_EQ(RefreshesPosted(), 1);
}

TEST_F(ComboBoxTest, AHiddenCurrentOptionSelectsNoEntry) {
  // Its neighbour highlighted would read as the choice the model holds.
  auto box = Make({{u"Zero", 0}, {u"Hidden", 7}, {u"Two", 0}}, 1);
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Zero", u"Two"}));
  EXPECT_EQ(SendMessageW(box_, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(ComboBoxTest, APickOfNoEntryChangesNothingButStillRefreshes) {
  auto box = Make({{u"Zero", 0}, {u"One", 0}}, 1);
  // Two entries are listed, at positions 0 and 1. So -1 is no selection, 2 is the first position
  // past the end and 50 lies far beyond it.
  for (int position : {-1, 2, 50}) {
    SCOPED_TRACE(position);
    LRESULT answer = 0;
    if (position < 0) {
      SendMessageW(box_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      CMsgInfo message(WM_COMMAND, MAKEWPARAM(kBox, CBN_SELENDOK), reinterpret_cast<LPARAM>(box_), page_->Window());
      answer = box->OnCommand(&message);
    } else {
      answer = Pick(*box, position);
    }
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(data_.changes.empty());
    EXPECT_EQ(box->GetDspInfo()->GetCurrentIndex(), 1u);
    EXPECT_EQ(RefreshesPosted(), 1);
  }
  // A list holding a string past the listed entries: the box selects it, the pick chooses nothing.
  SendMessageW(box_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Stray"));
  // The box doesn't sort, so the stray string sits at position 2. The window can select it, but
  // the control has only two entries to map a position to.
  EXPECT_EQ(Pick(*box, 2), 1);
  EXPECT_EQ(SendMessageW(box_, CB_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(data_.changes.empty());
  EXPECT_EQ(box->GetDspInfo()->GetCurrentIndex(), 1u);
  EXPECT_EQ(RefreshesPosted(), 1);
}

// A dialog opener that counts the dialogs an action opens.
class CCountingOpener : public IDialogOpener {
 public:
  std::vector<std::string> opened;
  int OpenActionDialog(CSystemUIInfo*, IDataMgr_UI*, const ActionDialog& request) override {
    opened.push_back(request.layout);
    return IDOK;
  }
};

TEST_F(ComboBoxTest, TheOptionsDialogOpensOnEveryChoiceOfItAlsoWhenAlreadyCurrent) {
  CCountingOpener opener;
  context_.SetDialogOpener(&opener);
  // Only the second option carries the action, so the last pick, of the first option, must change
  // the value without opening anything.
  data_.optionKeywords[{"F", "O1"}] = {"OpenDialog", "DLG_D002_SecurePrint"};
  auto box = Make({{u"Normal", 0}, {u"Secure", 0}});
  Pick(*box, 1);  // a change
  Pick(*box, 1);  // the current one again: no change, the dialog again
  Pick(*box, 0);  // another option without an action
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"DLG_D002_SecurePrint", "DLG_D002_SecurePrint"}));
  EXPECT_EQ(data_.changes, (std::vector<std::string>{"F=O1", "F=O0"}));
  EXPECT_EQ(RefreshesPosted(), 3);  // one per pick
  // The opener is a local that ends before the fixture's context does, so the context must not
  // keep pointing at it.
  context_.SetDialogOpener(nullptr);
}

TEST_F(ComboBoxTest, TheListIsRefilledOnlyWhenTheBindingOrTheOptionStatesChanged) {
  auto box = Make({{u"Zero", 0}, {u"One", 0}});
  // The extra string is a marker. It survives a refresh that leaves the list alone, giving three
  // entries, and disappears as soon as the list is filled again.
  SendMessageW(box_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Stale"));
  box->Refresh(kCtrlFeatureStateChanged, true);
  EXPECT_EQ(Listed().size(), 3u);
  box->Refresh(kCtrlOptionStatesChanged, false);
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Zero", u"One"}));
}

struct TipCase {
  const char* name;
  const char* extension;  // null: the setting cannot be read
  const char* toolTip;
  bool wideText;
  int droppedWidth;  // -1: 16 + 4 + 17 + w + 4 of the widest text; -2: the field's width
  const char16_t* tip;
};

TEST_F(ComboBoxTest, TheDroppedWidthAndTheTipFollowTheTwoSettings) {
  const std::u16string wide = u"An option whose name is much wider than the box";
  // With the extension on and a text too wide for the box, the tip is the current option's name,
  // even with tooltips off. In the other cases the tooltip setting decides between the feature's
  // name with its suffix and no tip at all.
  const TipCase cases[] = {
      {"wide texts with the extension", "On", "Off", true, -1, u"Current"},
      {"wide texts, tooltips on too", "On", "On", true, -1, u"Current"},
      {"texts that fit, tooltips on", "On", "On", false, -2, u"Feature:"},
      {"texts that fit, extension off", "Off", "On", false, 0, u"Feature:"},
      {"wide texts, extension off", "Off", "On", true, 0, u"Feature:"},
      {"both off", "Off", "Off", true, 0, u""},
      {"no extension setting", nullptr, "Off", true, 0, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.extension) data_.values["pfsst_UseComboBoxExtension"] = c.extension;
    else data_.values.erase("pfsst_UseComboBoxExtension");
    data_.values["pfsst_UseToolTip"] = c.toolTip;
    // The dropped width is kept by the window, so each case needs a new one; otherwise a width set
    // by the case before would still be there.
    if (box_) DestroyWindow(box_);
    box_ = nullptr;
    AddBox();
    // Declared before the control, so it is destroyed after the control that points at it.
    CToolTip tip;
    ASSERT_TRUE(tip.Create(page_->Window(), 256));
    auto box = std::make_unique<CComboBox>(&context_, &data_, page_->Window(), kLayout);
    box->SetDspInfo(std::make_unique<CFixedInfo>(
        &data_, std::vector<DspOptionEntry>{{"O0", u"Current", 0}, {"O1", c.wideText ? wide : u"B", 0}}, 0));
    box->SetToolTip(box->IsToolTipEnabled() ? &tip : nullptr);
    box->Refresh(kCtrlBindingChanged, true);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(box_, &info));
    // For wide texts the fixed parts add up to 41 pixels on top of the text. A width of 0 means
    // that the control asks for none.
    const int expected = c.droppedWidth == -1   ? 16 + 4 + 17 + TextWidth(wide) + 4
                         : c.droppedWidth == -2 ? info.rcItem.right - info.rcItem.left
                                                : c.droppedWidth;
    EXPECT_EQ(box->GetDroppedWidth(), expected);
    // The width reaches the window when the list drops, so the notification must come before the
    // window is asked for it.
    CMsgInfo drop(WM_COMMAND, MAKEWPARAM(kBox, CBN_DROPDOWN), reinterpret_cast<LPARAM>(box_), page_->Window());
    EXPECT_EQ(box->OnCommand(&drop), 1);
    if (expected > 0) {
      EXPECT_EQ(SendMessageW(box_, CB_GETDROPPEDWIDTH, 0, 0), std::max(expected, 100));  // never below the box
    }
    EXPECT_EQ(ShownTip(tip), c.tip);
  }
}

// The colour of the icon square drawn for an item: the pixel just inside it, at (left + 2, top + 1).
COLORREF IconPixel(HDC dc, const DRAWITEMSTRUCT& item) { return GetPixel(dc, item.rcItem.left + 2, item.rcItem.top + 1); }

TEST_F(ComboBoxTest, EachEntryStateDrawsItsIconAndDisabledEntriesGreyText) {
  // The surface starts out white, so white at the probed pixel means that no icon was drawn there.
  const COLORREF information = RGB(0x00, 0x40, 0xFF), warning = RGB(0xFF, 0xC8, 0x00), none = RGB(255, 255, 255);
  struct Case {
    int state;
    COLORREF icon;
    bool disabled;
  };
  const Case cases[] = {{0, none, false},       {1, none, false},    {2, information, false},
                        {3, information, false}, {4, warning, false}, {6, none, true}};
  for (bool vista : {false, true}) {
    SCOPED_TRACE(vista ? "Vista or later" : "XP");
    machine().SetKnob(qv::knob::kWindowsVersion, vista ? "6.1.7601" : "5.1.2600");
    ResetOsVersionCacheForTest();
    std::vector<std::pair<std::u16string, int>> entries;
    // All entries have the same name, so any difference between the rows comes from the state
    // alone.
    for (const auto& c : cases) entries.push_back({u"Entry", c.state});
    auto box = Make<CRecordingBox<CComboBox>>(entries);
    CSurface surface(200, 20 * static_cast<int>(std::size(cases)));
    for (UINT i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].state);
      DRAWITEMSTRUCT item = Record(surface.Dc(), i);
      EXPECT_EQ(Draw(*box, item), 1);
      EXPECT_EQ(IconPixel(surface.Dc(), item), cases[i].icon);
      // One record for each draw keeps index i in step with the row just drawn.
      ASSERT_EQ(box->drawn.size(), i + 1);
      EXPECT_EQ((box->drawn[i].state & ODS_DISABLED) != 0, cases[i].disabled);
      if (cases[i].disabled) {
        EXPECT_EQ(box->drawn[i].text, GetSysColor(COLOR_GRAYTEXT));
      }
    }
  }
}

TEST_F(ComboBoxTest, DrawRequestsForNoListedEntryDrawNothing) {
  auto box = Make<CRecordingBox<CComboBox>>({{u"Zero", 0}, {u"Hidden", 7}, {u"Two", 4}});
  CSurface surface(200, 100);
  // Only positions 0 and 1 are listed. 2 is the index of "Two" among all entries but not a
  // position in the list, and 0xFFFFFFFF is the id -1 that Windows sends for an empty box.
  for (UINT id : {2u, 3u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
    SCOPED_TRACE(id);
    DRAWITEMSTRUCT item = Record(surface.Dc(), 0);
    item.itemID = id;
    EXPECT_EQ(Draw(*box, item), 0);
  }
  DRAWITEMSTRUCT focus = Record(surface.Dc(), 0);
  // The item is valid here and only the action differs: a mere change of focus must not draw the
  // entry.
  focus.itemAction = ODA_FOCUS;
  EXPECT_EQ(Draw(*box, focus), 0);
  EXPECT_TRUE(box->drawn.empty());
  // Draw takes a changeable reference, which a temporary can't bind to; the object behind the
  // pointer can, and it lives until the statement ends.
  EXPECT_EQ(Draw(*box, *std::make_unique<DRAWITEMSTRUCT>(Record(surface.Dc(), 1))), 1);  // position 1 is entry 2
  EXPECT_EQ(IconPixel(surface.Dc(), Record(surface.Dc(), 1)), RGB(0xFF, 0xC8, 0x00));
}

TEST_F(ComboBoxTest, WithoutTheCommonControlsEntryNoStateIconIsDrawn) {
  machine().SetKnob(qv::knob::kWindowsVersion, "6.1.7601");
  // Makes the lookup of this one function fail although the version set is one whose common
  // controls have it. The item must still be drawn, only without its icon.
  machine().SetKnob(qv::kFaultGetProcAddressKnob, "comctl32.dll:LoadIconWithScaleDown");
  ResetOsVersionCacheForTest();
  auto box = Make({{u"Warned", 4}});
  CSurface surface(200, 20);
  DRAWITEMSTRUCT item = Record(surface.Dc(), 0);
  EXPECT_EQ(Draw(*box, item), 1);
  EXPECT_EQ(IconPixel(surface.Dc(), item), RGB(255, 255, 255));
}

TEST_F(ComboBoxTest, TheIconicBoxScalesItsPlacesByTheResolution) {
  struct Case {
    int dpi;
    int itemHeight, textLeft, iconLeft, iconTop;
  };
  HMODULE library = test::InstallSampleAndLoadLibrary(SamplesBuildDir());
  ASSERT_NE(library, nullptr);
  data_.module = library;
  // At 144 dpi lengths grow by half: 26 becomes 39 and 16 becomes 24. The text's 70 is not 47
  // scaled whole, which would be 70.5; it fits a fixed 1 plus 46 scaled to 69. The icon's top
  // stays at 1.
  for (const Case c : {Case{96, 26, 47, 16, 1}, Case{144, 39, 70, 24, 1}}) {
    SCOPED_TRACE(c.dpi);
    machine().SetKnob(qv::gdi::kDisplayDpiKnob, std::to_string(c.dpi));
    if (box_) DestroyWindow(box_);
    box_ = nullptr;
    data_.icons[{"F", "O0"}] = {"qvres.dll", "301"};
    auto box = Make<CIconicComboBox>({{u"Pictured", 0}});
    CMsgInfo activate(0, 0, 0, page_->Window());
    box->OnPageActivate(&activate);
    EXPECT_EQ(SendMessageW(box_, CB_GETITEMHEIGHT, 0, 0), c.itemHeight);
    // Index -1 asks for the height of the selection field, which must match that of the list
    // items.
    EXPECT_EQ(SendMessageW(box_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), c.itemHeight);

    CSurface surface(200, 60);
    DRAWITEMSTRUCT text = Record(surface.Dc(), 0);
    text.rcItem = RECT{0, 0, 200, 40};
    // Moves the left edge in the record passed in, so the place is read back from there.
    // DrawOptionIcon below reports its place the same way.
    box->SetTextLeft(text);
    EXPECT_EQ(text.rcItem.left, c.textLeft);
    DRAWITEMSTRUCT icon = Record(surface.Dc(), 0);
    icon.rcItem = RECT{0, 0, 200, 40};
    box->DrawOptionIcon(icon);
    EXPECT_EQ(icon.rcItem.left, c.iconLeft);
    EXPECT_EQ(icon.rcItem.top, c.iconTop);
    EXPECT_NE(GetPixel(surface.Dc(), c.iconLeft + 16, c.iconTop + 16), RGB(255, 255, 255)) << "the icon was drawn";
  }
  // By now the loop's controls, which drew from this library, are gone.
  FreeLibrary(library);
}

// The run of `colour` on row y from x = 0: its first x and its length (0 when absent).
std::pair<int, int> RunOnRow(HDC dc, int y, COLORREF colour) {
  int first = -1, length = 0;
  // Covers the full width of the surface, 200 pixels, and counts every match on the row, whether
  // or not the matches touch.
  for (int x = 0; x < 200; ++x)
    if (GetPixel(dc, x, y) == colour) {
      if (first < 0) first = x;
      ++length;
    }
  return {first, length};
}

TEST_F(ComboBoxTest, TheIconicBoxDrawsItsStateIconsAfterTheirOffsetAtTheFontsLineHeight) {
  const COLORREF information = RGB(0x00, 0x40, 0xFF), warning = RGB(0xFF, 0xC8, 0x00);
  machine().SetKnob(qv::knob::kWindowsVersion, "6.1.7601");
  ResetOsVersionCacheForTest();
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    machine().SetKnob(qv::gdi::kDisplayDpiKnob, std::to_string(dpi));
    if (box_) DestroyWindow(box_);
    box_ = nullptr;
    auto box = Make<CIconicComboBox>({{u"Informed", 3}, {u"Warned", 4}});
    // The font's line height as the dialog's font gives it, less 1 on Vista or later; the items are taller.
    HDC boxDc = GetDC(box_);
    // Without a font set on the page the context keeps its default font, and there is nothing to
    // put back afterwards.
    auto* font = reinterpret_cast<HFONT>(SendMessageW(page_->Window(), WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(boxDc, font) : nullptr;
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(boxDc, &metrics));
    if (old) SelectObject(boxDc, old);
    ReleaseDC(box_, boxDc);
    // The icon is a square limited by the small icon size and by the font's line. A line of 16 at
    // 96 dpi gives 14 - 1 = 13, which is below the usual 16.
    const int side = std::min(GetSystemMetrics(SM_CXSMICON), MulDiv(metrics.tmHeight - 2, dpi, 96) - 1);
    // If the item's height were the tighter limit (25 at 96 dpi, 38 at 144), the test couldn't
    // tell that the font's line sets the size.
    ASSERT_LT(side, MulDiv(26, dpi, 96) - 1) << "the font's line must be shorter than the item";
    // Gives 7 at 96 dpi and 1 + 9 = 10 at 144.
    const int left = 1 + MulDiv(6, dpi, 96);  // past the option icon's offset, on a copy of the item
    CSurface surface(200, 100);
    for (UINT i = 0; i < 2; ++i) {
      DRAWITEMSTRUCT item = Record(surface.Dc(), i);
      item.rcItem = RECT{0, static_cast<LONG>(i) * 50, 200, static_cast<LONG>(i) * 50 + 40};
      ASSERT_EQ(Draw(*box, item), 1);
      // Probes the middle row of the square. Entry 0 has state 3 and the information colour, entry
      // 1 has state 4 and the warning colour.
      const auto run = RunOnRow(surface.Dc(), item.rcItem.top + side / 2, i == 0 ? information : warning);
      EXPECT_EQ(run.first, left) << i;
      EXPECT_EQ(run.second, side) << i;
    }
  }
}

TEST_F(ComboBoxTest, ABadIconKeywordDrawsNoPicture) {
  HMODULE library = test::InstallSampleAndLoadLibrary(SamplesBuildDir());
  ASSERT_NE(library, nullptr);
  data_.module = library;
  // The keyword needs exactly two values, the second a plain number. The list holds too few and
  // too many values, a letter O among digits, an empty text, a negative number, one above the
  // 65535 a resource id can reach, and a well-formed id that yields no picture.
  const std::vector<std::vector<std::string>> bad = {
      {"qvres.dll"}, {"qvres.dll", "301", "302"}, {"qvres.dll", "3O1"}, {"qvres.dll", ""},
      {"qvres.dll", "-301"}, {"qvres.dll", "999999"}, {"qvres.dll", "4242"}};
  for (const auto& values : bad) {
    SCOPED_TRACE(values.size() > 1 ? values[1] : "one value");
    data_.icons[{"F", "O0"}] = values;
    if (box_) DestroyWindow(box_);
    box_ = nullptr;
    auto box = Make<CIconicComboBox>({{u"Pictured", 0}});
    CSurface surface(200, 60);
    DRAWITEMSTRUCT icon = Record(surface.Dc(), 0);
    box->DrawOptionIcon(icon);
    EXPECT_EQ(icon.rcItem.left, 0) << "nothing placed";
    EXPECT_EQ(GetPixel(surface.Dc(), 20, 10), RGB(255, 255, 255));
  }
  // Now both the icon keyword and the layout library fail to resolve. The window of the last round
  // is used again, since its handle is still set.
  data_.icons.erase({"F", "O0"});
  data_.layoutLibrary.clear();
  auto box = Make<CIconicComboBox>({{u"Pictured", 0}});
  CSurface surface(200, 60);
  DRAWITEMSTRUCT icon = Record(surface.Dc(), 0);
  box->DrawOptionIcon(icon);
  EXPECT_EQ(icon.rcItem.left, 0);
  FreeLibrary(library);
}

TEST_F(ComboBoxTest, NamesWithMarksAndVeryLongNamesAreListedWhole) {
  const std::u16string longName(600, u'W');
  auto box = Make({{u"&Ampersand && Co", 0}, {longName, 0}});
  // Ampersands must reach the list unchanged, neither removed nor doubled, and the 600 characters
  // must not be cut.
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"&Ampersand && Co", longName}));
  EXPECT_TRUE(box->HasWideTexts());
  EXPECT_EQ(box->GetDroppedWidth(), 16 + 4 + 17 + TextWidth(longName) + 4);
}

TEST_F(ComboBoxTest, TheDropDownListCountsAsTheControlsWindow) {
  auto box = Make({{u"Zero", 0}});
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(box_, &info));
  EXPECT_TRUE(box->IsCtrlWindow(box_));
  // The drop-down list is a window of its own and no child of the box, so a parent check alone
  // wouldn't find it.
  EXPECT_TRUE(box->IsCtrlWindow(info.hwndList));
  EXPECT_FALSE(box->IsCtrlWindow(page_->Window()));
  EXPECT_FALSE(box->IsCtrlWindow(nullptr));
}

}  // namespace
}  // namespace Qvpf
