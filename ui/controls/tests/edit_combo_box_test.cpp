// The edit combo boxes: the list and the edit text they show, the edit field taken over for the hot
// keys and given back, when a focus loss is to be validated, and the saved-setting name's limits in
// bytes of the description's code page, its strict names, its trimming and its selection-ended flag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/combo_box.h"
#include "platform/user/controls.h"
#include "platform/user/keyboard.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/named_combo_boxes.h"
#include "ui/controls/tests/choice_test_data.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/sub_class.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {
namespace {

// The same id goes into the layout's "Resource" entry and into the child window that AddBox
// creates. Make hands the control only the page window and the layout name, never the combo box's
// handle, so the two ids must stay equal.
constexpr UINT kBox = 1082;
constexpr const char* kLayout = "CMB_T001_Edit";

// Puts a real combo box window on a test page, binds a control to it through Make, and then either
// sends window messages or passes notifications straight to the control with Command. The tests
// hold the control in a local, so it is destroyed before TearDown takes the page away.
class EditComboBoxTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::DropRefreshes();
    RegisterControlClasses();
    context_.SetPermission(true);
    data_.layouts[kLayout] = {13, {{"Resource", kBox}}, {}, ""};
    data_.itemFeatures[kLayout] = "F";
    // The feature's own option list is not what the box shows: the entries come from the
    // CFixedChoiceInfo built in Make. The key "F" matters, because a choice is recorded in
    // data_.changes under it, as in "F=Two".
    data_.features["F"] = {u"&Feature", {}, {{"A", u"A"}}};
    page_ = std::make_unique<test::CTestPage>();
  }
  // The page goes first, while the machine set up by the base fixture still exists; the base is
  // torn down last.
  void TearDown() override {
    page_.reset();
    test::DropRefreshes();
    MachineTest::TearDown();
  }
  // For a drop-down style the height of 120 includes the opened list, not just the closed field.
  HWND AddBox(DWORD kind = CBS_DROPDOWN) {
    box_ = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | kind, 0, 0, 100, 120, page_->Window(),
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kBox)), nullptr, nullptr);
    return box_;
  }
  // Builds the control, gives it the choice info and returns it without updating it, so each test
  // decides when UpdateFromDspInfo or Refresh runs. The current index counts all entries given,
  // hidden ones too.
  template <class Box = CEditComboBox>
  std::unique_ptr<Box> Make(std::vector<DspOptionEntry> entries, unsigned current, std::u16string text,
                            unsigned maxLength = 0, unsigned minLength = 0) {
    // Only a missing window is created here. A test that needs another style must call AddBox
    // first, as the drop-down list test does.
    if (!box_) AddBox();
    auto box = std::make_unique<Box>(&context_, &data_, page_->Window(), kLayout);
    auto info = std::make_unique<test::CFixedChoiceInfo>(&data_, std::move(entries), current);
    info->text = std::move(text);
    info->maxLength = maxLength;
    info->minLength = minLength;
    box->SetDspInfo(std::move(info));
    return box;
  }
  // Reads the entries back from the window itself, so it shows what the user would see and not
  // what the model holds.
  std::vector<std::u16string> Listed() {
    std::vector<std::u16string> texts;
    // An error count of CB_ERR is -1, which skips the loop and gives an empty list.
    for (LRESULT i = 0, n = SendMessageW(box_, CB_GETCOUNT, 0, 0); i < n; ++i) {
      // CB_GETLBTEXT is told no buffer size, so entries used in these tests must stay below 64
      // characters including the terminator.
      WCHAR text[64] = {};
      SendMessageW(box_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      texts.emplace_back(text);
    }
    return texts;
  }
  // Packs the message as a parent window would receive it, id in the low word and notification
  // code in the high word, and calls the control directly. The combo box is not changed by this,
  // so a test sets its text or selection beforehand.
  LRESULT Command(CEditComboBox& box, WORD code) {
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(kBox, code), reinterpret_cast<LPARAM>(box_), page_->Window());
    return box.OnCommand(&message);
  }
  HWND Button(int id) {
    return CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 14, page_->Window(),
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  }

  // Declared before context_, whose constructor takes its address, so the structure is already
  // zeroed by then.
  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  test::CChoiceData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND box_ = nullptr;
};

// The current option is index 1, "10", the entry the list leaves out. With no row to select the
// selection is CB_ERR, yet the edit still shows the model's text.
TEST_F(EditComboBoxTest, AHiddenCurrentOptionSelectsNoEntryAndTheEditKeepsItsText) {
  auto box = Make({{"8", u"8", 0}, {"10", u"10", 7}, {"12", u"12", 0}}, 1, u"10");
  box->UpdateFromDspInfo(nullptr);
  box->Refresh(kCtrlBindingChanged, true);
  EXPECT_EQ(SendMessageW(box_, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(box->GetEditText(), u"10");
}

TEST_F(EditComboBoxTest, TheListLeavesOutHiddenEntriesAndTheEditShowsTheTextWithTheCaretAtItsEnd) {
  auto box = Make({{"8", u"8", 0}, {"10", u"10", 7}, {"12", u"12", 0}}, 2, u"12");
  box->UpdateFromDspInfo(nullptr);
  box->Refresh(kCtrlBindingChanged, true);
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"8", u"12"}));
  EXPECT_EQ(box->GetEditText(), u"12");
  // Equal start and end mean a caret with nothing selected; 2 is the length of "12".
  DWORD start = 0, end = 0;
  SendMessageW(box_, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 2u);

  // A typed text that is no option stays the box's own; the base takes nothing of it.
  SetWindowTextW(box_, u"11");
  EXPECT_EQ(Command(*box, CBN_EDITUPDATE), 1);
  EXPECT_EQ(Command(*box, CBN_KILLFOCUS), 1);
  EXPECT_TRUE(data_.changes.empty());
  EXPECT_EQ(box->GetEditText(), u"11");
}

TEST_F(EditComboBoxTest, TheEditFieldIsTakenOverOnceForTheHotKeysAndGivenBack) {
  auto box = Make({{"A", u"A", 0}}, 0, u"A");
  box->UpdateFromDspInfo(nullptr);
  HWND edit = box->GetEditWindow();
  ASSERT_NE(edit, nullptr);
  const LONG_PTR taken = GetWindowLongPtrW(edit, GWLP_WNDPROC);
  EXPECT_EQ(taken, reinterpret_cast<LONG_PTR>(&ControlSubclassProc));
  // A second update must leave the field alone. Taking it over again could save
  // ControlSubclassProc as the procedure to pass messages on to, and the WM_SETTEXT below would
  // not reach the field.
  box->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), taken);

  // Alt+D down and up in the field: the setting the page's buttons read, true between the two.
  EXPECT_EQ(SendMessageW(edit, WM_SYSKEYDOWN, 'D', 0), 1);
  EXPECT_EQ(data_.values["IsDefultCancelBtnDown"], "True");
  EXPECT_EQ(SendMessageW(edit, WM_SYSKEYUP, 'D', 0), 1);
  EXPECT_EQ(data_.values["IsDefultCancelBtnDown"], "False");
  // Other messages reach the field itself.
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"typed"));
  EXPECT_EQ(box->GetEditText(), u"typed");

  // The control goes while the page and its field live on, so the handle is still valid and must
  // have its former procedure and a cleared user data slot.
  box.reset();
  EXPECT_NE(GetWindowLongPtrW(edit, GWLP_WNDPROC), taken);
  EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_USERDATA), 0);
}

TEST_F(EditComboBoxTest, ADropDownListHasNoFieldToTakeOver) {
  AddBox(CBS_DROPDOWNLIST);
  auto box = Make({{"A", u"A", 0}}, 0, u"A");
  box->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(box->GetEditWindow(), nullptr);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(box_, &info));
  // The list is the other window inside a combo box, and it must not be taken over in place of the
  // absent edit field.
  EXPECT_NE(GetWindowLongPtrW(info.hwndList, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ControlSubclassProc));
}

TEST_F(EditComboBoxTest, AFocusLossToACancelButtonOrAfterThePageWasLeftIsNotValidated) {
  auto box = Make({{"A", u"A", 0}}, 0, u"A");
  box->UpdateFromDspInfo(nullptr);
  // 2 is IDCANCEL and 1 is IDOK. 3111 is validated although its neighbour 3110 is not, so the ids
  // are told apart exactly.
  const std::pair<int, bool> cases[] = {{2, false}, {3110, false}, {3033, false}, {1, true}, {3111, true}};
  for (const auto& [id, validated] : cases) {
    SCOPED_TRACE(id);
    HWND button = Button(id);
    // The question is asked with a null message, so the answer depends on where the focus is at
    // that moment.
    SetFocus(button);
    EXPECT_EQ(box->ShouldValidateOnKillFocus(nullptr), validated);
    DestroyWindow(button);
  }
  {
    // A page inside a sheet: the sheet's Cancel counts, its OK does not.
    HWND sheet = CreateWindowExW(0, u"Static", u"Sheet", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    auto child = [sheet](int id) {
      return CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 14, sheet,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    };
    // The window standing for the page is a child of the sheet, and the buttons made next are its
    // siblings, so they are found through the page's parent.
    HWND page = child(100);
    CEditComboBox onPage(&context_, &data_, page, kLayout);
    for (const auto& [id, validated] : {std::pair{2, false}, {1, true}}) {
      SCOPED_TRACE(id);
      SetFocus(child(id));
      EXPECT_EQ(onPage.ShouldValidateOnKillFocus(nullptr), validated);
    }
    DestroyWindow(sheet);
  }
  // Button 1 was validated above, so the refusal below comes from the page-left bit alone.
  // Activating the page clears the bit and brings validation back with the focus unchanged.
  HWND other = Button(1);
  SetFocus(other);
  EXPECT_EQ(box->OnPageDeactivate(nullptr), 0);
  EXPECT_EQ(box->GetStateBits(), kEditComboPageLeft);
  EXPECT_FALSE(box->ShouldValidateOnKillFocus(nullptr));
  box->OnPageActivate(nullptr);
  EXPECT_EQ(box->GetStateBits(), 0);
  EXPECT_TRUE(box->ShouldValidateOnKillFocus(nullptr));
}

// Limits are 1 to 4. In code page 932 a full-width letter takes two bytes, so two of them fill the
// maximum and three exceed it. The strict check differs from the plain one only for names made of
// white space alone.
TEST_F(EditComboBoxTest, ANameFitsByItsBytesInTheCodePageAndIsValidByItsCharacters) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  auto box = Make<CEditComboBox_FavoriteLimits>({}, 0, u"", 4, 1);
  struct Case {
    const char16_t* text;
    bool fits;
    bool valid;
    bool strictlyValid;
  };
  const Case cases[] = {
      {u"AB", true, true, true},
      {u"ABCD", true, true, true},
      {u"ABCDE", false, false, false},
      {u"\uFF21\uFF22", true, true, true},          // two double-byte letters: 4 bytes
      {u"\uFF21\uFF22\uFF23", false, false, false},  // 6 bytes in three characters
      {u"   ", true, true, false},                   // white space only
      {u"\u3000", true, true, false},                // the ideographic space too
      {u" A ", true, true, true},
      {u"", true, false, false},                     // below the minimum length
  };
  // The trace shows the row index, since some rows are blank or empty and their text would not
  // identify them.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(box->FitsMaxLength(c.text), c.fits);
    EXPECT_EQ(box->IsValidName(c.text, false), c.valid);
    EXPECT_EQ(box->IsValidName(c.text, true), c.strictlyValid);
  }
}

TEST_F(EditComboBoxTest, TrimmingCutsCharactersOffTheEndUntilTheBytesFit) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  auto box = Make<CEditComboBox_FavoriteLimits>({}, 0, u"", 4, 1);
  struct Case {
    const char16_t* text;
    const char16_t* trimmed;
    bool cut;
  };
  // In the second row 1 + 2 + 2 bytes exceed 4; dropping the last letter leaves 3 bytes, below the
  // limit and not exactly at it.
  const Case cases[] = {
      {u"\uFF21\uFF22\uFF23", u"\uFF21\uFF22", true},
      {u"A\uFF21\uFF22", u"A\uFF21", true},  // 5 bytes: the last letter goes whole, not half of it
      {u"AB", u"AB", false},
      {u"", u"", false},
  };
  for (const auto& c : cases) {
    // Trimming works in place, so each row needs its own copy; the return value tells whether
    // anything was cut.
    std::u16string text = c.text;
    EXPECT_EQ(box->TrimToMaxLength(text), c.cut);
    EXPECT_EQ(text, c.trimmed);
  }

  // A code page that cannot convert: the text is still measured, and what trimming leaves fits.
  machine().SetKnob(qv::knob::kAnsiCodePage, "12345");
  std::u16string text = u"ABCDEF";
  EXPECT_TRUE(box->TrimToMaxLength(text));
  EXPECT_EQ(text, u"ABCD");
  EXPECT_TRUE(box->FitsMaxLength(text));
  EXPECT_FALSE(box->FitsMaxLength(u"ABCDE"));
}

TEST_F(EditComboBoxTest, TheInputRulesLimitTheFieldToTheMaximum) {
  auto box = Make<CEditComboBox_FavoriteLimits>({}, 0, u"", 12, 1);
  box->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(box->GetInputRules(), nullptr);
  // The rules do not exist until this call, and the update before it matters because the limit is
  // set on the edit field.
  box->ApplyInputRules();
  EXPECT_NE(box->GetInputRules(), nullptr);
  // This limit counts characters, not code page bytes.
  EXPECT_EQ(SendMessageW(box->GetEditWindow(), EM_GETLIMITTEXT, 0, 0), 12);
}

TEST_F(EditComboBoxTest, TheSelectionEndedFlagIsSetByAChoiceAndClearedByTheNextEditCloseOrCancel) {
  auto box = Make<CEditComboBox_FavoriteLimits>({{"One", u"One", 0}, {"Two", u"Two", 0}}, 0, u"One", 16, 1);
  box->Refresh(kCtrlBindingChanged, true);
  struct Step {
    WORD code;
    bool ended;
  };
  // The steps share one control, so each starts from the flag the previous one left. The repeated
  // CBN_SELENDOK keeps it set, and the final CBN_DROPDOWN finds it already clear and must not set
  // it.
  const Step steps[] = {{CBN_SELENDOK, true},    {CBN_SELENDOK, true}, {CBN_EDITUPDATE, false},
                        {CBN_SELENDOK, true},    {CBN_CLOSEUP, false}, {CBN_SELENDOK, true},
                        {CBN_SELENDCANCEL, false}, {CBN_DROPDOWN, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.code);
    Command(*box, step.code);
    EXPECT_EQ(box->IsSelectionEnded(), step.ended);
  }
  // Closing the list reloads the text from the model only after a choice ended.
  auto* info = static_cast<test::CFixedChoiceInfo*>(box->GetDspInfo());
  // The model changes without a refresh, so the edit and the model disagree and a reload becomes
  // visible. The pointer stays owned by the box.
  info->text = u"Behind";
  Command(*box, CBN_CLOSEUP);
  EXPECT_EQ(box->GetEditText(), u"One");
  Command(*box, CBN_SELENDOK);
  Command(*box, CBN_CLOSEUP);
  EXPECT_EQ(box->GetEditText(), u"Behind");
  info->text = u"One";

  // A choice goes to the model through the rules.
  SendMessageW(box_, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(Command(*box, CBN_SELENDOK), 1);
  // The earlier CBN_SELENDOK notices, sent before the selection moved, must have recorded nothing,
  // or the vector would hold more than this one change.
  EXPECT_EQ(data_.changes, (std::vector<std::string>{"F=Two"}));
}

}  // namespace
}  // namespace Qvpf
