// The custom-form dialog over the sample printer ("*MaxLocalForm:" 20, "*MaxCommonForm:" 30, width
// 900-2970 and length 1480-4320 tenths of a millimetre): the store rules of the new-form box, Save
// into the local and the shared store, the range text in each unit, and the preview's geometry.
#include "ui/dialogs/custom_form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/settings/devmode/form.h"
#include "platform/machine/knobs.h"
#include "platform/registry/registry.h"
#include "platform/spooler/forms.h"
#include "platform/user/controls.h"
#include "platform/user/list_view.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/named_controls.h"
#include "ui/dialogs/custom_form_controls.h"
#include "ui/dialogs/tests/sample_dialog_fixture.h"

namespace Qvpf {
namespace {

using qv::user::Recorder;

// Counts, maxima and access level as a test sets them.
class CFixedForms : public CForm {
 public:
  // The counts, maxima and access level come from the members below, so a test can claim a full
  // store without saving a form.
  DWORD CountLocalForms() override { return local; }
  DWORD CountCommonForms() override { return shared; }
  DWORD GetMaxLocalForm(IDeviceModelMgr*) override { return maxLocal; }
  DWORD GetMaxCommonForm(IDeviceModelMgr*) override { return maxShared; }
  int TestDatabaseAccess() override { return access; }
  // "QVC_1" is a printer form of the spooler, "QVL_1" a local form.
  bool FindByInternalName(const std::string& name, FormRecord& out) override {
    // Other names, "None" among them, are not found, which stands for no form being selected.
    if (name != "QVC_1" && name != "QVL_1") return false;
    // Reset first, so no field from an earlier lookup stays in the caller's record.
    out = FormRecord{};
    out.OptionName = name;
    out.FormType = name == "QVC_1" ? kFormTypeCommon : kFormTypeLocal;
    out.Flags = name == "QVC_1" ? FORM_PRINTER : FORM_USER;
    return true;
  }

  // The maxima equal those of the sample printer. Access 3 permits sharing and deleting; the tests
  // lower it to 2, where shared forms can only be added, or 1, which has no write access.
  DWORD local = 0, shared = 0, maxLocal = 20, maxShared = 30;
  int access = 3;
};

// Makes controls from the catalogue, as far as a test needs them, and drives them with messages
// made by hand. The settings in the data object are what the controls share, so most checks read
// those.
class CustomFormTest : public test::SampleDialogTest {
 protected:
  void SetUp() override {
    // The forms object outlives a single test and keeps what it found, so it is reset before the
    // base fixture starts and again after it ends.
    CForm::ResetForTest();
    SampleDialogTest::SetUp();
    if (HasFatalFailure()) return;
    Set("PaperSize", "A4");
    Set("Units", "Millimeter");
  }
  void TearDown() override {
    // The controls hold pointers to the data object and the page window, so they must go before
    // the base fixture takes those down.
    controls_.clear();
    SampleDialogTest::TearDown();
    CForm::ResetForTest();
  }

  // Returns null for a name that is not in the catalogue and for a control of another class than
  // T. The fixture owns the control, so a caller must not delete the pointer.
  template <class T>
  T* Make(const char* name) {
    const CtrlCatalogueEntry* entry = FindNamedControl(name);
    if (!entry) return nullptr;
    NamedCtrlArgs args{&context_, &data_, page_->Window(), name, kCustomFormLayout, nullptr};
    // Stored before the cast, so a control of the wrong class is still owned and released.
    controls_.push_back(MakeNamedControl(ChooseNamedClass(*entry, &data_, false), *entry, args));
    auto* control = dynamic_cast<T*>(controls_.back().get());
    if (control) control->Initialize(nullptr);
    return control;
  }
  // Hands the notice straight to the control, without a window procedure in between. It does not
  // toggle a check box: the caller sets the check state first.
  void Click(CCtrlBase* control, UINT id) {
    CMsgInfo click(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0, page_->Window());
    control->OnCommand(&click);
  }
  // Puts the fields into the settings as if they had been typed, with sizes in tenths of a
  // millimetre: 1000 is 100.0 mm. Save is enabled as typing would do.
  void Edit(const char16_t* name, int width, int length, bool shared) {
    ASSERT_EQ(data_.SetCurrentOptionW("CustomFormName", name), S_OK);
    ASSERT_EQ(data_.SetCurrentOptionInt("CustomFormWidth", width), S_OK);
    ASSERT_EQ(data_.SetCurrentOptionInt("CustomFormLength", length), S_OK);
    Set("ShareCustomForm", shared ? "On" : "Off");
    Set("SaveCustomForm", "Enable");
  }
  std::vector<std::u16string> MessageTitles() {
    std::vector<std::u16string> titles;
    // The caption is the second recorded text; MessageTexts below takes the first.
    for (const auto& call : Recorder::Calls())
      if (call.function == "MessageBoxW" && call.texts.size() == 2) titles.push_back(call.texts[1]);
    return titles;
  }

  // Saves forms until the shared (30) or the local (20) store is full.
  void FillStore(CButton_SaveCustomForm* save, bool shared) {
    CForm* forms = save->GetForms();
    // The count is read again in each round instead of saving a fixed number, so forms that are
    // already in the store are allowed for.
    for (int filled = 0; shared ? forms->CountCommonForms() < 30 : forms->CountLocalForms() < 20; ++filled) {
      // If a save were refused the count would stop rising; this bound turns an endless loop into
      // a failure.
      ASSERT_LT(filled, 60);
      std::u16string name = shared ? u"Shared " : u"Local ";
      // Two letters give a new name each round: 27 gives 'b' and 'b'. A repeated name would bring
      // the replace question instead of a new form.
      name += static_cast<char16_t>(u'a' + filled / 26);
      name += static_cast<char16_t>(u'a' + filled % 26);
      // The size lies inside the printer's range and the length exceeds the width, so neither rule
      // gets in the way of the save.
      Edit(name.c_str(), 1000, 1500, shared);
      Click(save, 2080);
    }
  }
  std::vector<std::u16string> MessageTexts() {
    std::vector<std::u16string> texts;
    for (const auto& call : Recorder::Calls())
      if (call.function == "MessageBoxW" && call.texts.size() == 2) texts.push_back(call.texts[0]);
    return texts;
  }

  // Keeps the made controls alive until TearDown, since the tests use plain pointers to them.
  std::vector<std::unique_ptr<CCtrlBase>> controls_;
};

TEST_F(CustomFormTest, TheNewFormBoxHoldsTheStoreLimits) {
  struct Case {
    const char* what;
    DWORD shared, local;
    const char* share;
    int access;
    int level;
    const char* key;
    bool shareOffSolution;
  };
  // Only the store the form would go into counts, so a full local store does not matter while
  // sharing. Level 4 asks, 5 refuses, 1 applies its solution without a message and 0 lets the
  // change pass.
  const Case cases[] = {
      {"shared full, local room, sharing: ask to share off", 30, 5, "On", 3, 4, "WARNING_99", true},
      {"both full, sharing: refused", 30, 20, "On", 3, 5, "WARNING_100", false},
      {"local full, not sharing: refused", 3, 20, "Off", 3, 5, "WARNING_100", false},
      {"room everywhere", 3, 5, "On", 3, 0, "", false},
      {"local full but sharing with room", 3, 20, "On", 3, 0, "", false},
      {"no write access: silently local", 3, 5, "On", 1, 1, "", true},
  };
  CFixedForms forms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    forms.shared = c.shared;
    forms.local = c.local;
    forms.access = c.access;
    Set("ShareCustomForm", c.share);
    // The box starts unticked, so the question below is about ticking it.
    Set("AddCustomForm", "Off");
    CCstHandler_AddCustomForm hook(data_.GetCstHandler(), &data_, &forms);
    CWhyCstInfo why;
    ASSERT_TRUE(hook.WhyConstrained(0, 0, "AddCustomForm", "On", why));
    EXPECT_EQ(why.GetLevel(), c.level);
    EXPECT_EQ(why.GetMessageKey(), c.key);
    // The empty list is tested first because the first solution is read right after it.
    const bool shareOff = !why.GetSolutions().empty() && why.GetSolutions()[0]->feature == "ShareCustomForm" &&
                          why.GetSolutions()[0]->option == "Off";
    EXPECT_EQ(shareOff, c.shareOffSolution);
  }
  // Unticking is never held back.
  forms.shared = 30;
  forms.local = 20;
  Set("ShareCustomForm", "On");
  Set("AddCustomForm", "On");
  CCstHandler_AddCustomForm hook(data_.GetCstHandler(), &data_, &forms);
  CWhyCstInfo why;
  ASSERT_TRUE(hook.WhyConstrained(0, 0, "AddCustomForm", "Off", why));
  EXPECT_EQ(why.GetMessageKey(), "");
}

TEST_F(CustomFormTest, SharingAndDeletingAreDimmedByAccessLevel) {
  CFixedForms forms;
  CCstHandler_ShareCustomForm share(data_.GetCstHandler(), &data_, &forms);
  // State 8 is the dimmed one; the checks look for 8 or for something below it.
  EXPECT_LT(share.GetFeatureState("ShareCustomForm"), 8);
  forms.access = 1;
  EXPECT_EQ(share.GetFeatureState("ShareCustomForm"), 8);
  forms.access = 3;
  forms.shared = 30;
  // A full shared store dims sharing only while a new form is being made. With the box unticked
  // the same count leaves it usable.
  Set("AddCustomForm", "On");
  EXPECT_EQ(share.GetFeatureState("ShareCustomForm"), 8);
  Set("AddCustomForm", "Off");
  EXPECT_LT(share.GetFeatureState("ShareCustomForm"), 8);

  // Delete: a printer form where forms can only be added, a shared form without write access.
  CCstHandler_DeleteCustomForm remove(data_.GetCstHandler(), &data_, &forms);
  struct Case {
    const char* selected;
    int access;
    bool dimmed;
  };
  // The same levels 1 and 2 that protect the printer form leave the local one deletable. With
  // "None" selected this rule does not dim the button either.
  const Case cases[] = {{"QVC_1", 2, true},  {"QVC_1", 1, true},  {"QVC_1", 3, false},
                        {"QVL_1", 1, false}, {"QVL_1", 2, false}, {"None", 1, false}};
  for (const Case& c : cases) {
    Set("CustomFormListView", c.selected);
    forms.access = c.access;
    EXPECT_EQ(remove.GetFeatureState("DeleteCustomForm") == 8, c.dimmed) << c.selected << " " << c.access;
  }
}

TEST_F(CustomFormTest, SaveStoresALocalFormUnderItsHexKeyAndSelectsIt) {
  auto* save = Make<CButton_SaveCustomForm>("BTN_D052_SaveCustomForm");
  ASSERT_NE(save, nullptr);
  Edit(u"Mine", 1000, 1500, false);
  // Passes the button's own control id, 2080, as the page would with a real click.
  Click(save, 2080);
  HKEY key = nullptr;
  // The key name is the form name in hex, four digits for each UTF-16 unit: M is 004d, i is 0069,
  // n is 006e and e is 0065.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QV\\QV Office MFP C4500\\CustomForms\\004d0069006e0065", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD width = 0, length = 0, size = sizeof(DWORD);
  EXPECT_EQ(RegQueryValueExW(key, u"FormWidth", nullptr, nullptr, reinterpret_cast<LPBYTE>(&width), &size),
            ERROR_SUCCESS);
  // The query overwrites the size with the length it returned, so it is set again before the next
  // one.
  size = sizeof(DWORD);
  EXPECT_EQ(RegQueryValueExW(key, u"FormLength", nullptr, nullptr, reinterpret_cast<LPBYTE>(&length), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The store counts in thousandths of a millimetre and the dialog in tenths, so 1000 becomes
  // 100000.
  EXPECT_EQ(width, 100000u);
  EXPECT_EQ(length, 150000u);
  EXPECT_EQ(Get("CustomFormListView"), "QVL_1");
  EXPECT_EQ(Get("SaveCustomForm"), "Disable");

  // A length shorter than the width is turned, and nothing is stored.
  Recorder::Clear();
  // The width of 3000 and the length of 2000 change places in the settings, and this click ends
  // there. The form would need another click to be stored.
  Edit(u"Turned", 3000, 2000, false);
  Click(save, 2080);
  EXPECT_EQ(MessageTitles(), std::vector<std::u16string>{u"Length Shorter Than Width"});
  EXPECT_EQ(Get("CustomFormWidth"), "2000");
  EXPECT_EQ(Get("CustomFormLength"), "3000");
  FormRecord form;
  EXPECT_FALSE(save->GetForms()->FindByFormName(u"Turned", kFormKindLocal, form));
}

// A new form goes only into a store below its maximum ("*MaxLocalForm:" 20, "*MaxCommonForm:" 30);
// a full store brings message 100 and writes nothing.
TEST_F(CustomFormTest, SaveRefusesANewFormWhenItsStoreIsFull) {
  auto* save = Make<CButton_SaveCustomForm>("BTN_D052_SaveCustomForm");
  ASSERT_NE(save, nullptr);
  CForm* forms = save->GetForms();
  struct Case {
    bool shared;
    const char16_t* message;
  };
  // The number in the text is the maximum of the store concerned.
  const Case cases[] = {{false, u"No more than 20 forms can be registered."},
                        {true, u"No more than 30 forms can be registered."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shared ? "shared" : "local");
    const int kind = c.shared ? kFormKindCommon : kFormKindLocal;
    FillStore(save, c.shared);
    // Filling the store may have left messages of its own, so the record is cleared before the
    // save that counts.
    Recorder::Clear();
    Edit(u"Extra", 1000, 1500, c.shared);
    Click(save, 2080);
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{c.message});
    FormRecord form;
    EXPECT_FALSE(forms->FindByFormName(u"Extra", kind, form));
    // Save stays enabled after the refusal, unlike after a successful save.
    EXPECT_EQ(Get("SaveCustomForm"), "Enable");
  }
  // Not even an unlisted registry key.
  HKEY key = nullptr;
  // The key spells "Extra" in hex: 0045 0078 0074 0072 0061. Looking in the registry directly
  // catches a key that was written although the forms object does not list it.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QV\\QV Office MFP C4500\\CustomForms\\00450078007400720061",
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
}

// The user's own deselection clears the dialog. Ticking the new-form box also empties the list's
// selection, but that must not undo what the box's rules just set: message 99's Share Off.
TEST_F(CustomFormTest, ANewFormKeepsTheSharingItsMessageSetWhileAnEmptiedSelectionClears) {
  // The windows are added before the controls are made, so that Initialize can find them by their
  // ids.
  HWND listWindow = page_->Add(u"SysListView32", 2062, u"");
  HWND addBox = CreateWindowExW(0, u"Button", u"New", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 80, 14,
                                page_->Window(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(2078)), nullptr, nullptr);
  auto* save = Make<CButton_SaveCustomForm>("BTN_D052_SaveCustomForm");
  auto* list = Make<CListView_FormList>("LST_D052_CustomFormListView");
  auto* add = Make<CCheckBox_AddCustomForm>("CHK_D052_AddCustomForm");
  ASSERT_TRUE(save && list && add);
  // A full shared store with room in the local one is the case that brings message 99.
  FillStore(save, true);
  CMsgInfo refresh(kMsgRefreshControls, 0, 0, page_->Window());
  // The refresh reads the forms into the list, whose first row is used below.
  list->OnPageActivate(&refresh);
  add->OnPageActivate(&refresh);
  ASSERT_FALSE(list->Rows().empty());
  // The list window's own deselection, then its notice.
  auto deselect = [&] {
    // The state stays zero under the selected mask, which clears the selection; the index -1
    // addresses every row.
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    SendMessageW(listWindow, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    // A selected old state and an empty new one are what make this notice a deselection.
    NMLISTVIEW change{};
    change.iItem = 0;
    change.uChanged = LVIF_STATE;
    change.uOldState = LVIS_SELECTED;
    CMsgInfo notify(WM_NOTIFY, 2062, reinterpret_cast<LPARAM>(&change), page_->Window());
    list->OnItemChanged(&notify);
  };

  ShowCustomForm(&data_, list->Rows()[0]);
  ASSERT_EQ(Get("ShareCustomForm"), "On");
  Recorder::Clear();
  Recorder::SetMessageBoxScript("IDOK");
  // A real automatic check box has changed its state by the time its click notice arrives, so the
  // state is set before the notice.
  SendMessageW(addBox, BM_SETCHECK, BST_CHECKED, 0);
  Click(add, 2078);  // message 99 answered OK
  EXPECT_EQ(Get("AddCustomForm"), "On");
  ASSERT_EQ(MessageTexts(), std::vector<std::u16string>{u"No more than 30 shared forms can be registered. Continue?"});
  // The box is ticked now, so the emptied selection must leave Share at the "Off" that message 99
  // brought.
  deselect();
  EXPECT_EQ(Get("AddCustomForm"), "On");
  EXPECT_EQ(Get("ShareCustomForm"), "Off");
  EXPECT_EQ(Get("CustomFormListView"), "None");

  ShowCustomForm(&data_, list->Rows()[0]);
  // Set against the default on purpose: the "On" read after the deselection can then come only
  // from the clearing.
  Set("ShareCustomForm", "Off");
  deselect();
  EXPECT_EQ(Get("CustomFormListView"), "None");
  EXPECT_EQ(Get("ShareCustomForm"), "On");
  EXPECT_EQ(Get("CustomFormWidth"), "2100");
  EXPECT_EQ(Get("CustomFormLength"), "2970");
}

// Opening proposes the custom size for "SpecifySize", else 2100 x 2970, with no form selected; a new
// form is offered on the document sheet while the shared store has room, and without write access
// to the spooler it can only be local. (A stored form as the paper: the host's custom-form test.)
TEST_F(CustomFormTest, OpeningProposesTheCurrentPaper) {
  struct Case {
    const char* paper;
    const char* admin;
    const char* width;
    const char* length;
    const char* share;
  };
  const Case cases[] = {
      {"A4", "1", "2100", "2970", "On"},
      {"A4", "0", "2100", "2970", "Off"},
      {"SpecifySize", "1", "2159", "2794", "On"},
  };
  // Set for all rows, yet only the "SpecifySize" row may propose this size; the A4 rows show that
  // it is not taken otherwise.
  ASSERT_EQ(data_.SetCurrentOptionInt("CustomPageWidth", 2159), S_OK);
  ASSERT_EQ(data_.SetCurrentOptionInt("CustomPageLength", 2794), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.paper) + " admin=" + c.admin);
    Set("PaperSize", c.paper);
    machine().SetKnob(qv::knob::kAdministrator, c.admin);
    CForm::ResetForTest();  // the forms object keeps the access level it found
    // The fields, the selection and the box are all given values that differ from the expected
    // ones, so each must be set by the opening itself.
    Edit(u"Other", 1200, 1800, true);
    Set("CustomFormListView", "QVL_1");
    Set("AddCustomForm", "Off");
    CDlgCustomForm dialog(&context_, &data_, kCustomFormLayout, true);
    dialog.OnInitDialog(nullptr);
    std::u16string name;
    data_.GetCurrentOptionW("CustomFormName", name);
    EXPECT_EQ(name, u"Custom Form");
    EXPECT_EQ(Get("CustomFormWidth"), c.width);
    EXPECT_EQ(Get("CustomFormLength"), c.length);
    EXPECT_EQ(Get("ShareCustomForm"), c.share);
    EXPECT_EQ(Get("CustomFormListView"), "None");
    EXPECT_EQ(Get("AddCustomForm"), "On");
  }
  // The last row already leaves this value; setting it here keeps the end state independent of the
  // order of the rows.
  machine().SetKnob(qv::knob::kAdministrator, "1");
}

// OK with nothing selected asks (message 102) before the typed size becomes the custom paper size;
// Cancel there changes nothing. (A selected form: the host's custom-form test.)
TEST_F(CustomFormTest, OkWithoutAFormAsksBeforeTheTypedSizeBecomesTheCustomSize) {
  CDlgCustomForm dialog(&context_, &data_, kCustomFormLayout, true);
  Set("CustomFormListView", "None");
  ASSERT_EQ(data_.SetCurrentOptionInt("CustomFormWidth", 1100), S_OK);
  ASSERT_EQ(data_.SetCurrentOptionInt("CustomFormLength", 1600), S_OK);
  // The answers are used up in order: Cancel for the first OK, OK for the second.
  Recorder::SetMessageBoxScript("IDCANCEL,IDOK");
  dialog.OnOK(nullptr);
  EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{
                                u"No form is selected. Print on the typed size as a custom paper size?"});
  // The typed size stays in the dialog's own settings after Cancel, so the second OK can use it
  // without typing again.
  EXPECT_EQ(Get("PaperSize"), "A4");
  dialog.OnOK(nullptr);
  EXPECT_EQ(Get("PaperSize"), "SpecifySize");
  EXPECT_EQ(Get("CustomPageWidth"), "1100");
  EXPECT_EQ(Get("CustomPageLength"), "1600");
}

// Delete asks, removes the selected form and clears the dialog; No keeps it, and nothing selected
// deletes nothing.
TEST_F(CustomFormTest, DeleteRemovesTheSelectedFormAfterAskingAndClearsTheDialog) {
  auto* save = Make<CButton_SaveCustomForm>("BTN_D052_SaveCustomForm");
  auto* remove = Make<CButton_DeleteCustomForm>("BTN_D052_DeleteCustomForm");
  ASSERT_NE(save, nullptr);
  ASSERT_NE(remove, nullptr);
  Edit(u"Mine", 1000, 1500, false);
  Click(save, 2080);
  // Delete works on the list's selection, so the saved form has to be the selected one before the
  // question makes sense.
  ASSERT_EQ(Get("CustomFormListView"), "QVL_1");
  FormRecord form;

  // The first click is answered No, and the form must still be found afterwards.
  Recorder::SetMessageBoxScript("IDNO");
  Click(remove, 2081);
  EXPECT_TRUE(save->GetForms()->FindByFormName(u"Mine", kFormKindLocal, form));

  Recorder::Clear();
  Recorder::SetMessageBoxScript("IDYES");
  Click(remove, 2081);
  EXPECT_EQ(MessageTitles(), std::vector<std::u16string>{u"Custom Form"});
  EXPECT_FALSE(save->GetForms()->FindByFormName(u"Mine", kFormKindLocal, form));
  // With the selection gone the fields return to the default name and to 2100 x 2970, so the
  // deleted form's values do not stay behind.
  EXPECT_EQ(Get("CustomFormListView"), "None");
  EXPECT_EQ(Get("CustomFormWidth"), "2100");
  EXPECT_EQ(Get("CustomFormLength"), "2970");
  std::u16string name;
  data_.GetCurrentOptionW("CustomFormName", name);
  EXPECT_EQ(name, u"Custom Form");

  Recorder::Clear();
  // The selection is "None" since the deletion, so the click ends before the question.
  Click(remove, 2081);
  EXPECT_TRUE(MessageTitles().empty());
}

TEST_F(CustomFormTest, ANameMayNotStartWithABlankOrABackslash) {
  page_->Add(u"Edit", 2063, u"");
  auto* name = Make<CEditBox_CustomFormName>("EDT_D052_CustomFormName");
  ASSERT_NE(name, nullptr);
  CMsgInfo refresh(kMsgRefreshControls, 0, 0, page_->Window());
  name->OnPageActivate(&refresh);
  const std::pair<const char16_t*, bool> cases[] = {
      {u"Mine", true},   {u"My \\ form", true}, {u" Mine", false},
      {u"\\Mine", false}, {u"", false},        {u"A name of thirty-two characters.", false},
  };
  for (const auto& [text, accepted] : cases) EXPECT_EQ(name->IsValidText(text), accepted) << std::u16string(text).size();
}

TEST_F(CustomFormTest, SavingSharedFormsAsksBeforeReplacingAndNeverReplacesABuiltInOne) {
  auto* save = Make<CButton_SaveCustomForm>("BTN_D052_SaveCustomForm");
  ASSERT_NE(save, nullptr);
  CForm* forms = save->GetForms();
  HWND name = page_->Add(u"Edit", 2063, u"");
  // Looks among the enumerated shared forms by the visible name. The caller must pass an empty
  // record, since the result is judged by whether a name was filled in.
  auto letterForm = [forms](FormRecord& out) {
    std::vector<FormRecord> all;
    forms->EnumForms(all, kEnumCommonForms, true);
    for (const FormRecord& form : all)
      if (form.FormName == u"Letter") out = form;
    return !out.FormName.empty();
  };
  FormRecord letter;
  ASSERT_TRUE(letterForm(letter));
  // The built-in form is refused without a question, even when every answer would be yes.
  Recorder::SetMessageBoxScript("IDYES,IDYES");
  Edit(u"Letter", 2000, 2500, true);
  Click(save, 2080);
  EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"The form \"Letter\" cannot be replaced."});
  // The focus returns to the name field, where the user can type another name.
  EXPECT_EQ(GetFocus(), name);
  EXPECT_EQ(Get("CustomFormListView"), "None");
  FormRecord after;
  ASSERT_TRUE(letterForm(after));
  // Comparing the size from before and after shows that the refusal came ahead of any write to the
  // spooler.
  EXPECT_EQ(after.Width, letter.Width);
  EXPECT_EQ(after.Length, letter.Length);
  Recorder::Clear();

  Edit(u"Shared", 1000, 1500, true);
  Click(save, 2080);
  FormRecord form;
  ASSERT_TRUE(forms->FindByFormName(u"Shared", kFormKindCommon, form));
  // The internal name is taken from the form that was found, so the test does not depend on how
  // shared forms are numbered.
  EXPECT_EQ(Get("CustomFormListView"), form.OptionName);

  // Replacing: No keeps the form, Yes changes it.
  Recorder::SetMessageBoxScript("IDNO,IDYES");
  Edit(u"Shared", 1200, 1500, true);
  Click(save, 2080);
  ASSERT_TRUE(forms->FindByFormName(u"Shared", kFormKindCommon, form));
  EXPECT_EQ(form.Width, 100000);
  // The edit from before is still in the settings after the No, so a second click is enough. The
  // stored width then goes from 100000 to 120000, the typed 1200 times 100.
  Click(save, 2080);
  ASSERT_TRUE(forms->FindByFormName(u"Shared", kFormKindCommon, form));
  EXPECT_EQ(form.Width, 120000);
}

// Replacing a form on the document sheet needs a printable area inside the margins of its paper
// (here the general entry: no numbered entry names the form) unless the printer speaks PostScript.
TEST_F(CustomFormTest, AReplacementTheMarginsLeaveNoRoomOnIsRefusedExceptOnPostScript) {
  auto* save = Make<CButton_SaveCustomForm>("BTN_D052_SaveCustomForm");
  ASSERT_NE(save, nullptr);
  Set("PDLKind", "PCL");
  // The numbered entries are emptied so that none can name a paper, which leaves the general
  // margins to decide.
  for (int entry = 1; entry <= 6; ++entry) Set("MarginsEntry" + std::to_string(entry) + "_PaperSize", "NotDefined");
  // Left and right together take 2200, more than the form's width of 2100, so no printable width
  // is left.
  Set("Margins_Left", "1100");
  Set("Margins_Right", "1100");
  Edit(u"Mine", 2100, 2970, false);
  Click(save, 2080);  // a new form: no margin check
  FormRecord form;
  ASSERT_TRUE(save->GetForms()->FindByFormName(u"Mine", kFormKindLocal, form));

  Recorder::Clear();
  // Yes answers the replace question and OK closes the refusal, so two boxes are expected.
  Recorder::SetMessageBoxScript("IDYES,IDOK");
  Edit(u"Mine", 2100, 2900, false);
  Click(save, 2080);
  EXPECT_EQ(MessageTitles(), (std::vector<std::u16string>{u"Custom Form", u"Custom Form"}));
  ASSERT_TRUE(save->GetForms()->FindByFormName(u"Mine", kFormKindLocal, form));
  // The length is still that of the first save, although the replacement itself was agreed to.
  EXPECT_EQ(form.Length, 297000);

  Set("PDLKind", "PS");
  Recorder::SetMessageBoxScript("IDYES");
  // The edit with length 2900 is still in the settings; only the printer language differs from the
  // refused attempt.
  Click(save, 2080);
  ASSERT_TRUE(save->GetForms()->FindByFormName(u"Mine", kFormKindLocal, form));
  EXPECT_EQ(form.Length, 290000);
}

// A refresh that the typing itself caused (Save enabled) leaves the typed text alone, and the text
// is committed when the field is left.
TEST_F(CustomFormTest, TypingASizeSurvivesTheRefreshItCauses) {
  HWND edit = page_->Add(u"Edit", 2065, u"");
  page_->Add(u"msctls_updown32", 2066, u"");
  // A second field, so that the focus can really leave the one under test.
  HWND other = page_->Add(u"Edit", 2063, u"");
  auto* width = Make<CSpinEditBox_Decimal_CustomForm>("SPN_D052_CustomFormWidth");
  ASSERT_NE(width, nullptr);
  CMsgInfo refresh(kMsgRefreshControls, 0, 0, page_->Window());
  width->OnPageActivate(&refresh);
  WCHAR buffer[32] = {};
  GetWindowTextW(edit, buffer, 32);
  // The setting of 2100 tenths is shown in millimetres with one decimal.
  EXPECT_EQ(std::u16string(buffer), u"210.0");

  // Disabled first, so that the "Enable" below can be put down to the typing.
  Set("SaveCustomForm", "Disable");
  // The field must have the focus before the text changes, because typed text is protected only
  // while the user is in the field.
  SetFocus(edit);
  SetWindowTextW(edit, u"100.0");
  CMsgInfo change(WM_COMMAND, MAKEWPARAM(2065, EN_CHANGE), reinterpret_cast<LPARAM>(edit), page_->Window());
  width->OnCommand(&change);
  EXPECT_EQ(Get("SaveCustomForm"), "Enable");
  // The setting still holds 2100 at this point, so an unguarded refresh would put "210.0" over the
  // typed text.
  width->UpdateFromDspInfo(&refresh);
  GetWindowTextW(edit, buffer, 32);
  EXPECT_EQ(std::u16string(buffer), u"100.0");

  // The focus moves before the notice is handed over, as Windows does it, so the field no longer
  // counts as being edited.
  SetFocus(other);
  CMsgInfo leave(WM_COMMAND, MAKEWPARAM(2065, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit), page_->Window());
  width->OnCommand(&leave);
  // The typed 100.0 mm reaches the setting as 1000 tenths.
  EXPECT_EQ(Get("CustomFormWidth"), "1000");
}

// A number outside the range brings message 86 with the typed text and the nearer bound, which then
// stands in the field and in the setting; the bounds compare in the unit shown.
TEST_F(CustomFormTest, AnOutOfRangeSizeIsReplacedByTheNearerBoundWithAMessage) {
  HWND edit = page_->Add(u"Edit", 2065, u"");
  page_->Add(u"msctls_updown32", 2066, u"");
  HWND other = page_->Add(u"Edit", 2063, u"");
  auto* width = Make<CSpinEditBox_Decimal_CustomForm>("SPN_D052_CustomFormWidth");
  ASSERT_NE(width, nullptr);
  struct Case {
    const char* units;
    const char16_t* typed;
    const char16_t* bound;
    const char* stored;
  };
  // The bound is converted to the unit shown and then back for storing, which can cost a tenth.
  // The maximum of 2970 is 11.69 inches, and 11.69 times 254 is 2969.26, stored as 2969. The
  // minimum shows as 3.54 inches, which would convert to 899, yet 900 is stored and the setting
  // stays inside its range. In points, 842 comes back as 2970.
  const Case cases[] = {
      {"Millimeter", u"20.0", u"90.0", "900"},   {"Millimeter", u"400.0", u"297.0", "2970"},
      {"Inches", u"3.00", u"3.54", "900"},       {"Inches", u"12.00", u"11.69", "2969"},
      {"Point", u"200", u"255", "900"},          {"Point", u"900", u"842", "2970"},
  };
  CMsgInfo refresh(kMsgRefreshControls, 0, 0, page_->Window());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.units) + " " + std::to_string(std::u16string(c.typed).size()));
    Set("Units", c.units);
    // Each row starts from a size inside the range, so the bound found afterwards comes from this
    // row.
    ASSERT_EQ(data_.SetCurrentOptionInt("CustomFormWidth", 2100), S_OK);
    Set("SaveCustomForm", "Disable");
    // The focus is moved away before the refresh, so the field takes the new unit instead of
    // keeping the text of the row before.
    SetFocus(other);
    width->OnPageActivate(&refresh);
    SetFocus(edit);
    SetWindowTextW(edit, c.typed);
    Recorder::Clear();
    SetFocus(other);
    CMsgInfo leave(WM_COMMAND, MAKEWPARAM(2065, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit), page_->Window());
    width->OnCommand(&leave);
    // An ASSERT, because the first text is read next and would not exist without a message.
    ASSERT_EQ(MessageTitles(), std::vector<std::u16string>{u"Custom Form Size"});
    const std::u16string text = MessageTexts()[0];
    EXPECT_NE(text.find(c.typed), std::u16string::npos);
    EXPECT_NE(text.find(c.bound), std::u16string::npos);
    WCHAR buffer[32] = {};
    GetWindowTextW(edit, buffer, 32);
    EXPECT_EQ(std::u16string(buffer), c.bound);
    EXPECT_EQ(Get("CustomFormWidth"), c.stored);
    // The corrected size counts as a change, so Save is enabled although it was disabled at the
    // start of the row.
    EXPECT_EQ(Get("SaveCustomForm"), "Enable");
  }
}

// A width field whose range is narrower than its setting's (up to 200.0 mm), as the PostScript
// custom page can make it.
class CNarrowWidthField : public CSpinEditBox_Decimal_CustomForm {
 public:
  using CSpinEditBox_Decimal_CustomForm::CSpinEditBox_Decimal_CustomForm;
  int GetMaxValue() const override {
    // A base value above 2970 is passed on; one up to 2970 is replaced by 2000. The lower bound is
    // not touched.
    const int maximum = CSpinEditBox_Decimal_CustomForm::GetMaxValue();
    return maximum > 2970 ? maximum : 2000;  // an unbounded parse keeps its own limit
  }
};

// "DisplayOversizedPaper" "On" lets a number above the field's range through validation as typed
// (in the unit shown); "Off" refuses it, and a number below the range is refused either way.
TEST_F(CustomFormTest, OversizedPaperCommitsTheTypedNumber) {
  HWND edit = page_->Add(u"Edit", 2065, u"");
  page_->Add(u"msctls_updown32", 2066, u"");
  // Made directly and not through Make, since the catalogue does not know this class.
  CNarrowWidthField width(&context_, &data_, page_->Window(), "SPN_D052_CustomFormWidth", 1, 10);
  ASSERT_TRUE(width.Initialize(nullptr));
  CMsgInfo refresh(kMsgRefreshControls, 0, 0, page_->Window());
  ASSERT_EQ(data_.SetCurrentOptionInt("CustomFormWidth", 1500), S_OK);
  width.OnPageActivate(&refresh);
  struct Case {
    const char* oversized;
    const char* units;
    const char16_t* typed;
    bool accepted;
    const char* stored;
  };
  // The rows build on each other: a refused number leaves the value of the row before, so 2540
  // from the 10.00 inch row is also expected after the last two. The 250.0 mm lie between the
  // field's 200.0 and the setting's 297.0, so only the switch decides. At 50.0 mm the minimum of
  // 90.0 refuses.
  const Case cases[] = {
      {"Off", "Millimeter", u"250.0", false, "1500"}, {"On", "Millimeter", u"250.0", true, "2500"},
      {"On", "Inches", u"10.00", true, "2540"},       {"On", "Millimeter", u"50.0", false, "2540"},
      {"On", "Millimeter", u"-5.0", false, "2540"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.oversized) + " " + c.units + " " + Get("CustomFormWidth"));
    Set("DisplayOversizedPaper", c.oversized);
    Set("Units", c.units);
    SetWindowTextW(edit, c.typed);
    // Validate is called on its own, without a focus change, and both gives the verdict and
    // commits an accepted number.
    EXPECT_EQ(width.Validate(), c.accepted);
    EXPECT_EQ(Get("CustomFormWidth"), c.stored);
  }
}

TEST_F(CustomFormTest, TheRangeTextFollowsTheUnitAndTheSeparator) {
  HWND item = page_->Add(u"Static", 2077, u"");
  auto* info = Make<CStaticText_FormInfo>("TXT_D052_CustomFormInfo");
  ASSERT_NE(info, nullptr);
  CMsgInfo refresh(kMsgRefreshControls, 0, 0, page_->Window());
  // Binds the text control to its page before the unit changes; the loop then only refreshes it.
  info->OnPageActivate(&refresh);
  struct Case {
    const char* units;
    const char* comma;
    const char16_t* text;
  };
  // The limits are those of the description, converted: 900 tenths of a millimetre are 3.54 inches
  // and 4320 are 17.01. Millimetres carry one decimal, inches two and points none.
  const Case cases[] = {
      {"Inches", ".", u"Width: 3.54 - 11.69 inch, Length: 5.83 - 17.01 inch"},
      {"Point", ".", u"Width: 255 - 842 pt, Length: 419 - 1225 pt"},
      {"Millimeter", ".", u"Width: 90.0 - 297.0 mm, Length: 148.0 - 432.0 mm"},
  };
  for (const Case& c : cases) {
    Set("Units", c.units);
    info->UpdateFromDspInfo(&refresh);
    WCHAR buffer[128] = {};
    GetWindowTextW(item, buffer, 128);
    EXPECT_EQ(std::u16string(buffer), c.text) << c.units;
  }
  // The unit is still millimetres from the last row. The separator replaces the point inside each
  // number, while the comma between width and length stays as it is.
  ASSERT_EQ(data_.SetCurrentOptionW("DecimalComma", u","), S_OK);
  EXPECT_EQ(info->RangeText(0), u"Width: 90,0 - 297,0 mm, Length: 148,0 - 432,0 mm");
}

TEST_F(CustomFormTest, ThePreviewFollowsTheLargestSheetAndSurvivesMissingMaxima) {
  SIZE size{};
  // The height of 100 is kept and the width follows the sheet: 100 x 2970 / 4320 is 68.75, cut to
  // 68.
  ASSERT_TRUE(FitPreviewToSheet(100, 100, 2970, 4320, size));
  EXPECT_EQ(size.cx, 68);
  EXPECT_EQ(size.cy, 100);
  RECT outline{};
  // The form is scaled by the same sheet: 2100 x 68 / 2970 gives 48, and 2970 x 100 / 4320 gives
  // 68.
  ASSERT_TRUE(PreviewOutline(68, 100, 2970, 4320, 2100, 2970, outline));
  EXPECT_EQ(outline.right, 48);
  EXPECT_EQ(outline.bottom, 68);
  // The largest sheet itself is drawn inside the control.
  ASSERT_TRUE(PreviewOutline(68, 100, 2970, 4320, 2970, 4320, outline));
  // Plain scaling would put the bottom edge at 100, the control's own height, so the outline has
  // to be held back to stay visible.
  EXPECT_LT(outline.bottom, 100);
  // Without usable maxima nothing is resized or drawn, and nothing loops.
  for (double maximum : {0.0, -10.0, 5.0}) {
    EXPECT_FALSE(FitPreviewToSheet(100, 100, maximum, 4320, size)) << maximum;
    EXPECT_FALSE(FitPreviewToSheet(100, 100, 2970, maximum, size)) << maximum;
  }
  EXPECT_FALSE(PreviewOutline(68, 100, 0, 4320, 2100, 2970, outline));
  EXPECT_FALSE(PreviewOutline(68, 100, 2970, -1, 2100, 2970, outline));
}

// The form's own name may contain parentheses, so the search has to take the last pair: "A (b)
// (8.5 x 11 in)" gives the size and not "b". Without a closing parenthesis the rest of the text is
// taken, and without an opening one the column stays empty.
TEST_F(CustomFormTest, SizeColumnIsTheLastParenthesisedPart) {
  EXPECT_EQ(FormSizeColumn(u"Mine (100.0 x 150.0 mm)"), u"100.0 x 150.0 mm");
  EXPECT_EQ(FormSizeColumn(u"A (b) (8.5 x 11 in)"), u"8.5 x 11 in");
  EXPECT_EQ(FormSizeColumn(u"No size"), u"");
  EXPECT_EQ(FormSizeColumn(u"Open (only"), u"only");
  EXPECT_EQ(FormSizeColumn(u"Empty ()"), u"");
}

}  // namespace
}  // namespace Qvpf
