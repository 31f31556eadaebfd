// The address dialogs' controls: OK follows the typed text and the stored address, and the e-mail
// box lets the focus go to item 3604 unchecked.
#include "ui/controls/address_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

constexpr UINT kBox = 1390;
constexpr UINT kOk = 1391;

class AddressControlsTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    context_.SetPermission(true);
    page_ = std::make_unique<test::CTestPage>();
    box_ = page_->Add(u"Edit", kBox, u"");
    ok_ = page_->Add(u"Button", kOk, u"OK");
    cancel_ = page_->Add(u"Button", kEmailCancelItem, u"Cancel");
    for (const char* dialog : {"D027", "D075"}) {
      data_.layouts[std::string("EDT_") + dialog + "_Box"] = {19, {{"Resource", kBox}}, {}, ""};
      data_.layouts[std::string("BTN_") + dialog + "_OK"] = {8, {{"Resource", kOk}}, {}, ""};
    }
    data_.itemFeatures["EDT_D027_Box"] = "EMailAddress";
    data_.itemFeatures["EDT_D075_Box"] = "SpecifyURL";
    data_.itemFeatures["BTN_D027_OK"] = "EMailOk";
    data_.itemFeatures["BTN_D075_OK"] = "URLOk";
    for (const char* feature : {"EMailAddress", "SpecifyURL"})
      data_.features[feature] = {u"Address", {{"*MaxLength:", {"64"}}}, {}};
    data_.features["EMailOk"] = {u"OK", {}, {{"OK", u"OK"}}};
    data_.features["URLOk"] = {u"OK", {}, {{"OK", u"OK"}}};
  }
  void TearDown() override {
    page_.reset();
    MachineTest::TearDown();
  }
  // The user's typing: the new text, then the box hears of it.
  void Type(CEditBox& box, const char16_t* text) {
    SetWindowTextW(box_, text);
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(kBox, EN_UPDATE), reinterpret_cast<LPARAM>(box_), page_->Window());
    box.OnEditUpdate(&message);
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  test::CControlData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND box_ = nullptr, ok_ = nullptr, cancel_ = nullptr;
};

TEST_F(AddressControlsTest, OkIsEnabledExactlyWhileTheBoxHoldsText) {
  CEditBox_EmailAddress mail(&context_, &data_, page_->Window(), "EDT_D027_Box");
  CEditBox_URL url(&context_, &data_, page_->Window(), "EDT_D075_Box");
  for (CEditBox* box : {static_cast<CEditBox*>(&mail), static_cast<CEditBox*>(&url)}) {
    ASSERT_TRUE(box->Initialize(nullptr));
    EnableWindow(ok_, FALSE);
    Type(*box, u"h");
    EXPECT_TRUE(IsWindowEnabled(ok_));
    Type(*box, u"");
    EXPECT_FALSE(IsWindowEnabled(ok_));
  }
  // A dialog without the OK item: the typing still reaches the display info.
  data_.layouts.erase("BTN_D075_OK");
  Type(url, u"x");
  EXPECT_EQ(url.GetDspInfo()->GetText(), u"x");
}

TEST_F(AddressControlsTest, TheOkButtonIsDimmedWhileTheStoredAddressIsEmpty) {
  struct Case {
    bool url;
    const char16_t* stored;  // null: unreadable
    bool enabled;
  } cases[] = {{false, u"me@example.com", true}, {false, u"", false}, {false, nullptr, false},
               {true, u"http://example.com/", true}, {true, u"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url ? "url " : "mail ") + (c.stored ? "stored" : "unreadable"));
    data_.wideValues.clear();
    if (c.stored) data_.wideValues[c.url ? "SpecifyURL" : "EMailAddress"] = c.stored;
    std::unique_ptr<CButton> button;
    if (c.url) button = std::make_unique<CButton_URLOk>(&context_, &data_, page_->Window(), "BTN_D075_OK", "", 0);
    else button = std::make_unique<CButton_EmailAddressOk>(&context_, &data_, page_->Window(), "BTN_D027_OK", "", 0);
    ASSERT_TRUE(button->Initialize(nullptr));
    button->UpdateFromDspInfo(nullptr);
    EXPECT_EQ(IsWindowEnabled(ok_) != FALSE, c.enabled);
  }
  // A button whose feature the model lacks is hidden.
  data_.features.erase("URLOk");
  CButton_URLOk missing(&context_, &data_, page_->Window(), "BTN_D075_OK", "", 0);
  EXPECT_FALSE(missing.Initialize(nullptr));
  EXPECT_FALSE(IsWindowVisible(ok_));
}

TEST_F(AddressControlsTest, TheMailBoxLetsTheFocusGoToItsCancelUnchecked) {
  CEditBox_EmailAddress mail(&context_, &data_, page_->Window(), "EDT_D027_Box");
  ASSERT_TRUE(mail.Initialize(nullptr));
  SetFocus(box_);
  EXPECT_FALSE(mail.IsCancelFocus());
  EXPECT_TRUE(mail.Revalidate());
  EXPECT_EQ(GetFocus(), cancel_);
  EXPECT_TRUE(mail.IsCancelFocus());
}

}  // namespace
}  // namespace Qvpf
