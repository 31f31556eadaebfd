// The ICC profile check over generated headers, and what the colour-profile page does with a stored
// file that no longer passes and with the files a user browses to, over the sample printer.
#include "ui/dialogs/colour_profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/user/combo_box.h"
#include "platform/user/common_dialogs.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/page_maker_table.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/dialogs/basic_tab_controls.h"
#include "ui/dialogs/tests/sample_dialog_fixture.h"

namespace Qvpf {
namespace {

using qv::user::Recorder;

// The trailing backslash lets a bare file name be appended as it stands; the folder is made anew
// in SetUp.
const std::u16string kFolder = u"C:\\Profiles\\";

// A 132-byte header: device class at 12, colour space at 16, connection space at 20, signature at 36.
std::string Header(const char* deviceClass, const char* colourSpace, const char* connection, const char* signature) {
  // All bytes not named below stay zero, so two headers differ only in the four tags passed in.
  std::string bytes(CCommCheckICCProFile::kHeaderSize, '\0');
  // Four bytes are copied without a terminator, so a tag must be padded to four characters: "RGB "
  // and not "RGB", which would put a zero byte into the field.
  std::memcpy(&bytes[12], deviceClass, 4);
  std::memcpy(&bytes[16], colourSpace, 4);
  std::memcpy(&bytes[20], connection, 4);
  std::memcpy(&bytes[36], signature, 4);
  return bytes;
}

// The baseline that passes with code 1; a failing row swaps one or more tags or cuts the length.
std::string ValidHeader() { return Header("mntr", "RGB ", "XYZ ", "acsp"); }

// Must return void, because ASSERT_* leaves the function with a plain return. That ends only this
// helper, so a caller goes on after a failure here.
void WriteBytes(const std::u16string& path, const std::string& bytes) {
  // CREATE_ALWAYS empties an older file of the same name, so no bytes of a longer one remain
  // behind the new header.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  // An empty string writes nothing and leaves a file of zero bytes, which the "empty" row relies
  // on.
  ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  // The file was opened with share mode 0, so it must be closed before the checker can open it by
  // its path.
  CloseHandle(file);
}

// The captions and texts of the message boxes shown so far.
std::vector<std::string> Messages() {
  // A recorded box holds its text first and its caption second; they are joined the other way
  // round, as "caption: text". The recorder keeps its calls until Clear, so a test that counts
  // boxes per step clears in between.
  std::vector<std::string> shown;
  for (const auto& call : Recorder::Calls())
    if (call.function == "MessageBoxW" && call.texts.size() > 1)
      shown.push_back(qv::Utf16ToUtf8(call.texts[1]) + ": " + qv::Utf16ToUtf8(call.texts[0]));
  return shown;
}

// Adds to the sample dialog fixture a profile folder and helpers for settings that hold UTF-16
// paths. The data object and the page window come from the base fixture.
class ColourProfileTest : public test::SampleDialogTest {
 protected:
  void SetUp() override {
    SampleDialogTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from there, so it has to be asked for here
    // before going on.
    if (HasFatalFailure()) return;
    // CreateDirectoryW also fails when the folder exists, so each test has to start on a file
    // system without it.
    ASSERT_TRUE(CreateDirectoryW(kFolder.c_str(), nullptr));
  }

  void SetPath(const std::string& feature, const std::u16string& path) {
    ASSERT_EQ(data_.SetCurrentOptionW(feature, path), S_OK);
  }
  // The string starts empty, so a getter that writes nothing reads as no stored file.
  std::u16string GetPath(const std::string& feature) {
    std::u16string path;
    data_.GetCurrentOptionW(feature, path);
    return path;
  }
  // Makes a new checker for each path, so the reason read afterwards belongs to this check alone.
  // The meaning is filled only when a caller asks for it.
  int Check(const std::u16string& path, std::string* meaning = nullptr) {
    CCommCheckICCProFile checker(&data_, "MonitorICCSetting");
    int code = 0;
    const bool valid = checker.Check(path, code);
    // Ties the two results together: true goes with 1 or 2, and false with the other codes.
    EXPECT_EQ(valid, code == 1 || code == 2) << qv::Utf16ToUtf8(path);
    // The code alone is too coarse: -6 stands for a wrong device class as well as a wrong colour
    // space. The checker's last reason tells them apart, so "prtr" gives "device class" and "CMYK"
    // gives "colour space".
    if (meaning) *meaning = DescribeProfileReason(checker.LastReason(), code);
    return code;
  }
};

// The order shows in rows with more than one possible verdict. The "bad signature" row also has a
// wrong class, colour space and connection space, yet gives -5. The 131-byte row keeps its valid
// signature at 36 and is one byte short of the header, so its -3 comes from the length.
TEST_F(ColourProfileTest, HeadersAreJudgedInTheirOrder) {
  const struct {
    const char* name;
    // A std::string and not a char pointer, since the headers contain zero bytes that would end a
    // C string.
    std::string bytes;
    int code;
    const char* meaning;
  } rows[] = {
      {"valid", ValidHeader(), 1, "valid acsp"},
      // The colour engine's variant by either of its names, as the renderer takes it.
      {"nicc", Header("mntr", "RGB ", "XYZ ", "nicc"), 2, "valid engine variant"},
      {"ticc", Header("mntr", "RGB ", "XYZ ", "ticc"), 2, "valid engine variant"},
      {"scanner in Lab", Header("scnr", "RGB ", "Lab ", "acsp"), 1, "valid acsp"},
      {"CMYK", Header("mntr", "CMYK", "XYZ ", "acsp"), -6, "colour space"},
      {"printer class", Header("prtr", "RGB ", "XYZ ", "acsp"), -6, "device class"},
      {"grey", Header("mntr", "GRAY", "XYZ ", "acsp"), -6, "colour space"},
      {"Luv connection", Header("mntr", "RGB ", "Luv ", "acsp"), -7, "connection space"},
      // The signature is read first: nothing else of a file without one counts.
      {"bad signature", Header("prtr", "CMYK", "Luv ", "xxxx"), -5, "signature"},
      {"131 bytes", ValidHeader().substr(0, 131), -3, "short"},
      {"empty", "", -3, "short"},
      // More than the header is no fault.
      {"header and tags", ValidHeader() + std::string(100000, '\x01'), 1, "valid acsp"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The row name is also the file name, so "CMYK" becomes C:\Profiles\CMYK.icm and no row
    // overwrites the file of another.
    const std::u16string path = kFolder + qv::Utf8ToUtf16(row.name) + u".icm";
    WriteBytes(path, row.bytes);
    std::string meaning;
    EXPECT_EQ(Check(path, &meaning), row.code);
    EXPECT_EQ(meaning, row.meaning);
  }
}

TEST_F(ColourProfileTest, PathsThatNameNoReadableFileAreRefusedBeforeAnyRead) {
  // Used only to read the limit, which the path lengths below are built from; Check makes its own
  // checkers.
  CCommCheckICCProFile checker(&data_, "MonitorICCSetting");
  const std::size_t limit = checker.GetMaxLength();
  EXPECT_EQ(limit, 200u);  // the description's "*MaxLength:", not the fall-back
  std::string meaning;
  EXPECT_EQ(Check(kFolder + u"missing.icm", &meaning), -2);
  EXPECT_EQ(meaning, "cannot open");
  // SetUp made this folder, so the refusal is not that of a missing path.
  EXPECT_EQ(Check(u"C:\\Profiles"), -2);  // a folder
  EXPECT_EQ(Check(u""), -10);
  // With a limit of 200 and a folder part of 12 characters this adds 189 letters, 201 in all, the
  // shortest path that is too long.
  const std::u16string tooLong = kFolder + std::u16string(limit + 1 - kFolder.size(), u'a');
  EXPECT_EQ(Check(tooLong, &meaning), -10);
  EXPECT_EQ(meaning, "path length");
  EXPECT_EQ(Check(std::u16string(5000, u'a')), -10);
  // A path just within the limit is opened (and here missing).
  EXPECT_EQ(Check(kFolder + std::u16string(limit - kFolder.size(), u'a')), -2);
}

TEST_F(ColourProfileTest, DevicesAndPipesAreNeverOpened) {
  // Files of these names exist here, so only the name can refuse them.
  for (const char16_t* name : {u"NUL", u"nul.icm", u"COM1.icm", u"lpt9", u"CON .icm", u"conout$"})
    WriteBytes(kFolder + name, ValidHeader());
  const std::u16string refused[] = {
      kFolder + u"NUL", kFolder + u"nul.icm", kFolder + u"COM1.icm", kFolder + u"lpt9", kFolder + u"CON .icm",
      kFolder + u"conout$", u"NUL", u"C:nul", u"COM1:", u"\\\\.\\COM1", u"\\\\.\\pipe\\profile",
      u"\\\\?\\pipe\\profile", u"\\\\.\\C:\\Profiles\\nul.icm"};
  for (const std::u16string& path : refused) {
    std::string meaning;
    // A device shares -2 and its meaning with a missing file, so a caller needs no separate case
    // for it.
    EXPECT_EQ(Check(path, &meaning), -2) << qv::Utf16ToUtf8(path);
    EXPECT_EQ(meaning, "cannot open") << qv::Utf16ToUtf8(path);
  }
  // Names that only begin like a device are files.
  for (const char16_t* name : {u"null.icm", u"COM10.icm", u"console.icm", u"com0.icm"}) {
    // The header is valid, so code 1 shows that the file was opened and read. COM10 and com0 mark
    // the edges of the port names: two digits, and a zero.
    WriteBytes(kFolder + name, ValidHeader());
    EXPECT_EQ(Check(kFolder + name), 1) << qv::Utf16ToUtf8(name);
  }
  // Only the text of the path is judged, for no good.icm is written in this test. The prefixes
  // alone do not make a device: a drive path or a UNC share behind them is still a file.
  EXPECT_FALSE(CCommCheckICCProFile::NamesDevice(u"\\\\?\\C:\\Profiles\\good.icm"));
  EXPECT_FALSE(CCommCheckICCProFile::NamesDevice(u"\\\\.\\C:\\Profiles\\good.icm"));
  EXPECT_FALSE(CCommCheckICCProFile::NamesDevice(u"\\\\?\\UNC\\server\\share\\good.icm"));
}

TEST_F(ColourProfileTest, TheColourSettingsPagesAndControlsAreMadeByTheirOwnClasses) {
  // A nested sheet makes its pages and controls through the maker tables: without these entries the
  // pages would be plain pages that neither check profiles nor tell the edge-erase rules.
  const PropPageMaker profile = FindPropPageMaker("CTAB_C002_ProFileSettings");
  // An ASSERT, because the next statement calls through this pointer.
  ASSERT_NE(profile, nullptr);
  // The maker returns an owning pointer that lives until the end of the full expression, so the
  // cast result may be compared here but not kept.
  EXPECT_NE(dynamic_cast<CDlgProFileSettings*>(profile(nullptr, &data_, "CTAB_C002_ProFileSettings", true).get()),
            nullptr);
  const PropPageMaker edge = FindPropPageMaker("CTAB_C004_EdgeErase");
  ASSERT_NE(edge, nullptr);
  EXPECT_NE(dynamic_cast<CPropPageEdgeErase*>(edge(nullptr, &data_, "CTAB_C004_EdgeErase", true).get()), nullptr);
  // The control makers are only looked up by class name; no control is made.
  for (const char* name : {"CComboBox_ProFile", "CButton_BrowseProFile", "CRadioButtons_ProFileSettings"})
    EXPECT_NE(FindControlMaker(name), nullptr) << name;
}

// Text is taken whole or not at all: trailing letters, a leading blank or a number beyond 64 bits
// give 259 instead of a partial or wrapped value. The smallest limit accepted is 1, while 0 would
// refuse every path and so falls back too.
TEST_F(ColourProfileTest, TheLimitIsAPositiveWholeNumberOrTheFallBack) {
  const struct {
    const char* text;
    std::size_t limit;
  } rows[] = {{"200", 200},  {"1", 1},     {"0", 259},   {"-5", 259}, {"abc", 259},
              {"12x", 259},  {"", 259},    {" 12", 259}, {"99999999999999999999999", 259}};
  for (const auto& row : rows) EXPECT_EQ(CCommCheckICCProFile::ParseMaxLength(row.text), row.limit) << row.text;
}

TEST_F(ColourProfileTest, AMissingOrBrokenLimitFallsBackToAWindowsPath) {
  // "PaperSize" has no "*MaxLength:" at all.
  EXPECT_EQ(CCommCheckICCProFile(&data_, "PaperSize").GetMaxLength(), CCommCheckICCProFile::kDefaultMaxLength);
  // A checker without a data object has no description to ask and still answers with a usable
  // limit.
  EXPECT_EQ(CCommCheckICCProFile(nullptr, "MonitorICCSetting").GetMaxLength(), CCommCheckICCProFile::kDefaultMaxLength);
}

// Only the last part of the path appears in the text, so C:\Profiles\mine.icm is shown as
// "mine.icm". Codes -3 and -6 share one message, whereas -2 and -10 have their own.
TEST_F(ColourProfileTest, TheMessageNamesTheFileByItsCode) {
  // A profile is no settings file: the texts speak of profiles only.
  const struct {
    int code;
    const char* shown;
  } rows[] = {
      {-2, "Profile Cannot Be Opened: The ICC profile \"mine.icm\" cannot be opened: it is missing, unreadable, a "
           "folder or a device."},
      {-10, "Profile Path Too Long: The path of the ICC profile \"mine.icm\" is empty or too long."},
      {-3, "Profile Refused: The file \"mine.icm\" is no RGB monitor or scanner ICC profile."},
      {-6, "Profile Refused: The file \"mine.icm\" is no RGB monitor or scanner ICC profile."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    // Cleared for each row, so that the comparison below sees this row's box alone.
    Recorder::Clear();
    EXPECT_TRUE(ShowProfileError(&data_, nullptr, u"C:\\Profiles\\mine.icm", row.code));
    EXPECT_EQ(Messages(), std::vector<std::string>{row.shown});
    const auto calls = Recorder::Calls();
    // Messages() drops the flags, so the raw call is looked up again to reach the icon.
    const auto box = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.function == "MessageBoxW"; });
    ASSERT_NE(box, calls.end());
    // The mask cuts the button bits away and leaves the icon to compare.
    EXPECT_EQ(box->flags & MB_ICONMASK, static_cast<std::int64_t>(MB_ICONEXCLAMATION));
  }
  Recorder::Clear();
  // A path without a folder part shows no box, and the false result tells the caller so.
  EXPECT_FALSE(ShowProfileError(&data_, nullptr, u"mine.icm", -2));
  EXPECT_TRUE(Messages().empty());
}

// The two stored files fail in different ways: the monitor file passed when it was stored and is
// then deleted, while the input file exists but is CMYK. For both, the path is emptied, the choice
// falls back and a message is shown.
TEST_F(ColourProfileTest, ActivationDropsStoredFilesThatNoLongerPass) {
  WriteBytes(kFolder + u"monitor.icm", ValidHeader());
  WriteBytes(kFolder + u"input.icm", Header("mntr", "CMYK", "XYZ ", "acsp"));
  Set("ProFileSettings", "ICCFile");
  Set("ProfileMonitor", "FileName");
  Set("ProfileInputImage", "FileName");
  SetPath("MonitorICCSetting", kFolder + u"monitor.icm");
  SetPath("InputImageICCSetting", kFolder + u"input.icm");
  ASSERT_TRUE(DeleteFileW((kFolder + u"monitor.icm").c_str()));

  CDlgProFileSettings page(nullptr, &data_, "CTAB_C002_ProFileSettings", true);
  page.OnSetActive(nullptr);
  EXPECT_EQ(GetPath("MonitorICCSetting"), u"");
  EXPECT_EQ(Get("ProfileMonitor"), "None");
  EXPECT_EQ(GetPath("InputImageICCSetting"), u"");
  // The input image falls back to the monitor's profile, not to its own default.
  EXPECT_EQ(Get("ProfileInputImage"), "Monitor");
  const std::vector<std::string> shown = Messages();
  // An ASSERT before the indexing below, which also fixes the order: the monitor's message comes
  // first.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("monitor.icm"), std::string::npos);
  EXPECT_NE(shown[1].find("input.icm"), std::string::npos);

  // Without ICC profiles in use nothing is checked.
  Recorder::Clear();
  Set("ProFileSettings", "None");
  Set("ProfileMonitor", "FileName");
  SetPath("MonitorICCSetting", kFolder + u"gone.icm");
  // The same page object is activated again, so the settings are read at each activation and not
  // kept from construction. The file gone.icm was never written and would fail if it were checked.
  page.OnSetActive(nullptr);
  EXPECT_EQ(GetPath("MonitorICCSetting"), kFolder + u"gone.icm");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ColourProfileTest, AChangeThatWouldUseAFailingFileTakesTheDefaultInstead) {
  Set("ProFileSettings", "ICCFile");
  Set("ProfileMonitor", "None");
  SetPath("MonitorICCSetting", kFolder + u"gone.icm");
  // The hook is called directly, without a control or dialog, so the test plays both steps itself:
  // first the question, then the resolution.
  CCstHandler_ProFile hook(data_.GetCstHandler(), &data_, nullptr);
  CWhyCstInfo why;
  // The call returns true for a failing and for a valid file alike; the level carries the verdict,
  // 1 here and 0 further down.
  ASSERT_TRUE(hook.WhyConstrained(0, 0, "ProfileMonitor", "FileName", why));
  EXPECT_EQ(why.GetLevel(), 1);
  CFinalSolutionsInfo solutions;
  // The resolution offers "None" and also empties the stored path.
  ASSERT_TRUE(hook.ResolveChange(0, 0, "ProfileMonitor", "FileName", solutions));
  EXPECT_TRUE(solutions.Contains("ProfileMonitor", "None"));
  EXPECT_EQ(GetPath("MonitorICCSetting"), u"");
  // One message for the question and the resolution together, so the user is not told twice about
  // one change.
  EXPECT_EQ(Messages().size(), 1u);

  // A valid file changes nothing.
  WriteBytes(kFolder + u"good.icm", ValidHeader());
  SetPath("MonitorICCSetting", kFolder + u"good.icm");
  CWhyCstInfo calm;
  ASSERT_TRUE(hook.WhyConstrained(0, 0, "ProfileMonitor", "FileName", calm));
  EXPECT_EQ(calm.GetLevel(), 0);
  // The same hook also answers for the switch to ICC files as a whole, and with the valid file
  // stored it lists none as failing.
  EXPECT_TRUE(hook.FailingFilesOf("ProFileSettings", "ICCFile").empty());
}

TEST_F(ColourProfileTest, BrowsingAsksAgainUntilAValidFileOrCancel) {
  WriteBytes(kFolder + u"cmyk.icm", Header("mntr", "CMYK", "XYZ ", "acsp"));
  WriteBytes(kFolder + u"valid.icm", ValidHeader());
  CButton_BrowseProFile button(nullptr, &data_, page_->Window(), "BTN_C002_Pro_BrowseMonitor",
                               "CTAB_C002_ProFileSettings", 0);

  // One answer for each time the file dialog opens, separated by semicolons: the first file is
  // refused with a message, the second is taken.
  qv::user::SetFileDialogScript("C:\\Profiles\\cmyk.icm;C:\\Profiles\\valid.icm");
  EXPECT_TRUE(button.Browse());
  EXPECT_EQ(GetPath("MonitorICCSetting"), kFolder + u"valid.icm");
  // Accepting a file also switches the choice to it; storing the path alone would leave another
  // profile in use.
  EXPECT_EQ(Get("ProfileMonitor"), "FileName");
  EXPECT_EQ(Messages().size(), 1u);

  // Invalid answers until they run out end in a cancel, with the stored file kept.
  Recorder::Clear();
  // The valid.icm stored by the first half is what has to survive. Each refused answer brings its
  // own message, hence two.
  qv::user::SetFileDialogScript("C:\\Profiles\\cmyk.icm;C:\\Profiles\\cmyk.icm");
  EXPECT_FALSE(button.Browse());
  EXPECT_EQ(Messages().size(), 2u);
  EXPECT_EQ(GetPath("MonitorICCSetting"), kFolder + u"valid.icm");
}

// Reads the entries from the window itself, so the tests see what the user sees. A failed count is
// -1, which skips the loop and gives an empty list.
std::vector<std::u16string> Items(HWND box) {
  std::vector<std::u16string> items;
  const auto count = SendMessageW(box, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // CB_GETLBTEXT is told no buffer size, so this must hold the longest entry with its
    // terminator.
    char16_t text[300] = {};
    SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

TEST_F(ColourProfileTest, TheListsShowTheStoredFileByItsName) {
  // The box is added to the page before the list object is made and initialised, so that there is
  // a window to fill.
  HWND box = page_->Add(u"ComboBox", 2116, u"");
  CComboBox_ProFile list(nullptr, &data_, page_->Window(), "CMB_C002_PRO_INPUTIMAGE");
  ASSERT_TRUE(list.Initialize(nullptr));
  Set("ProfileInputImage", "Monitor");
  list.UpdateFromDspInfo(nullptr);
  // Without a file the file entry is left out.
  EXPECT_EQ(Items(box), (std::vector<std::u16string>{u"None", u"Same as Monitor"}));
  // The selection is an index into the entries shown: "Monitor" is the second one, so 1.
  EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 1);

  // No photo.icm is written, so the list takes the name from the stored path without needing the
  // file.
  SetPath("InputImageICCSetting", kFolder + u"photo.icm");
  Set("ProfileInputImage", "FileName");
  list.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(Items(box), (std::vector<std::u16string>{u"None", u"Same as Monitor", u"photo.icm"}));
  EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 2);
}

}  // namespace
}  // namespace Qvpf
