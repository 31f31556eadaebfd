// The accounting, secure print and user-details dialogs of the sample printer, opened as the
// plug-in's callers open them (the pages' dialog opener) and driven by dialog scripts: what they
// refuse and with which message, what their boxes enable, cut and mask, and what OK or Cancel leaves.
#include "ui/dialogs/accounting_dialogs.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler_override.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/feature_computed.h"
#include "platform/base/utf.h"
#include "platform/com/com.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/recorder.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/dsp_base.h"
#include "ui/core/pages/open_dlg_command.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/dialogs/dialog_classes.h"

namespace Qvpf {
namespace {

class AccountingDialogsTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    SampleDataMgrTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterDialogClasses();
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    data_.SetResourceHandler(resources_.get());
    context_.SetPermission(true);
    context_.SetDialogOpener(&opener_);
    qv::user::Recorder::Clear();
    qv::user::Recorder::SetWanted(kControlRecordCall);
  }
  void TearDown() override {
    qv::user::Recorder::SetWanted("");
    data_.SetResourceHandler(nullptr);
    resources_.reset();
    SampleDataMgrTest::TearDown();
  }

  void Set(const std::string& feature, const std::string& value) {
    ASSERT_EQ(data_.SetValue(feature, value), S_OK) << feature << "=" << value;
  }
  void SetText(const std::string& feature, const std::u16string& value) {
    ASSERT_EQ(SetTextValue(&data_, feature, value), S_OK) << feature;
  }
  std::string Get(const std::string& feature) {
    std::string value;
    data_.GetValue(feature, value);
    return value;
  }
  std::u16string GetText(const std::string& feature) {
    std::u16string value;
    data_.GetCurrentOptionW(feature, value);
    return value;
  }
  // Runs the dialog with the user's steps; its answer.
  int Open(const std::string& layout, const std::string& steps, IDataMgr_UI* dataMgr = nullptr) {
    qv::user::Recorder::Clear();
    qv::Machine::Current().SetKnob(qv::user::kDialogScript, steps);
    ActionDialog request;
    request.layout = layout;
    return opener_.OpenActionDialog(&context_, dataMgr ? dataMgr : &data_, request);
  }
  // The titles of the message boxes shown, in order.
  std::vector<std::string> MessageTitles() {
    std::vector<std::string> titles;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && call.texts.size() > 1) titles.push_back(qv::Utf16ToUtf8(call.texts[1]));
    return titles;
  }
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && !call.texts.empty()) texts.push_back(qv::Utf16ToUtf8(call.texts[0]));
    return texts;
  }
  // The window of a layout item as the dialog ended, as the window dump shows it.
  std::string ItemAtEnd(const std::string& item) {
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == kControlRecordCall && call.texts.size() == 6 && qv::Utf16ToUtf8(call.texts[1]) == item)
        return qv::Utf16ToUtf8(call.texts[5]);
    return "no record of " + item;
  }

  // The line of dialog item `id` in the dump of the dialog as it ended; empty when none.
  std::string DumpLineAtEnd(int id) {
    const std::string start = std::to_string(id) + " ";
    for (const auto& call : qv::user::Recorder::Calls()) {
      if (call.function != qv::user::kDialogDumpCall || call.texts.size() != 2) continue;
      std::istringstream dump(qv::Utf16ToUtf8(call.texts[1]));
      for (std::string line; std::getline(dump, line);) {
        line.erase(0, line.find_first_not_of(' '));
        if (line.rfind(start, 0) == 0) return line;
      }
    }
    return {};
  }

  std::unique_ptr<CResourceHandler> resources_;
  CSystemUIInfo context_{nullptr, nullptr, nullptr, kDocumentSheet};
  CDspDialogOpener opener_;
};

TEST_F(AccountingDialogsTest, SecurePrintPasscodeNeedsTheFewestDigitsTheDeviceAsks) {
  struct Case {
    const char* minimum;
    const char* passcode;
    int answer;
  };
  const Case cases[] = {
      {"6", "12345", IDCANCEL},  // refused, then cancelled
      {"6", "123456", IDOK},
      {"4", "1234", IDOK},
      {"8", "1234567", IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.minimum) + " " + c.passcode);
    // A cancel without a user id sends the job back to normal printing, where the passcode is dimmed.
    Set("JobType", "SecurePrint");
    Set("MinDigitPasscode", c.minimum);
    SetText("SecurePrintPasscode", u"");
    const bool refused = c.answer == IDCANCEL;
    EXPECT_EQ(Open("DLG_D002_SecurePrint", std::string("type:#1070=user01;type:#1072=") + c.passcode +
                                                 (refused ? ";ok;cancel" : ";ok")),
              c.answer);
    const auto texts = MessageTexts();
    // A refusal: message 55 once, with the minimum, and the previous (empty) text back.
    ASSERT_EQ(texts.size(), refused ? 1u : 0u);
    if (!refused) {
      EXPECT_EQ(GetText("SecurePrintPasscode"), qv::Utf8ToUtf16(c.passcode));
      continue;
    }
    EXPECT_NE(texts[0].find(std::string("must have ") + c.minimum + " digits"), std::string::npos) << texts[0];
    const std::string box = ItemAtEnd("EDT_D002_SecurePrintPasscode");
    EXPECT_EQ(box.rfind("1072 Edit \"\" ", 0), 0u) << box;
  }
}

TEST_F(AccountingDialogsTest, ClearingTheUserIdEmptiesThePasscodeAndDisablesItsBox) {
  Set("JobType", "SecurePrint");
  Set("MinDigitPasscode", "4");
  // Where the device holds no jobs (not QNT) the dialog may end without a user id; the passcode went
  // with it and its box was disabled, so OK did not check it.
  Set("PDLKind", "PCL");
  SetText("SecurePrintPasscode", u"9999");
  EXPECT_EQ(Open("DLG_D002_SecurePrint", "type:#1070=user01;type:#1072=1234;type:#1070=;ok"), IDOK);
  EXPECT_EQ(GetText("SecurePrintPasscode"), u"");
  EXPECT_NE(ItemAtEnd("EDT_D002_SecurePrintPasscode").find(" disabled"), std::string::npos)
      << ItemAtEnd("EDT_D002_SecurePrintPasscode");
  EXPECT_TRUE(MessageTitles().empty());
  // The box's text went too: with an id typed again the passcode box is empty, so OK is refused
  // (too few digits) rather than storing the old passcode.
  EXPECT_EQ(Open("DLG_D002_SecurePrint", "type:#1070=user01;type:#1072=1234;type:#1070=;type:#1070=user02;ok"),
            IDCANCEL);
  EXPECT_EQ(GetText("SecurePrintPasscode"), u"");
  EXPECT_EQ(ItemAtEnd("EDT_D002_SecurePrintPasscode").rfind("1072 Edit \"\" ", 0), 0u)
      << ItemAtEnd("EDT_D002_SecurePrintPasscode");

  // On QNT an empty user id is refused (07); the cancel of a dialog that opened without one says
  // that the job goes back to normal printing (16).
  Set("PDLKind", "QNT");
  EXPECT_EQ(Open("DLG_D002_SecurePrint", "type:#1070=user01;type:#1070=;ok;cancel"), IDCANCEL);
  EXPECT_EQ(MessageTitles().size(), 2u);
  EXPECT_EQ(Get("JobType"), "NormalPrint");

  // Typed again, the id enables the passcode box.
  Set("JobType", "SecurePrint");
  EXPECT_EQ(Open("DLG_D002_SecurePrint", "type:#1070=user02;type:#1072=4321;ok"), IDOK);
  EXPECT_EQ(GetText("SecurePrintUserID"), u"user02");
  EXPECT_EQ(GetText("SecurePrintPasscode"), u"4321");
  EXPECT_TRUE(MessageTitles().empty());
  // A cancel of a dialog that opened with a user id says nothing and keeps the job type.
  EXPECT_EQ(Open("DLG_D002_SecurePrint", "type:#1070=;cancel"), IDCANCEL);
  EXPECT_TRUE(MessageTitles().empty());
  EXPECT_EQ(GetText("SecurePrintUserID"), u"user02");
  EXPECT_EQ(Get("JobType"), "SecurePrint");
}

// The sample print dialog asks for the user id only. On QNT an empty id is refused (07) and the
// dialog stays; its cancel then sends the job back to normal printing (16). A cancel puts back what
// the dialog opened with.
TEST_F(AccountingDialogsTest, SamplePrintNeedsAUserIdButNoPasscode) {
  Set("PDLKind", "QNT");
  Set("JobType", "SamplePrint");
  SetText("SecurePrintPasscode", u"");
  EXPECT_EQ(Open("DLG_D003_SamplePrint", "ok;cancel"), IDCANCEL);
  EXPECT_EQ(MessageTitles().size(), 2u);
  EXPECT_EQ(Get("JobType"), "NormalPrint");

  Set("JobType", "SamplePrint");
  EXPECT_EQ(Open("DLG_D003_SamplePrint", "type:#1070=user07;ok"), IDOK);
  EXPECT_TRUE(MessageTitles().empty()) << "no passcode is asked for";
  EXPECT_EQ(GetText("SecurePrintUserID"), u"user07");
  EXPECT_EQ(GetText("SecurePrintPasscode"), u"");

  EXPECT_EQ(Open("DLG_D003_SamplePrint", "type:#1070=other;cancel"), IDCANCEL);
  EXPECT_EQ(GetText("SecurePrintUserID"), u"user07");
  EXPECT_EQ(Open("DLG_D003_SamplePrint", "type:#1070=;cancel"), IDCANCEL);
  EXPECT_TRUE(MessageTitles().empty()) << "it opened with a user id";
  EXPECT_EQ(Get("JobType"), "SamplePrint");

  // Other device languages take the job without a user id.
  Set("PDLKind", "PCL");
  EXPECT_EQ(Open("DLG_D003_SamplePrint", "type:#1070=;ok"), IDOK);
  EXPECT_TRUE(MessageTitles().empty());
  EXPECT_EQ(GetText("SecurePrintUserID"), u"");
}

TEST_F(AccountingDialogsTest, UserIdsAreMeasuredInBytesOfTheDevicesCodePage) {
  // The feature set's code page is 932: a full-width letter takes two bytes.
  test::CTestPage page;
  page.Add(u"Edit", 1072, u"");
  CEditBox_SecurePrintUserID box(&context_, &data_, page.Window(), "EDT_D002_SecurePrintPasscode");  // 4..8
  box.Initialize(nullptr);
  box.UpdateFromDspInfo(nullptr);
  EXPECT_FALSE(box.IsValidText(u"\uFF21\uFF22\uFF23\uFF24\uFF25")) << "five full-width letters are ten bytes";
  EXPECT_TRUE(box.IsValidText(u"\uFF21\uFF22\uFF23\uFF24"));
  EXPECT_TRUE(box.IsValidText(u"abcdefgh"));
  EXPECT_FALSE(box.IsValidText(u"abc")) << "under the minimum";
  EXPECT_TRUE(box.IsValidText(u"")) << "an empty id passes";
  EXPECT_FALSE(box.IsValidText(u"    ")) << "blanks only";

  // Typed, the id is cut to what fits: 31 bytes hold fifteen full-width letters.
  std::string letters;
  for (int i = 0; i < 20; ++i) letters += "\xEF\xBC\xA1";  // U+FF21
  EXPECT_EQ(Open("DLG_D002_SecurePrint", "type:#1070=" + letters + ";type:#1072=1234;ok"), IDOK);
  EXPECT_EQ(GetText("SecurePrintUserID"), std::u16string(15, u'\uFF21'));
}

TEST_F(AccountingDialogsTest, TheJobOwnerIsNeverBlankAndAnEmptyOwnerStopsTheAccountingOk) {
  test::CTestPage page;
  page.Add(u"Edit", 1204, u"");
  CEditBox_JobOwnerName owner(&context_, &data_, page.Window(), "EDT_D001_JobOwnerName");
  owner.Initialize(nullptr);
  owner.UpdateFromDspInfo(nullptr);
  EXPECT_FALSE(owner.IsValidText(u"   "));
  EXPECT_TRUE(owner.IsValidText(u"Jane"));
  EXPECT_TRUE(owner.IsValidText(u""));

  // With the owner typed in, an empty box stops OK with message 75, though every control validates.
  Set("SpecifyJobOwnerName_User", "EnterName");
  EXPECT_EQ(Open("DLG_D001_Accounting", "ok;cancel"), IDCANCEL);
  EXPECT_EQ(MessageTitles().size(), 1u);
  EXPECT_EQ(Open("DLG_D001_Accounting", "type:#1204=Jane;ok"), IDOK);
  EXPECT_EQ(GetText("JobOwnerName_User"), u"Jane");
  EXPECT_TRUE(MessageTitles().empty());
}

TEST_F(AccountingDialogsTest, TheLoginNameIsShownReadOnlyCutWholeToItsBytes) {
  auto& machine = qv::Machine::Current();
  machine.SetKnob(qv::knob::kAnsiCodePage, "932");
  const std::u16string forty(40, u'\u3042');  // hiragana: two bytes each in code page 932
  machine.SetKnob(qv::knob::kUser, qv::Utf16ToUtf8(forty));
  EXPECT_EQ(CEditBox_JobOwnerName_Init::LoginName(&data_, 32), std::u16string(16, u'\u3042'));
  EXPECT_EQ(CEditBox_JobOwnerName_Init::LoginName(&data_, 31), std::u16string(15, u'\u3042'))
      << "a double-byte character is never split";
  EXPECT_EQ(CEditBox_JobOwnerName_Init::LoginName(&data_, 0), forty) << "no maximum, no cut";
  // A name the ANSI code page cannot hold would name another owner.
  machine.SetKnob(qv::knob::kAnsiCodePage, "1252");
  EXPECT_EQ(CEditBox_JobOwnerName_Init::LoginName(&data_, 32), u"(user name unavailable)");

  machine.SetKnob(qv::knob::kUser, "jdoe");
  Set("SpecifyJobOwnerName_User", "LoginName");
  EXPECT_EQ(Open("DLG_D001_Accounting", "type:#1204=other;ok"), IDOK);
  const std::string box = ItemAtEnd("EDT_D001_JobOwnerName");
  EXPECT_EQ(box.rfind("1204 Edit \"jdoe\" ", 0), 0u) << box;
  EXPECT_NE(box.find(" read-only"), std::string::npos) << box;
}

TEST_F(AccountingDialogsTest, ChangingHowTheOwnerIsGivenEmptiesTheModesPassword) {
  struct Case {
    const char* mode;
    const char* password;
  };
  for (const Case& c : {Case{"User", "JobOwnerNamePassword_User"}, Case{"Administrator", "JobOwnerNamePassword_Admin"}}) {
    SCOPED_TRACE(c.mode);
    Set("AccountMode", c.mode);
    Set("SpecifyJobOwnerName_User", "LoginName");
    SetText("JobOwnerNamePassword_User", u"secret1");
    SetText("JobOwnerNamePassword_Admin", u"secret2");
    EXPECT_EQ(Open("DLG_D001_Accounting", "select:#1202=Enter Name;type:#1204=Jane;ok"), IDOK);
    EXPECT_EQ(Get("SpecifyJobOwnerName_User"), "EnterName");
    EXPECT_EQ(GetText(c.password), u"");
    EXPECT_TRUE(MessageTitles().empty()) << "made without asking";
  }
  EXPECT_EQ(GetText("JobOwnerNamePassword_User"), u"secret1") << "the other mode's password stays";
}

TEST_F(AccountingDialogsTest, WithoutTheAccountingToolItsOptionIsHiddenAndLeft) {
  Set("AccountingSystem", "UseTool");
  EXPECT_EQ(Open("DLG_D001_Accounting", "cancel"), IDCANCEL);
  const std::string list = ItemAtEnd("CMB_D001_AccountingSystem");
  EXPECT_EQ(list.find("Accounting Tool"), std::string::npos) << list;
  EXPECT_NE(list.find("*\"Off\""), std::string::npos) << list;
}

// A user who may not change the sheet keeps the Defaults button in user mode, and it resets only
// that user's own account settings; with the right to change the sheet, or in administrator mode,
// the button is the plain one over the whole dialog.
TEST_F(AccountingDialogsTest, WithoutTheRightToChangeTheSheetDefaultsResetOnlyTheUsersAccount) {
  struct Case {
    const char* name;
    bool permission;
    const char* mode;
    bool buttonEnabled;
    bool usersOwn;     // the user-mode settings alone, also those the dialog does not show
    bool wholeDialog;  // every setting of the dialog
  };
  const Case cases[] = {
      {"restricted user", false, "User", true, true, false},
      {"restricted administrator", false, "Administrator", false, false, false},
      {"user who may change the sheet", true, "User", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context_.SetPermission(c.permission);
    Set("AccountMode", c.mode);
    Set("AccountingSystem", "UseDevice");
    Set("AccountPopup_User", "On");
    Set("HideJobOwnerName_User", "True");
    Set("SpecifyJobOwnerName_User", "EnterName");
    SetText("JobOwnerName_User", u"Jane");
    SetText("BillingID_User", u"4711");
    SetText("BillingIDPassword_User", u"1234");
    SetText("BillingID_Admin", u"0815");
    EXPECT_EQ(Open("DLG_D001_Accounting", "click:#1214;ok"), IDOK);
    EXPECT_EQ(ItemAtEnd("BTN_D001_Defaults").find(" disabled") == std::string::npos, c.buttonEnabled)
        << ItemAtEnd("BTN_D001_Defaults");
    EXPECT_EQ(Get("AccountPopup_User") == "Off", c.usersOwn);
    EXPECT_EQ(Get("HideJobOwnerName_User") == "False", c.usersOwn);
    const bool shown = c.usersOwn || c.wholeDialog;
    EXPECT_EQ(Get("SpecifyJobOwnerName_User") == "LoginName", shown);
    EXPECT_EQ(GetText("JobOwnerName_User").empty(), shown);
    EXPECT_EQ(GetText("BillingID_User").empty(), shown);
    EXPECT_EQ(GetText("BillingIDPassword_User").empty(), shown);
    EXPECT_EQ(Get("AccountingSystem") != "UseDevice", c.wholeDialog) << Get("AccountingSystem");
    EXPECT_EQ(GetText("BillingID_Admin"), u"0815") << "another mode's settings stay";
  }
}

// A refused user id names its length in the device's terms: on a multifunction device the bytes
// and double-byte characters (24), elsewhere the box's caption and its characters (05). The billing
// id is a user id too.
TEST_F(AccountingDialogsTest, ARefusedUserIdSaysWhatTheDeviceTakes) {
  struct Case {
    const char* layout;
    const char* device;
    const char* title;
    const char* text;
  };
  const Case cases[] = {
      {"EDT_D002_SecurePrintUserID", "MF", "Text Too Long",
       "Secure Print User ID must be 0 to 31 single-byte characters (15 double-byte"},
      {"EDT_D002_SecurePrintUserID", "MFP", "Invalid Text", "\"Secure Print User ID:\" must be 0 to 31 characters"},
      {"EDT_D001_BillingID", "MF", "Text Too Long", "Billing ID must be"},
      {"EDT_D001_BillingID", "Printer", "Invalid Text", "\"Billing ID:\" must be 0 to 32 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " on " + c.device);
    Set("pfsst_DeviceType", c.device);
    test::CTestPage page;
    const bool secure = std::string(c.layout) == "EDT_D002_SecurePrintUserID";
    HWND window = page.Add(u"Edit", secure ? 1070 : 1210, u"");
    page.Add(u"Static", secure ? 1071 : 1211, u"");
    std::unique_ptr<CEditBoxMBCS_UserID> box;
    if (secure) box = std::make_unique<CEditBox_SecurePrintUserID>(&context_, &data_, page.Window(), c.layout);
    else box = std::make_unique<CEditBox_BillingID>(&context_, &data_, page.Window(), c.layout);
    box->Initialize(nullptr);
    box->UpdateFromDspInfo(nullptr);
    SetWindowTextW(window, u"   ");
    qv::user::Recorder::Clear();
    EXPECT_FALSE(box->Validate()) << "blanks only";
    ASSERT_EQ(MessageTitles(), std::vector<std::string>{c.title});
    EXPECT_NE(MessageTexts()[0].find(c.text), std::string::npos) << MessageTexts()[0];
  }
}

TEST_F(AccountingDialogsTest, UserDetailsAskForTheIdentityTheAccountingChooses) {
  Set("MinDigitPasscode", "6");
  Set("AccountIDSelection", "UseAll");
  Set("SelectAccountingID", "None");
  Set("DisplayPreviousAccountSettings_User", "True");
  SetText("JobOwnerName_Popup", u"kept");
  // A billing id is asked for: OK is disabled until one is typed; a short passcode brings 55 once.
  EXPECT_EQ(Open("DLG_D030_EnterUserDetails", "type:#1218=4711;type:#1220=12;ok;type:#1220=123456;ok"), IDOK);
  EXPECT_EQ(MessageTitles().size(), 1u);
  EXPECT_EQ(Get("AccountSpecify"), "BillingID");
  EXPECT_EQ(GetText("BillingID_Popup"), u"4711");
  EXPECT_EQ(GetText("JobOwnerName_Popup"), u"kept");
  EXPECT_EQ(Open("DLG_D030_EnterUserDetails", "cancel"), IDCANCEL);
  EXPECT_EQ(ItemAtEnd("BTN_D030_OK").find(" disabled"), std::string::npos) << "the billing id is there";

  // Emptied, the billing id disables OK, the passcode box and its caption.
  EXPECT_EQ(Open("DLG_D030_EnterUserDetails", "type:#1218=;ok;cancel"), IDCANCEL);
  EXPECT_NE(ItemAtEnd("BTN_D030_OK").find(" disabled"), std::string::npos) << ItemAtEnd("BTN_D030_OK");
  EXPECT_NE(ItemAtEnd("EDT_D030_BillingIDPassword_Popup").find(" disabled"), std::string::npos);
  qv::user::Recorder::SetWanted(std::string(kControlRecordCall) + "," + qv::user::kDialogDumpCall);
  EXPECT_EQ(Open("DLG_D030_EnterUserDetails", "type:#1218=;cancel"), IDCANCEL);
  const std::string caption = DumpLineAtEnd(1221);
  EXPECT_NE(caption.find(" disabled"), std::string::npos) << "the passcode's caption: " << caption;
  qv::user::Recorder::SetWanted(kControlRecordCall);

  // Without the previous settings the dialog opens at the defaults; the owner name is what is asked for.
  Set("DisplayPreviousAccountSettings_User", "False");
  Set("AccountIDSelection", "UserID_AccountID");
  Set("AccountMode", "User");
  Set("SelectAccountingID", "UserID");
  Set("HideJobOwnerName_User", "True");
  EXPECT_EQ(Open("DLG_D030_EnterUserDetails", "cancel"), IDCANCEL);
  const std::string owner = ItemAtEnd("EDT_D030_JobOwnerName_Popup");
  EXPECT_EQ(owner.rfind("1216 Edit \"\" ", 0), 0u) << owner;
  EXPECT_NE(owner.find(" password '*'"), std::string::npos) << owner;
  EXPECT_NE(ItemAtEnd("EDT_D030_BillingID_Popup").find(" password '*'"), std::string::npos);
  EXPECT_EQ(ItemAtEnd("EDT_D030_AccountID_Popup").find(" password"), std::string::npos);
  EXPECT_NE(ItemAtEnd("BTN_D030_OK").find(" disabled"), std::string::npos) << "no owner name yet";
  // The owner name is all this identity needs: the passcode box stays disabled without a billing id,
  // so its minimum length does not stand in the way.
  EXPECT_EQ(Open("DLG_D030_EnterUserDetails", "type:#1216=Jane;ok"), IDOK);
  EXPECT_TRUE(MessageTitles().empty());
  EXPECT_NE(ItemAtEnd("EDT_D030_BillingIDPassword_Popup").find(" disabled"), std::string::npos);
  EXPECT_EQ(GetText("JobOwnerName_Popup"), u"Jane");
}

// The sample's data as a description of another make answers it: its own feature set, features it
// lacks cannot be read, and display names of its own.
class COtherDescriptionDataMgr : public CDataMgr {
 public:
  std::string featureSet = "QV";
  std::set<std::string> missing;
  std::map<std::string, std::u16string> names;

  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    auto it = names.find(feature);
    if (it == names.end()) return CDataMgr::GetFeatureDisplayName(feature, name);
    name = it->second;
    return true;
  }

  HRESULT GetValue(const std::string& feature, std::string& value) override {
    if (missing.count(feature)) return E_FAIL;
    if (feature != "pfsst_FeatureSet") return CDataMgr::GetValue(feature, value);
    value = featureSet;
    return S_OK;
  }
};

// The outside accounting tool, installed: one object is its class factory and its instance.
class CInstalledAccountTool final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = this;
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    return outer ? CLASS_E_NOAGGREGATION : QueryInterface(iid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

class OtherDescriptionTest : public AccountingDialogsTest {
 protected:
  void SetUp() override {
    AccountingDialogsTest::SetUp();
    if (HasFatalFailure()) return;
    other_.SetModelMgr(&Manager());
    other_.SetLayoutHandler(&layout_);
    other_.SetCstHandler(cst_.get());
    other_.SetResourceHandler(resources_.get());
  }
  void TearDown() override {
    other_.SetResourceHandler(nullptr);
    AccountingDialogsTest::TearDown();
  }
  COtherDescriptionDataMgr other_;
};

// The billing password needs the fewest digits the device asks, up to twelve; " 0" asks none. A
// refusal names the password, puts the previous text back and keeps the dialog open.
TEST_F(AccountingDialogsTest, AShortBillingPasswordStopsTheAccountingOk) {
  struct Case {
    const char* minimum;
    const char* password;
    int answer;
  };
  const Case cases[] = {
      {"6", "12345", IDCANCEL},     {"6", "123456", IDOK}, {"12", "12345678901", IDCANCEL},
      {"12", "123456789012", IDOK}, {" 0", "1", IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.minimum) + " " + c.password);
    Set("AccountingSystem", "UseDevice");
    Set("MinDigitPasscode", c.minimum);
    SetText("BillingIDPassword_User", u"");
    const bool refused = c.answer == IDCANCEL;
    EXPECT_EQ(Open("DLG_D001_Accounting",
                   std::string("type:#1210=4711;type:#1212=") + c.password + (refused ? ";ok;cancel" : ";ok")),
              c.answer);
    const auto texts = MessageTexts();
    ASSERT_EQ(texts.size(), refused ? 1u : 0u);
    if (!refused) {
      EXPECT_EQ(GetText("BillingIDPassword_User"), qv::Utf8ToUtf16(c.password));
      continue;
    }
    EXPECT_EQ(texts[0].rfind(std::string("Billing Password must have ") + c.minimum + " digits", 0), 0u) << texts[0];
    const std::string box = ItemAtEnd("EDT_D001_BillingIDPassword");
    EXPECT_EQ(box.rfind("1212 Edit \"\" ", 0), 0u) << box;
  }
}

}  // namespace
}  // namespace Qvpf

namespace Qvpf {
namespace {

// The accounting tool is offered only on the "QV" feature set: elsewhere it is hidden even where it
// is installed, and a setting that chose it falls back to none.
TEST_F(OtherDescriptionTest, TheAccountingToolIsOfferedOnlyOnTheQvFeatureSet) {
  CInstalledAccountTool tool;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kAccountToolClsid, &tool, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  struct Case {
    const char* featureSet;
    bool offered;
    const char* chosen;  // the list's selection as the dialog ends
  };
  const Case cases[] = {
      {"QV", true, "*\"Accounting Tool\""},
      {"QV2", false, "*\"Off\""},
      {"", false, "*\"Off\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("feature set '") + c.featureSet + "'");
    other_.featureSet = c.featureSet;
    Set("AccountingSystem", "UseTool");
    EXPECT_EQ(Open("DLG_D001_Accounting", "ok", &other_), IDOK);
    const std::string list = ItemAtEnd("CMB_D001_AccountingSystem");
    EXPECT_EQ(list.find("Accounting Tool") != std::string::npos, c.offered) << list;
    EXPECT_NE(list.find(c.chosen), std::string::npos) << list;
    EXPECT_EQ(Get("AccountingSystem"), c.offered ? "UseTool" : "None");
  }
  CoRevokeClassObject(cookie);
}

}  // namespace
}  // namespace Qvpf

namespace Qvpf {
namespace {

// Where the job owner is asked for, an empty name leaves OK disabled only when the accounting id
// choice is read and asks for no account id; typing and the button's own state answer alike, so
// the button does not flip between a keystroke and the next refresh.
TEST_F(OtherDescriptionTest, AnEmptyOwnerNameDisablesOkOnlyWhereTheAccountingIdChoiceAsksForIt) {
  struct Case {
    const char* what;
    const char* selection;  // null: the description has no such feature
    bool enabled;
  };
  const Case cases[] = {
      {"user id chosen", "UserID", false},
      {"account id chosen", "AccountID", true},
      {"no choice in the description", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set("AccountIDSelection", "UserID_AccountID");
    other_.missing.clear();
    if (c.selection) Set("SelectAccountingID", c.selection);
    else other_.missing.insert("SelectAccountingID");
    SetText("JobOwnerName_Popup", u"");
    EXPECT_EQ(Open("DLG_D030_EnterUserDetails", "type:#1216=Jane;type:#1216=;cancel", &other_), IDCANCEL);
    EXPECT_EQ(ItemAtEnd("BTN_D030_OK").find(" disabled") == std::string::npos, c.enabled) << ItemAtEnd("BTN_D030_OK");
  }
}

}  // namespace
}  // namespace Qvpf

namespace Qvpf {
namespace {

// The switches of the account mode in force mask the boxes with '*': "HideJobOwnerName_" the job
// owner and the billing id, "HideAccountID_" the account id; the other mode's switches mask nothing.
TEST_F(AccountingDialogsTest, TheModesOwnSwitchesMaskTheUserDetails) {
  struct Case {
    const char* mode;
    const char* on;
    bool owner;    // job owner and billing id masked
    bool account;  // account id masked
  };
  const Case cases[] = {
      {"User", "HideJobOwnerName_User", true, false},           {"User", "HideAccountID_User", false, true},
      {"Administrator", "HideJobOwnerName_Admin", true, false}, {"Administrator", "HideAccountID_Admin", false, true},
      {"Administrator", "HideJobOwnerName_User", false, false}, {"User", "HideAccountID_Admin", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " with " + c.on);
    Set("AccountMode", c.mode);
    for (const char* hide :
         {"HideJobOwnerName_User", "HideJobOwnerName_Admin", "HideAccountID_User", "HideAccountID_Admin"})
      Set(hide, "False");
    Set(c.on, "True");
    EXPECT_EQ(Open("DLG_D030_EnterUserDetails", "cancel"), IDCANCEL);
    auto masked = [this](const std::string& item) {
      return ItemAtEnd(item).find(" password '*'") != std::string::npos;
    };
    EXPECT_EQ(masked("EDT_D030_JobOwnerName_Popup"), c.owner);
    EXPECT_EQ(masked("EDT_D030_BillingID_Popup"), c.owner);
    EXPECT_EQ(masked("EDT_D030_AccountID_Popup"), c.account);
  }
}

}  // namespace
}  // namespace Qvpf

namespace Qvpf {
namespace {

// Rules that mark the billing password (level 7: shown, not dimmed) leave the box's own check out;
// OK still measures the password, and its message names the password of the mode in force.
class CMarkedPasswordHandler : public CCstHandler_Override {
 public:
  using CCstHandler_Override::CCstHandler_Override;
  int GetFeatureState(const std::string& feature) override {
    return feature == "BillingIDPassword_User" ? 7 : CCstHandler_Override::GetFeatureState(feature);
  }
};

TEST_F(OtherDescriptionTest, OkMeasuresAMarkedBillingPasswordAndNamesTheModesOwn) {
  CMarkedPasswordHandler marked(cst_.get());
  other_.SetCstHandler(&marked);
  other_.names = {{"BillingIDPassword_Admin", u"Administrator Billing Password"},
                  {"BillingIDPassword_User", u"User Billing Password"}};
  struct Case {
    const char* mode;
    const char* password;
    const char* named;  // null: accepted
  };
  const Case cases[] = {
      {"User", "123", "User Billing Password"},
      {"Administrator", "123", "Administrator Billing Password"},
      {"Administrator", "123456", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.password);
    Set("AccountMode", c.mode);
    Set("AccountingSystem", "UseDevice");
    Set("MinDigitPasscode", "6");
    SetText("BillingIDPassword_User", u"");
    const std::string steps =
        std::string("type:#1210=4711;type:#1212=") + c.password + (c.named ? ";ok;cancel" : ";ok");
    EXPECT_EQ(Open("DLG_D001_Accounting", steps, &other_), c.named ? IDCANCEL : IDOK);
    const auto texts = MessageTexts();
    ASSERT_EQ(texts.size(), c.named ? 1u : 0u);
    if (c.named) {
      EXPECT_EQ(texts[0].rfind(std::string(c.named) + " must have 6 digits", 0), 0u) << texts[0];
    }
  }
  other_.SetCstHandler(cst_.get());
}

}  // namespace
}  // namespace Qvpf

namespace Qvpf {
namespace {

// The job owner's password is empty or within its 4 to 16 characters.
TEST_F(AccountingDialogsTest, TheJobOwnersPasswordIsEmptyOrWithinItsLengths) {
  test::CTestPage page;
  page.Add(u"Edit", 1206, u"");
  CEditBox_JobOwnerNamePassword box(&context_, &data_, page.Window(), "EDT_D001_JobOwnerNamePassword");
  box.Initialize(nullptr);
  box.UpdateFromDspInfo(nullptr);
  const std::pair<std::u16string, bool> cases[] = {
      {u"", true},
      {u"123", false},
      {u"1234", true},
      {std::u16string(16, u'9'), true},
      {std::u16string(17, u'9'), false},
  };
  for (const auto& [text, valid] : cases) {
    SCOPED_TRACE(text.size());
    EXPECT_EQ(box.IsValidText(text), valid);
  }
}

// A document name typed is cut to the 31 bytes its feature holds in the device's code page (932:
// two bytes for a full-width letter), never within a character.
TEST_F(AccountingDialogsTest, ATypedDocumentNameIsCutToTheBytesItsFeatureHolds) {
  std::string fullWidth;
  for (int i = 0; i < 20; ++i) fullWidth += "\xEF\xBC\xA1";  // U+FF21
  const std::pair<std::string, std::u16string> cases[] = {
      {std::string(40, 'd'), std::u16string(31, u'd')},
      {fullWidth, std::u16string(15, u'\uFF21')},
      {"report", u"report"},
  };
  for (const auto& [typed, kept] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(Open("DLG_D005_SaveToMailbox", "type:#1078=" + typed + ";ok"), IDOK);
    EXPECT_EQ(GetText("RetrieveDocName"), kept);
  }
}

}  // namespace
}  // namespace Qvpf
