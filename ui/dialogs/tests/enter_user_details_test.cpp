// The account popup of a job's start: what it answers, when the printer keeps what was typed, and
// the message a cancel brings.
#include "ui/dialogs/enter_user_details.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/win_path.h"
#include "platform/user/dialog_script.h"
#include "platform/user/recorder.h"
#include "ui/dialogs/tests/sample_dialog_fixture.h"

namespace Qvpf {
namespace {

// Records each save instead of writing the printer's settings.
class SavingDataMgr : public CDataMgr {
 public:
  std::vector<int> saved;
  HRESULT SaveSettings(HANDLE, int storeKind) override {
    saved.push_back(storeKind);
    return S_OK;
  }
};

// Runs the popup over the sample printer with its own data manager, so a test can see which saves
// the popup asks for. Messages come from the shared call recorder.
class EnterUserDetailsTest : public test::SampleDialogTest {
 protected:
  void SetUp() override {
    SampleDialogTest::SetUp();
    // A failed assertion in the base SetUp returns from that function alone, so this check keeps
    // the rest from running on a half-built fixture.
    if (HasFatalFailure()) return;
    popup_.SetModelMgr(&Manager());
    popup_.SetLayoutHandler(&layout_);
    popup_.SetCstHandler(cst_.get());
    popup_.SetResourceHandler(resources_.get());
    // Only the first pair names its type; the braced ones after it take the same type.
    for (const auto& [feature, option] : {std::pair{"AccountMode", "User"}, {"AccountIDSelection", "UserID"},
                                          {"SelectAccountingID", "UserID"}})
      ASSERT_EQ(popup_.SetValue(feature, option), S_OK) << feature;
  }
  // Filters the recorder's calls down to message boxes and takes the first text of each, in call
  // order. Calls recorded without texts are skipped before the index is used.
  std::vector<std::u16string> Messages() {
    std::vector<std::u16string> texts;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && !call.texts.empty()) texts.push_back(call.texts[0]);
    return texts;
  }

  // Passed to ShowEnterUserDetails in place of a plain data manager, so a save ends up in its
  // saved list.
  SavingDataMgr popup_;
};

const std::u16string kCancelled = u"The job was cancelled: the user details were not entered.";

TEST_F(EnterUserDetailsTest, TheAnswerDecidesAndTheTypedAccountIsKeptUnlessTheBrowserProtectsThePrinter) {
  const struct {
    const char* name;
    const char* script;
    bool protectedMode;
    int answer;
    std::vector<int> saved;
    std::vector<std::u16string> messages;
  } cases[] = {
      {"confirmed", "type:#1216=alice;ok", false, kUserDetailsTaken, {4}, {}},
      {"cancelled", "type:#1216=alice;cancel", false, kUserDetailsCancelled, {}, {kCancelled}},
      {"confirmed in a protected browser", "type:#1216=bob;ok", true, kUserDetailsTaken, {}, {}},
  };
  // The cases share one fixture, and the library copied for the protected case stays in place
  // afterwards. That case therefore has to come last.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.protectedMode) {
      const auto library = qv::HostPathFromWindows(u"C:\\Windows\\System32\\ieframe.dll");
      ASSERT_TRUE(library);
      std::filesystem::create_directories(library->parent_path());
      std::filesystem::copy_file(QV_FAKE_IEFRAME, *library, std::filesystem::copy_options::overwrite_existing);
    }
    // Both the save list and the recorder accumulate, so without clearing them the cancelled case
    // would still see the 4 saved by the confirmed one.
    popup_.saved.clear();
    qv::user::Recorder::Clear();
    qv::user::SetDialogScripts(c.script);
    EXPECT_EQ(ShowEnterUserDetails(&popup_, printer_, nullptr), c.answer);
    EXPECT_EQ(popup_.saved, c.saved);
    EXPECT_EQ(Messages(), c.messages);
  }
}

}  // namespace
}  // namespace Qvpf
