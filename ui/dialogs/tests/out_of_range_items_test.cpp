// Window messages that name an item the control does not list: a draw request for a position past
// the list or for no item (-1), and a pick or double-click while the list has no selection (its
// CB_GETCURSEL or LB_GETCURSEL answering -1). Every control that handles them answers as it does
// for any request it does not act on and changes nothing: no setting, no current entry, no text
// drawn.
//
// Tree-view notifications do not reach the controls: the common sheet handles the tree itself.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/machine_fixture.h"
#include "platform/user/combo_box.h"
#include "platform/user/list_box.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/adc_controls.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/list_box.h"
#include "ui/controls/tests/choice_test_data.h"
#include "ui/controls/unit_controls.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/dialogs/favorite_save_dialog.h"
#include "ui/dialogs/favorite_selector.h"

namespace Qvpf {
namespace {

// Make gives this id to the window and the layout's Resource entry repeats it, so both must stay
// equal for the control to be tied to its window.
constexpr UINT kItem = 1010;
constexpr UINT kCaption = 1011;
constexpr const char* kLayout = "CMB_T001_Range";

// Make builds one page, window and control per case, and the test hands that control its messages
// directly. data_ lives for the whole test, so its records have to be emptied between cases.
class OutOfRangeItemsTest : public qv::test::MachineTest {
 public:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    data_.layouts[kLayout] = {9, {{"Resource", kItem}, {"Title", kCaption}}, {}, ""};
    // Ties the layout to feature F, whose options O0 and O1 are the same two that Make lists in
    // the display info.
    data_.itemFeatures[kLayout] = "F";
    data_.features["F"] = {u"&Feature", {}, {{"O0", u"Zero"}, {"O1", u"One"}}};
    data_.strings[3] = u":";
    context_.SetPermission(true);
  }

  // The control of class T over a fresh list window of `windowClass`, listing two entries with the
  // second current.
  template <class T>
  std::unique_ptr<CCtrlBase> Make(const char16_t* windowClass, DWORD style) {
    // The page comes first because the window below is created as its child and the control is
    // constructed with its handle.
    page_ = std::make_unique<test::CTestPage>();
    page_->Add(u"Static", kCaption, u"Caption");
    // For a child window the menu argument carries the control id, hence the cast of kItem to
    // HMENU.
    window_ = CreateWindowExW(0, windowClass, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 200, page_->Window(),
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kItem)), nullptr, nullptr);
    auto control = std::make_unique<T>(&context_, &data_, page_->Window(), kLayout);
    // The final 1 makes O1 current. The test reads that index back at the end of each case, so
    // changing it here means changing the expectation there too.
    control->SetDspInfo(std::make_unique<test::CFixedChoiceInfo>(
        &data_, std::vector<DspOptionEntry>{{"O0", u"Zero", 0}, {"O1", u"One", 0}}, 1));
    // Runs before the test empties its records, so nothing this first refresh records can count
    // against a case.
    control->Refresh(kCtrlBindingChanged, true);
    return control;
  }

  OEMUIPSPARAM params_{};
  // Holds the address of params_, which is declared first and is therefore already zeroed when
  // this member is constructed.
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  test::CChoiceData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND window_ = nullptr;
};

// Each case states a control maker, a message, an item number and the expected answer. One loop
// sends the message and then makes the same checks whatever the control type.
TEST_F(OutOfRangeItemsTest, EveryControlAnswersPlainlyAndChangesNothing) {
  constexpr DWORD kComboStyle = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
  constexpr DWORD kListStyle = LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY;
  using Maker = std::function<std::unique_ptr<CCtrlBase>(OutOfRangeItemsTest&)>;
  const Maker combo = [](OutOfRangeItemsTest& t) { return t.Make<CComboBox>(u"ComboBox", kComboStyle); };
  const Maker tabShift = [](OutOfRangeItemsTest& t) {
    return t.Make<CComboBox_TabMarginShift>(u"ComboBox", kComboStyle);
  };
  const Maker list = [](OutOfRangeItemsTest& t) { return t.Make<CListBox>(u"ListBox", kListStyle); };
  const Maker optionList = [](OutOfRangeItemsTest& t) { return t.Make<CListBox_OptionList>(u"ListBox", kListStyle); };
  const Maker selector = [](OutOfRangeItemsTest& t) {
    return t.Make<CComboBox_SelectFavoriteName>(u"ComboBox", kComboStyle);
  };
  const Maker saveName = [](OutOfRangeItemsTest& t) {
    // This is the one control here with an edit field (CBS_DROPDOWN), so it is the one the
    // typed-text check applies to.
    return t.Make<CEditComboBox_Favoriate_PCLQNT>(u"ComboBox", CBS_DROPDOWN | CBS_HASSTRINGS);
  };
  enum class Send { kDraw, kComboPick, kListSelect, kListDoubleClick };
  struct Case {
    const char* what;
    Maker make;
    Send send;
    UINT item;  // the draw request's item, or the list's selection before a pick
    LRESULT answer;
  };
  // A draw request is expected to answer 0 and a pick 1. The list holds positions 0 and 1, so item
  // 2 is the first one past its end.
  const Case cases[] = {
      {"combo box, draw past the list", combo, Send::kDraw, 2, 0},
      {"combo box, draw far past the list", combo, Send::kDraw, 0x7FFFFFFF, 0},
      {"combo box, draw no item", combo, Send::kDraw, 0xFFFFFFFF, 0},
      {"combo box, pick with no selection", combo, Send::kComboPick, 0xFFFFFFFF, 1},
      {"tab-shift combo box, pick with no selection", tabShift, Send::kComboPick, 0xFFFFFFFF, 1},
      {"tab-shift combo box, draw past the list", tabShift, Send::kDraw, 5, 0},
      {"list box, draw past the list", list, Send::kDraw, 2, 0},
      {"list box, draw no item", list, Send::kDraw, 0xFFFFFFFF, 0},
      {"list box, selection change with no selection", list, Send::kListSelect, 0xFFFFFFFF, 1},
      {"option list, double-click with no selection", optionList, Send::kListDoubleClick, 0xFFFFFFFF, 1},
      {"option list, draw past the list", optionList, Send::kDraw, 9, 0},
      {"saved-setting selector, pick with no selection", selector, Send::kComboPick, 0xFFFFFFFF, 1},
      {"saved-setting selector, draw past the list", selector, Send::kDraw, 2, 0},
      {"saved-setting name box, pick with no selection", saveName, Send::kComboPick, 0xFFFFFFFF, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto control = c.make(*this);
    // Both records are emptied after the control is built, so what the checks find comes from the
    // message alone.
    data_.changes.clear();
    data_.setCalls.clear();
    test::CSurface surface(100, 20);
    // Starts at a value no case expects, so a case that reached no handler would fail the answer
    // check.
    LRESULT answer = -1;
    switch (c.send) {
      case Send::kDraw: {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_COMBOBOX;
        item.CtlID = kItem;
        item.itemID = c.item;
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = window_;
        item.hDC = surface.Dc();
        // The rectangle covers the whole surface, and the probes below read row 10 at x = 0, 7, 14
        // and so on up to 98.
        item.rcItem = RECT{0, 0, 100, 20};
        CMsgInfo message(WM_DRAWITEM, kItem, reinterpret_cast<LPARAM>(&item), page_->Window());
        answer = control->OnDrawItem(&message);
        // Nothing was drawn on the item's place.
        for (int x = 0; x < 100; x += 7) EXPECT_EQ(GetPixel(surface.Dc(), x, 10), RGB(255, 255, 255)) << x;
        break;
      }
      case Send::kComboPick:
      case Send::kListSelect:
      case Send::kListDoubleClick: {
        const bool combo = c.send == Send::kComboPick;
        // The inner cast turns 0xFFFFFFFF into -1, which removes the selection instead of naming a
        // position.
        SendMessageW(window_, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(static_cast<int>(c.item)), 0);
        // Asked separately because the set message also returns -1 when it clears the selection,
        // so its own result proves nothing.
        ASSERT_EQ(SendMessageW(window_, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0), -1);
        const WORD code = combo ? CBN_SELENDOK : c.send == Send::kListSelect ? LBN_SELCHANGE : LBN_DBLCLK;
        // Set after the selection is cleared, since clearing it also empties a combo box's edit
        // field.
        SetWindowTextW(window_, u"typed");
        CMsgInfo message(WM_COMMAND, MAKEWPARAM(kItem, code), reinterpret_cast<LPARAM>(window_), page_->Window());
        answer = control->OnCommand(&message);
        // An edit field keeps what the user typed.
        WCHAR text[32] = {};
        GetWindowTextW(window_, text, 32);
        // The low two style bits hold the combo box kind: CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST
        // is 3, so a drop-down list skips the text check.
        if (c.send == Send::kComboPick && (GetWindowLongW(window_, GWL_STYLE) & 3) == CBS_DROPDOWN) {
          EXPECT_EQ(std::u16string(text), u"typed");
        }
        break;
      }
    }
    EXPECT_EQ(answer, c.answer);
    EXPECT_TRUE(data_.changes.empty());
    EXPECT_TRUE(data_.setCalls.empty());
    EXPECT_TRUE(data_.wideValues.empty());
    // Index 1 is the entry Make set as current. A handler that took -1 as a position would show up
    // here or in the records above.
    EXPECT_EQ(control->GetDspInfo()->GetCurrentIndex(), 1u);
    // The control goes before the page, because it was built on the page's window handle.
    control.reset();
    page_.reset();
  }
}

}  // namespace
}  // namespace Qvpf
