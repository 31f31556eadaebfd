// The watermark editor over the sample printer: what OK refuses and where the focus goes, what it
// clears and stores; the font and colour dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/system_folders.h"
#include "platform/machine/machine.h"
#include "platform/user/common_dialogs.h"
#include "platform/user/dialog_script.h"
#include "platform/user/recorder.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/dsp_base.h"
#include "ui/core/pages/open_dlg_command.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/dialogs/dialog_classes.h"
#include "ui/dialogs/tab_dialog_classes.h"
#include "ui/dialogs/tests/refusing_watermark_list.h"
#include "ui/dialogs/watermark_editor_controls.h"
#include "ui/dialogs/watermark_list.h"
#include "ui/dialogs/watermark_preview.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace Qvpf {
namespace {

// Runs the watermark editor dialog from scripted clicks and typing over the sample printer's data,
// then checks its answer, the message boxes, the final focus and the settings left behind. A test
// first writes the settings the editor starts from, then calls Open, which clears the recorder,
// installs the script and runs the dialog. Titles and FocusAtEnd read that same recorder, so they
// speak for the latest run. The font and Defaults buttons are also built and called directly,
// without the dialog around them. The settings, the watermark list and the machine's script knobs
// are shared by successive runs inside a test, so each run sets again what it depends on.
constexpr char kEditor[] = "DLG_D026_EditWatermark";

class WatermarkEditorTest : public test::SampleDataMgrTest {
 protected:
  // The list is dropped before the base fixture builds its data and fetched only once data_ has
  // its resources and printer.
  void SetUp() override {
    ResetWaterMarkListForTest();
    SampleDataMgrTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the lines below would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    RegisterDialogClasses();
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    data_.SetResourceHandler(resources_.get());
    data_.SetPrinterHandle(printer_);
    list_ = GetWaterMarkList(&data_);
    ASSERT_NE(list_, nullptr);
    // FocusAtEnd parses this dialog dump, so the recorder is asked for it here; TearDown withdraws
    // the request.
    qv::user::Recorder::SetWanted(qv::user::kDialogDumpCall);
    context_.SetPermission(true);
  }
  // Undoes SetUp while data_ still exists. The resource handler is detached because data_ belongs
  // to the base fixture and outlives resources_, which is destroyed with this class.
  void TearDown() override {
    qv::user::Recorder::SetWanted("");
    ResetWaterMarkListForTest();
    data_.SetResourceHandler(nullptr);
    SampleDataMgrTest::TearDown();
  }

  // ASSERT in a helper leaves only the helper: after a failed write the test is marked as failed
  // but goes on running.
  void Set(const std::string& feature, const std::string& value) {
    ASSERT_EQ(data_.SetValue(feature, value), S_OK) << feature << "=" << value;
  }
  void SetWide(const std::string& feature, const std::u16string& value) {
    ASSERT_EQ(SetTextValue(&data_, feature, value), S_OK) << feature;
  }
  // The status of the read is not checked. The value starts empty, so a setting that yields
  // nothing compares as an empty string.
  std::string Get(const std::string& feature) {
    std::string value;
    data_.GetValue(feature, value);
    return value;
  }
  std::u16string Wide(const std::string& feature) {
    std::u16string value;
    data_.GetCurrentOptionW(feature, value);
    return value;
  }
  std::u16string Text(UINT id) {
    std::u16string text;
    data_.GetResourceString(id, text);
    return text;
  }
  // Stores user watermarks "User 1" .. "User n".
  void AddUsers(int count) {
    // Save takes the settings as they stand and the name as an argument. It is the caller who
    // afterwards makes one of these watermarks the current one through kWmName.
    for (int i = 1; i <= count; ++i) {
      SetWide(kWmText, u"text");
      ASSERT_EQ(list_->Save(&data_, u"User " + qv::Utf8ToUtf16(std::to_string(i))), S_OK);
    }
  }
  // Steps are separated by semicolons and address items by id, as in "type:#41002=Words;ok";
  // answers go to the message boxes in turn. The result is the dialog's own: 1 when OK closed it,
  // 2 when it was cancelled.
  int Open(const std::string& steps, const std::string& answers = "") {
    // Clearing first keeps boxes and dumps of an earlier run out of Titles and FocusAtEnd.
    qv::user::Recorder::Clear();
    qv::Machine::Current().SetKnob(qv::user::kDialogScript, steps);
    qv::user::Recorder::SetMessageBoxScript(answers);
    ActionDialog request;
    request.layout = kEditor;
    return opener_.OpenActionDialog(&context_, &data_, request);
  }
  // The titles of the message boxes shown, in order.
  std::vector<std::u16string> Titles() {
    std::vector<std::u16string> titles;
    // A recorded MessageBoxW holds its text at index 0 and its title at index 1, hence the size
    // check before the title is taken.
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && call.texts.size() > 1) titles.push_back(call.texts[1]);
    return titles;
  }
  // The item that had the focus as the dialog ended, by its id; 0 for none.
  int FocusAtEnd() {
    // Searches the dumps line by line for the first one marked " focus" and returns the number
    // that line begins with. A dump without such a line is passed over.
    for (const auto& call : qv::user::Recorder::Calls()) {
      if (call.function != qv::user::kDialogDumpCall || call.texts.size() != 2) continue;
      std::istringstream dump(qv::Utf16ToUtf8(call.texts[1]));
      // The marker guarantees a character other than a blank, so find_first_not_of finds a
      // position; atoi then reads the id and stops at the first character that is not a digit.
      for (std::string line; std::getline(dump, line);)
        if (line.find(" focus") != std::string::npos) return std::atoi(line.c_str() + line.find_first_not_of(' '));
    }
    return 0;
  }

  // Owned here, while data_ gets only the plain pointer.
  std::unique_ptr<CResourceHandler> resources_;
  // Not owned. After UseWaterMarkListForTest puts another list in place this pointer must be
  // fetched again, as the last test does.
  CWaterMarkList* list_ = nullptr;
  CSystemUIInfo context_{nullptr, nullptr, nullptr, kDocumentSheet};
  CDspDialogOpener opener_;
};

// Each case rebuilds the list, sets the name being edited, runs one script and compares answer,
// titles and focus. Where OK should refuse, the script continues with "cancel": the expected 2
// shows that OK left the dialog open, since an accepted OK would have answered 1.
TEST_F(WatermarkEditorTest, OkRefusesWithItsMessageAndFocusOrStoresWhatTheTypeUses) {
  // The expected titles come from the printer's own resources. The checks below make sure that the
  // compared ones are present or differ, so a case cannot pass on the wrong box.
  const std::u16string predefinedTitle = Text(4071), fullTitle = Text(4018), overwriteTitle = Text(4020),
                       pictureTitle = Text(4073);
  ASSERT_FALSE(predefinedTitle.empty());
  ASSERT_FALSE(pictureTitle.empty());
  ASSERT_NE(predefinedTitle, pictureTitle);
  ASSERT_NE(fullTitle, overwriteTitle);
  struct Case {
    const char* what;
    // Ten fills the user's part of the list; two leaves room and gives a second name to collide
    // with.
    int users;
    const char* isNew;
    // Written to kWmName before the dialog opens; the script then types the new name over it.
    std::u16string oldName;
    std::string steps;
    std::string answers;
    std::vector<std::u16string> titles;
    int answer;
    int focus;  // 0: not checked
  };
  const std::string name = "type:#41002=";
  // With ten user watermarks both a new one and a new name for an existing one are refused as
  // full. Typing another user watermark's name brings the overwrite question instead, and typing
  // the watermark's own name brings no box at all.
  const Case cases[] = {
      {"predefined name", 0, "False", u"Mine", name + "Confidential;ok;cancel", "", {predefinedTitle}, 2, 0},
      {"new with a full list", 10, "True", u"", name + "Fresh;ok;cancel", "", {fullTitle}, 2, 0},
      {"rename with a full list", 10, "False", u"User 1", name + "Renamed;ok;cancel", "", {fullTitle}, 2, 41002},
      {"another user watermark's name, cancelled",
       2,
       "False",
       u"User 1",
       name + "User 2;ok;cancel",
       "IDCANCEL",
       {overwriteTitle},
       2,
       41002},
      {"another user watermark's name, confirmed",
       2,
       "False",
       u"User 1",
       name + "User 2;ok",
       "IDOK",
       {overwriteTitle},
       1,
       0},
      {"picture without a file", 0, "True", u"", name + "Pic;click:#1276;ok;cancel", "", {pictureTitle}, 2, 41011},
      {"editing the same user watermark", 2, "False", u"User 1", name + "User 1;ok", "", {}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptying the list can also reset the current watermark's settings, and AddUsers overwrites
    // the text, so the old name and the new flag are set only after both.
    ASSERT_EQ(list_->DeleteAll(&data_), S_OK);
    AddUsers(c.users);
    SetWide(kWmName, c.oldName);
    Set("IsNewWatermark", c.isNew);
    EXPECT_EQ(Open(c.steps, c.answers), c.answer);
    EXPECT_EQ(Titles(), c.titles);
    if (c.focus) {
      EXPECT_EQ(FocusAtEnd(), c.focus);
    }
  }
}

// Three runs, one for each watermark type, each starting from values that its type should not
// keep. The settings are read after OK, so they show what was cleared as well as what was stored.
TEST_F(WatermarkEditorTest, OkClearsWhatTheTypeDoesNotUseAndStoresTheWatermark) {
  const std::u16string defaultText = Text(21091);
  ASSERT_FALSE(defaultText.empty());
  // Text: no picture, scale 100, the usual time format; the list's choice goes back to none. Each
  // starts from another value, as when a picture watermark is retyped as text.
  Set("IsNewWatermark", "False");
  SetWide(kWmBitmap, u"C:\\pics\\logo.bmp");
  Set("wmScale", "50");
  Set("wmTimeFormat", "Date");
  Set("Watermark", "User1");
  Set("IsOpenWatermarkDialog", "True");
  EXPECT_EQ(Open("type:#41002=Words;type:#41004=Hello;ok"), 1);
  EXPECT_TRUE(list_->IsUserDefined(u"Words"));
  EXPECT_EQ(Wide(kWmText), u"Hello");
  EXPECT_EQ(Wide(kWmBitmap), u"");
  EXPECT_EQ(Get("wmScale"), "100");
  EXPECT_EQ(Get("wmTimeFormat"), "DateAndTime");
  EXPECT_EQ(Get("Watermark"), "None");
  EXPECT_EQ(Get("IsOpenWatermarkDialog"), "False");

  // Time stamp: the text goes back to the default.
  Set("IsNewWatermark", "True");
  // Some text is typed before the click that switches to the time stamp, so that there is
  // something for OK to replace with the default.
  EXPECT_EQ(Open("type:#41002=Clock;type:#41004=Ignored;click:#1277;ok"), 1);
  EXPECT_EQ(Get("wmType"), "TimeStamp");
  EXPECT_EQ(Wide(kWmText), defaultText);

  // A picture: border, angle, colour and font back to neutral; on PostScript a transparent picture
  // goes to the background.
  Set("IsNewWatermark", "False");
  Set("PDLKind", "PS");
  Set("WatermarkOptions", "Transparency");
  ASSERT_EQ(data_.SetCurrentOptionInt("wmColor", 0x123456), S_OK);
  LOGFONTW defaultFont{};
  list_->Load(&data_, {});
  ASSERT_EQ(data_.GetFeatureData("wmLogfont", &defaultFont, sizeof(defaultFont)), S_OK);
  // The font just read is the reference for the later checks. Height and weight are moved away
  // from it, to 36 and 700, so that their return is visible.
  LOGFONTW font = defaultFont;
  font.lfHeight = 36;
  font.lfWeight = 700;
  ASSERT_EQ(data_.SetFeatureData("wmLogfont", &font, sizeof(font)), S_OK);
  SetWide(kWmBitmap, u"C:\\pictures\\stamp.bmp");
  EXPECT_EQ(Open("type:#41002=Picture;click:#1276;select:#1294=Square;ok"), 1);
  EXPECT_EQ(Get("wmType"), "Bitmap");
  EXPECT_EQ(Get("wmBorder"), "Off");
  EXPECT_EQ(Get("wmAngle"), "0");
  EXPECT_EQ(Get("wmColor"), "0");
  LOGFONTW stored{};
  ASSERT_EQ(data_.GetFeatureData("wmLogfont", &stored, sizeof(stored)), S_OK);
  EXPECT_EQ(stored.lfHeight, defaultFont.lfHeight);
  EXPECT_EQ(stored.lfWeight, defaultFont.lfWeight);
  EXPECT_EQ(Wide(kWmBitmap), u"C:\\pictures\\stamp.bmp");
  EXPECT_EQ(Get("WatermarkOptions"), "Background");
}

}  // namespace
}  // namespace Qvpf

namespace Qvpf {
namespace {

// Checks first the conversion from stored points to screen pixels, then the font and colour
// choices made inside the editor, both accepted and cancelled.
TEST_F(WatermarkEditorTest, FontAndColourDialogsStoreTheChoiceAndACancelChangesNothing) {
  LOGFONTW font{};
  font.lfHeight = 72;
  // Copies the five letters only; the terminating zero comes from the structure's zero
  // initialisation.
  std::char_traits<char16_t>::copy(font.lfFaceName, u"Arial", 5);
  ASSERT_EQ(data_.SetFeatureData("wmLogfont", &font, sizeof(font)), S_OK);
  // The dialog works in pixels of the screen: 72 points are 96 pixels at 96 dpi.
  CButton_OpenStampFont button(&context_, &data_, nullptr, "BTN_D026_wmOpenStampFont", kEditor);
  LOGFONTW pixels{};
  ASSERT_TRUE(button.LoadLogFont(pixels));
  // 72 points at 96 dpi are 72 * 96 / 72 = 96 pixels. The minus sign is the LOGFONT convention for
  // a character height, as opposed to a cell height.
  EXPECT_EQ(pixels.lfHeight, -96);

  Set("IsNewWatermark", "False");
  SetWide(kWmName, u"Mine");
  qv::Machine::Current().SetKnob(qv::user::kChooseFontScript, "Arial,36");
  EXPECT_EQ(Open("click:#1278;cancel"), 2);
  bool asked = false;
  for (const auto& call : qv::user::Recorder::Calls())
    if (call.function == "ChooseFontW") {
      asked = true;
      EXPECT_EQ(call.flags, 0x42043u);
    }
  // Without this the flag check in the loop would pass unnoticed if the font dialog had not been
  // opened at all.
  EXPECT_TRUE(asked);
  LOGFONTW stored{};
  // The cancel of the editor puts the settings back: the choice is seen in the dialog's command only
  // through OK.
  qv::Machine::Current().SetKnob(qv::user::kChooseFontScript, "Arial,36");
  EXPECT_EQ(Open("click:#1278;ok"), 1);
  ASSERT_EQ(data_.GetFeatureData("wmLogfont", &stored, sizeof(stored)), S_OK);
  // The setting is kept in points: 36 comes back as 36, not as the 48 pixels it takes at 96 dpi.
  EXPECT_EQ(stored.lfHeight, 36);

  ASSERT_EQ(data_.SetCurrentOptionInt("wmColor", 0x0000FF), S_OK);
  // OK needs a name to store under, so it is set before each run and not left to what the previous
  // one did.
  SetWide(kWmName, u"Mine");
  qv::Machine::Current().SetKnob(qv::user::kChooseColorScript, "cancel");
  EXPECT_EQ(Open("click:#1279;ok"), 1);
  // 0x0000FF is 255: the colour dialog was cancelled, so the editor's OK stores the colour that
  // was there before.
  EXPECT_EQ(Get("wmColor"), "255");
  SetWide(kWmName, u"Mine");
  qv::Machine::Current().SetKnob(qv::user::kChooseColorScript, "10,20,30");
  EXPECT_EQ(Open("click:#1279;ok"), 1);
  // A COLORREF holds red in its lowest byte: 10, 20, 30 are 0x0A, 0x14, 0x1E and together give
  // 0x1E140A, which is 1971210.
  EXPECT_EQ(Get("wmColor"), std::to_string(0x1E140A));
}

// The sample's data with "wmLogfont"'s size limits or its stored font answered as a broken
// description or store would.
class CFontLimitsDataMgr : public CDataMgr {
 public:
  // A keyword missing from this map is answered with a failure and not looked up in the sample, so
  // a case can take away one limit and keep the other.
  std::map<std::string, std::vector<std::string>> limits;  // "*MinValue:" / "*MaxValue:" when present
  // Affects reading the font through this manager only; writing it is left to the base class.
  bool fontUnreadable = false;

  // Answers the two size limits of "wmLogfont" from the map and passes every other feature or
  // keyword to the base class.
  HRESULT GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                            std::vector<std::string>& values) override {
    if (feature == "wmLogfont" && (keyword == "*MinValue:" || keyword == "*MaxValue:")) {
      auto it = limits.find(keyword);
      if (it == limits.end()) return E_FAIL;
      values = it->second;
      return S_OK;
    }
    return CDataMgr::GetFeatureKeyword(feature, keyword, values);
  }
  HRESULT GetFeatureData(const std::string& feature, void* buffer, DWORD size) override {
    // The font store answers only its own size; a description giving the font another one fails so.
    if (feature == "wmLogfont" && fontUnreadable) return E_INVALIDARG;
    return CDataMgr::GetFeatureData(feature, buffer, size);
  }
};

// The button works on a manager with altered answers, while the test writes and checks the font
// through data_. Both stand on the same model manager, so a size stored through one is seen
// through the other.
TEST_F(WatermarkEditorTest, TheFontDialogKeepsToTheLimitsAndIsNotShownWithoutThem) {
  using Limits = std::map<std::string, std::vector<std::string>>;
  const Limits sample{{"*MinValue:", {"8"}}, {"*MaxValue:", {"300"}}};
  struct Case {
    const char* what;
    Limits limits;
    bool fontUnreadable;
    const char* answers;
    bool shown;
    // 72 is also the size each case starts from and serves as the sign for "nothing stored", so no
    // case may choose 72 itself.
    LONG stored;  // points; 72 when nothing was stored
  };
  // In the first case 7 is below the minimum of 8 and 301 above the maximum of 300, so two answers
  // are refused before 300, the limit itself, is accepted.
  const Case cases[] = {
      {"sizes 8 to 300: 7 and 301 are refused", sample, false, "Arial,7;Arial,301;Arial,300", true, 300},
      {"no \"*MaxValue:\"", {{"*MinValue:", {"8"}}}, false, "Arial,36", false, 72},
      {"no \"*MinValue:\"", {{"*MaxValue:", {"300"}}}, false, "Arial,36", false, 72},
      {"a minimum not below the maximum", {{"*MinValue:", {"300"}}, {"*MaxValue:", {"300"}}}, false, "Arial,36",
       false, 72},
      {"limits that are not numbers", {{"*MinValue:", {"eight"}}, {"*MaxValue:", {"300"}}}, false, "Arial,36", false,
       72},
      {"a stored font of another size", sample, true, "Arial,36", false, 72},
      {"the dialog cancelled", sample, false, "cancel", true, 72},
  };
  CFontLimitsDataMgr data;
  data.SetModelMgr(&Manager());
  data.SetLayoutHandler(&layout_);
  data.SetCstHandler(cst_.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LOGFONTW font{};
    font.lfHeight = 72;
    std::char_traits<char16_t>::copy(font.lfFaceName, u"Arial", 5);
    // Restores the starting size, since an earlier case may have stored another one.
    ASSERT_EQ(data_.SetFeatureData("wmLogfont", &font, sizeof(font)), S_OK);
    data.limits = c.limits;
    data.fontUnreadable = c.fontUnreadable;
    qv::user::Recorder::Clear();
    qv::Machine::Current().SetKnob(qv::user::kChooseFontScript, c.answers);
    CButton_OpenStampFont button(&context_, &data, nullptr, "BTN_D026_wmOpenStampFont", kEditor);
    // The command reports success only when a size was stored; a cancelled dialog and one not
    // shown both give false.
    EXPECT_EQ(button.OpenCommonDialog(), c.stored != 72);
    int shown = 0, refused = 0;
    for (const auto& call : qv::user::Recorder::Calls()) {
      shown += call.function == "ChooseFontW";
      refused += call.function == "FontDialogRefused";
    }
    // Refused sizes are answered again within the same dialog, so even the case with three answers
    // counts one call.
    EXPECT_EQ(shown, c.shown ? 1 : 0);
    EXPECT_EQ(refused, c.stored == 300 ? 2 : 0);
    LOGFONTW stored{};
    ASSERT_EQ(data_.GetFeatureData("wmLogfont", &stored, sizeof(stored)), S_OK);
    EXPECT_EQ(stored.lfHeight, c.stored);
  }
  // Cases that do not show the dialog leave their answer unread, so the knob is cleared at the
  // end.
  qv::Machine::Current().ClearKnob(qv::user::kChooseFontScript);
}

}  // namespace
}  // namespace Qvpf

namespace Qvpf {
namespace {

// The script switches to the picture type, then presses the file button, item 41011. The test
// checks the stored path, what the file dialog was asked with, and the flag that makes the preview
// ignore the next mouse event.
TEST_F(WatermarkEditorTest, ThePictureButtonStoresTheChosenFileAndThePreviewSkipsTheClosingClick) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\pics", nullptr));
  HANDLE file = CreateFileW(u"C:\\pics\\stamp.bmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  // The file dialog is expected to start in the process's current folder, so that folder is set to
  // a known one.
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\pics"));
  Set("IsNewWatermark", "False");
  SetWide(kWmName, u"Mine");
  // The flag is static and outlives a dialog. It is cleared here so that a true value later can
  // only come from this run, and again afterwards so that it does not reach the next one.
  CBitmapCtrl_WatermarkPreview::IgnoreNextMouseEvent(false);
  qv::Machine::Current().SetKnob(qv::user::kFileDialogScript, "C:\\pics\\stamp.bmp");
  EXPECT_EQ(Open("click:#1276;click:#41011;ok"), 1);
  EXPECT_EQ(Wide(kWmBitmap), u"C:\\pics\\stamp.bmp");
  EXPECT_TRUE(CBitmapCtrl_WatermarkPreview::IgnoringNextMouseEvent());
  bool asked = false;
  for (const auto& call : qv::user::Recorder::Calls())
    if (call.function == "GetOpenFileNameW") {
      asked = true;
      EXPECT_EQ(call.flags, CButton_OpenSelectBitmap::kFlags);
      // Fatal, because the next lines index the initial folder and the filter.
      ASSERT_GE(call.texts.size(), 3u);
      EXPECT_EQ(call.texts[1], u"C:\\pics");  // the initial folder: the process's current one
      EXPECT_NE(call.texts[2].find(u"*.bmp"), std::u16string::npos) << qv::Utf16ToUtf8(call.texts[2]);
    }
  EXPECT_TRUE(asked);
  CBitmapCtrl_WatermarkPreview::IgnoreNextMouseEvent(false);

  // A cancelled dialog keeps the file.
  qv::Machine::Current().SetKnob(qv::user::kFileDialogScript, "cancel");
  SetWide(kWmName, u"Mine");
  // No click on the picture type is needed this time: the settings still hold it from the run
  // before.
  EXPECT_EQ(Open("click:#41011;ok"), 1);
  EXPECT_EQ(Wide(kWmBitmap), u"C:\\pics\\stamp.bmp");
  CBitmapCtrl_WatermarkPreview::IgnoreNextMouseEvent(false);
}

// Calls the Defaults button directly on prepared settings. A new or a user watermark gets the
// default text as both text and name, while one that began as a predefined watermark gets that
// watermark's text back and keeps the name typed for it.
TEST_F(WatermarkEditorTest, DefaultRestoresTheWatermarkKeepsTheNameAndResetsThePreview) {
  std::vector<std::string> colourDefault;
  ASSERT_EQ(data_.GetFeatureKeyword("wmPreviewInColor", "DefaultOption", colourDefault), S_OK);
  ASSERT_FALSE(colourDefault.empty());
  // The preview starts with the colour option that is not the default, so the reset is a visible
  // change.
  const std::string otherColour = colourDefault.front() == "On" ? "Off" : "On";
  const std::u16string defaultText = Text(21091);
  struct Case {
    const char* what;
    const char* isNew;
    std::u16string oldName, name;
    std::u16string wantText, wantName;
  };
  const Case cases[] = {
      {"a new watermark", "True", u"", u"Mine", defaultText, defaultText},
      {"a user watermark", "False", u"Mine", u"Mine", defaultText, defaultText},
      {"a predefined watermark keeps its new name", "False", u"Confidential", u"My Secret", u"CONFIDENTIAL",
       u"My Secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set("IsNewWatermark", c.isNew);
    // No dialog is opened here, so the test itself provides the name the watermark had before
    // editing.
    SetWide("wmOldName", c.oldName);
    SetWide(kWmName, c.name);
    SetWide(kWmText, u"Typed");
    // The job's paper and the preview's differ beforehand, so finding A3 afterwards shows that the
    // preview took over the job's.
    Set("PaperSize", "A3");
    Set("wmPreviewPaperSize", "A4");
    Set("wmPreviewInColor", otherColour);
    CButton_DefaultWatermark button(&context_, &data_, nullptr, "BTN_D026_Defaults", kEditor, 0);
    EXPECT_EQ(button.ResetToDefault(), 1);
    EXPECT_EQ(Wide(kWmText), c.wantText);
    EXPECT_EQ(Wide(kWmName), c.wantName);
    EXPECT_EQ(Get("wmPreviewPaperSize"), "A3");
    EXPECT_EQ(Get("wmPreviewInColor"), colourDefault.front());
  }
}

// First the two ways of leaving the name box without a usable name, then the anchor buttons, where
// choosing another anchor sets both offsets to zero and choosing the current one does not.
TEST_F(WatermarkEditorTest, ANameOfBlanksComesBackAndAnotherAnchorZeroesTheOffsets) {
  const std::u16string lengthTitle = Text(4095);
  ASSERT_FALSE(lengthTitle.empty());
  Set("IsNewWatermark", "False");
  SetWide(kWmName, u"Mine");
  // Leaving a name of blanks brings message 96 and the focus back: the focus step itself fails.
  EXPECT_EQ(Open("type:#41002=   ;focus:#41004;ok"), 2);
  EXPECT_EQ(Titles(), std::vector<std::u16string>{lengthTitle});
  EXPECT_EQ(FocusAtEnd(), 41002);
  // The blanks did not reach the settings: the earlier name is still there.
  EXPECT_EQ(Wide(kWmName), u"Mine");
  // Emptied, the box has no name to store the watermark under: OK refuses and stays.
  EXPECT_EQ(Open("type:#41002=;ok;cancel"), 2);
  EXPECT_EQ(Titles(), std::vector<std::u16string>{lengthTitle});
  EXPECT_EQ(FocusAtEnd(), 41002);

  Set("wmPosition", "Center");
  // Offsets the offset boxes show exactly in either unit (1 and -0.5 inch).
  ASSERT_EQ(data_.SetCurrentOptionInt("wmHorizontal", 254), S_OK);
  // The offsets count tenths of a millimetre: 254 is 25.4 mm or 1 inch, and -127 is -12.7 mm or
  // half an inch the other way.
  ASSERT_EQ(data_.SetCurrentOptionInt("wmVertical", -127), S_OK);
  SetWide(kWmName, u"Mine");
  EXPECT_EQ(Open("click:#1284;ok"), 1);  // the same anchor keeps them
  EXPECT_EQ(Get("wmHorizontal"), "254");
  SetWide(kWmName, u"Mine");
  // Item 1280 is the left top anchor, while 1284 above is the centre that was already set.
  EXPECT_EQ(Open("click:#1280;ok"), 1);
  EXPECT_EQ(Get("wmPosition"), "LeftTop");
  EXPECT_EQ(Get("wmHorizontal"), "0");
  EXPECT_EQ(Get("wmVertical"), "0");
}

}  // namespace
}  // namespace Qvpf

namespace Qvpf {
namespace {

// The replacement list refuses one save and takes the next. The first run therefore goes through a
// refused OK and an accepted one in the same dialog, which shows whether the refusal left the
// typed values intact.
TEST_F(WatermarkEditorTest, AWatermarkTheListCannotStoreIsToldAndKeepsTheTypedValues) {
  const std::u16string notStoredTitle = Text(4178);
  ASSERT_FALSE(notStoredTitle.empty());
  UseWaterMarkListForTest(std::make_unique<test::CRefusingWaterMarkList>(&data_, 1));
  // The earlier pointer belongs to the list that was just replaced.
  list_ = GetWaterMarkList(&data_);
  Set("IsNewWatermark", "False");
  SetWide(kWmName, u"Mine");
  SetWide("wmOldName", u"Mine");
  SetWide(kWmText, u"Typed words");
  SetWide(kWmBitmap, u"C:\\pics\\stamp.bmp");
  // Storing a picture sets angle, colour and font back to neutral. These three start from other
  // values, so a refused save that failed to give them back would show in the checks below.
  Set("wmAngle", "45");
  ASSERT_EQ(data_.SetCurrentOptionInt("wmColor", 0x123456), S_OK);
  LOGFONTW font{};
  ASSERT_EQ(data_.GetFeatureData("wmLogfont", &font, sizeof(font)), S_OK);
  font.lfHeight = 36;
  ASSERT_EQ(data_.SetFeatureData("wmLogfont", &font, sizeof(font)), S_OK);

  // Stored as a picture the store refuses: the user is told, and the editor stays. Switched back to
  // text, the watermark is stored with the text, angle, colour and font typed before.
  EXPECT_EQ(Open("click:#1276;ok;click:#1275;ok"), 1);
  // A single title for two OKs: only the first was refused.
  EXPECT_EQ(Titles(), std::vector<std::u16string>{notStoredTitle});
  EXPECT_TRUE(list_->IsUserDefined(u"Mine"));
  EXPECT_EQ(Get("wmType"), "Text");
  EXPECT_EQ(Wide(kWmText), u"Typed words");
  EXPECT_EQ(Get("wmAngle"), "45");
  EXPECT_EQ(Get("wmColor"), std::to_string(0x123456));
  LOGFONTW stored{};
  ASSERT_EQ(data_.GetFeatureData("wmLogfont", &stored, sizeof(stored)), S_OK);
  EXPECT_EQ(stored.lfHeight, 36);

  // Refused again, the editor stays with the focus on the name until the user gives up.
  UseWaterMarkListForTest(std::make_unique<test::CRefusingWaterMarkList>(&data_, 1));
  // The previous list has used up its one refusal, so a new one was installed and is fetched here.
  list_ = GetWaterMarkList(&data_);
  SetWide(kWmName, u"Other");
  // This time the script gives up after the refusal, so the answer is 2 and the name is not in the
  // list.
  EXPECT_EQ(Open("ok;cancel"), 2);
  EXPECT_EQ(Titles(), std::vector<std::u16string>{notStoredTitle});
  EXPECT_EQ(FocusAtEnd(), CDlgEditWatermark::kNameItem);
  EXPECT_FALSE(list_->IsUserDefined(u"Other"));
}

}  // namespace
}  // namespace Qvpf
