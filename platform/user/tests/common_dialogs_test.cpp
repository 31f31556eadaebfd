// The common dialogs: answers from their knobs, what the structures get, and what is refused.
#include "platform/user/common_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/user/tests/user_fixture.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"

namespace {

// Global because the hook is a plain function without a context pointer; a test that uses it has
// to clear it first.
std::vector<std::string> g_hooked;

// Notes the two messages a test looks for and ignores the rest. At WM_INITDIALOG lParam points to
// the caller's OPENFILENAMEW, so lCustData shows that the right structure came through. Returning
// 0 leaves each message to the dialog's own handling.
UINT_PTR Hook(HWND, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG)
    g_hooked.push_back("WM_INITDIALOG " + std::to_string(reinterpret_cast<OPENFILENAMEW*>(lParam)->lCustData));
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == CDN_INITDONE) g_hooked.push_back("CDN_INITDONE");
  return 0;
}

class CommonDialogsTest : public qv::test::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    std::filesystem::create_directories(machine().DriveC() / "Qv");
    // The one file on disk for all tests: answers naming it pass the existence checks, and other
    // names fail them unless a test makes the file.
    std::ofstream(machine().DriveC() / "Qv" / "settings.qvs") << "x";
    ofn_.lStructSize = sizeof(OPENFILENAMEW);
    ofn_.lpstrFile = file_;
    // Both sizes count characters, not bytes, and have to agree with the arrays file_ and title_
    // below.
    ofn_.nMaxFile = 260;
    ofn_.lpstrFileTitle = title_;
    ofn_.nMaxFileTitle = 64;
    // Pairs of a label and a pattern, each closed by a NUL. The literal's own terminator adds the
    // second NUL that ends the whole list.
    ofn_.lpstrFilter = u"Settings\0*.qvs\0All files\0*.*\0";
    // Starts at the second pair, so a test can see the dialog change it to 1.
    ofn_.nFilterIndex = 2;
    ofn_.lpstrInitialDir = u"C:\\Qv";
  }
  char16_t file_[260] = {};
  char16_t title_[64] = {};
  OPENFILENAMEW ofn_{};
};

TEST_F(CommonDialogsTest, AnOpenAnswerFillsPathTitleOffsetsAndFilterOrIsRefusedWhenMissing) {
  qv::user::SetFileDialogScript("settings.qvs");
  ofn_.Flags = OFN_FILEMUSTEXIST;
  ASSERT_TRUE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(std::u16string(file_), u"C:\\Qv\\settings.qvs");
  EXPECT_EQ(std::u16string(title_), u"settings.qvs");
  // Both offsets count characters from the start of the path: "C:\Qv\" takes 6, so the name starts
  // at 6, and "settings." takes 9 more, so the extension starts at 15.
  EXPECT_EQ(ofn_.nFileOffset, 6);
  EXPECT_EQ(ofn_.nFileExtension, 15);
  // Pair 1 holds *.qvs, the pattern that fits the chosen name, and it replaces the 2 given in
  // SetUp.
  EXPECT_EQ(ofn_.nFilterIndex, 1u);
  // A missing file is refused and recorded; the next answer is taken, and none left cancels.
  qv::user::Recorder::Clear();
  qv::user::SetFileDialogScript("C:\\Qv\\missing.qvs");
  EXPECT_FALSE(GetOpenFileNameW(&ofn_));
  // Running out of answers counts as the user pressing Cancel, which is FALSE with extended error
  // 0, not a failure.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  auto calls = qv::user::Recorder::Calls();
  // The refusal is recorded first and the dialog call itself after it, so a test can find the
  // reason at index 0.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].function, "FileDialogRefused");
  EXPECT_EQ(calls[0].texts, (std::vector<std::u16string>{u"C:\\Qv\\missing.qvs", u"the file does not exist"}));
  EXPECT_EQ(calls[1].function, "GetOpenFileNameW");
  // The filter is recorded with its NULs shown as bars, since a text holding NULs would be hard to
  // compare.
  EXPECT_EQ(calls[1].texts[2], u"Settings|*.qvs|All files|*.*");
  // A path that must exist, and one that need not.
  qv::user::SetFileDialogScript("C:\\Nowhere\\a.qvs;C:\\Qv\\new.qvs");
  ofn_.Flags = OFN_PATHMUSTEXIST;
  // C:\Nowhere does not exist, so the first answer is refused. The second only needs C:\Qv to be
  // there; new.qvs itself is not on disk.
  ASSERT_TRUE(GetSaveFileNameW(&ofn_));
  EXPECT_EQ(std::u16string(file_), u"C:\\Qv\\new.qvs");
}

TEST_F(CommonDialogsTest, AnswersSeparatedByBarAreTakenOneACallThenEveryCallCancels) {
  // '|' separates when present, so a name holding ';' can be answered; ';' alone still separates.
  std::ofstream(machine().DriveC() / "Qv" / "a;b.qvs") << "x";
  struct Case {
    const char* script;
    std::vector<std::u16string> chosen;  // per call; empty: cancelled
  };
  // In the second case the bar is the separator, so "a;b.qvs" stays one name, the blanks around
  // the bar are dropped, and the bare "settings.qvs" is looked up in the initial folder C:\Qv.
  const Case cases[] = {
      {"C:\\Qv\\missing.qvs|C:\\Qv\\settings.qvs", {u"C:\\Qv\\settings.qvs", u""}},
      {"C:\\Qv\\a;b.qvs | settings.qvs", {u"C:\\Qv\\a;b.qvs", u"C:\\Qv\\settings.qvs", u""}},
      {"settings.qvs;C:\\Qv\\settings.qvs", {u"C:\\Qv\\settings.qvs", u"C:\\Qv\\settings.qvs", u""}},
      {"C:\\Qv\\missing.qvs", {u"", u""}},  // a refused answer alone ends in Cancel, not a loop
  };
  for (const Case& c : cases) {
    qv::user::SetFileDialogScript(c.script);
    ofn_.Flags = OFN_FILEMUSTEXIST;
    // One call for each expected path. In the first case call one uses up two answers, the refused
    // missing.qvs and then settings.qvs, and call two finds none left and cancels.
    for (const std::u16string& chosen : c.chosen) {
      // Emptied before each call, so a path left by the previous call cannot pass for this one's
      // answer.
      file_[0] = 0;
      EXPECT_EQ(GetOpenFileNameW(&ofn_) != FALSE, !chosen.empty()) << c.script;
      EXPECT_EQ(std::u16string(file_), chosen) << c.script;
    }
  }
}

TEST_F(CommonDialogsTest, AFolderAnswerIsNeverTheChosenFile) {
  struct Case {
    bool save;
    DWORD flags;
    const char16_t* defExt;
  };
  const Case cases[] = {
      {false, OFN_FILEMUSTEXIST, nullptr},
      {false, 0, nullptr},
      {true, OFN_PATHMUSTEXIST, u"qvs"},  // not even with the default extension added
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that calls[0] below is this case's own refusal.
    qv::user::Recorder::Clear();
    // The folder comes first and a good file second: the call still succeeds, and the record tells
    // why the first answer was passed over.
    qv::user::SetFileDialogScript("C:\\Qv;C:\\Qv\\settings.qvs");
    ofn_.Flags = c.flags;
    // With the extension added, C:\Qv would become C:\Qv.qvs, a free name in an existing folder
    // that would pass OFN_PATHMUSTEXIST. The answer therefore has to be tested as a folder before
    // anything is added.
    ofn_.lpstrDefExt = c.defExt;
    ASSERT_TRUE(c.save ? GetSaveFileNameW(&ofn_) : GetOpenFileNameW(&ofn_)) << c.save << " " << c.flags;
    EXPECT_EQ(std::u16string(file_), u"C:\\Qv\\settings.qvs") << c.save << " " << c.flags;
    auto calls = qv::user::Recorder::Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].texts, (std::vector<std::u16string>{u"C:\\Qv", u"it is a folder"})) << c.save << " " << c.flags;
  }
}

TEST_F(CommonDialogsTest, SavingOverAFileAsksFirstAndAShortBufferIsReported) {
  qv::user::SetFileDialogScript("settings.qvs;settings.qvs");
  // One reply for each question: IDNO rejects the first answer and moves on to the second, which
  // IDYES accepts. That makes the two message boxes counted below.
  qv::user::Recorder::SetMessageBoxScript("IDNO,IDYES");
  ofn_.Flags = OFN_OVERWRITEPROMPT;
  ASSERT_TRUE(GetSaveFileNameW(&ofn_));  // the second answer, once the user says yes
  auto calls = qv::user::Recorder::Calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.function == "MessageBoxW"; }), 2);
  qv::user::SetFileDialogScript("settings");
  ofn_.lpstrDefExt = u"qvs";
  // Without OFN_OVERWRITEPROMPT no question is asked, which matters because both message box
  // replies are used up.
  ofn_.Flags = 0;
  // Only the stated size shrinks; file_ still has 260 characters behind it.
  ofn_.nMaxFile = 10;
  EXPECT_FALSE(GetSaveFileNameW(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  // On this error the first character holds a number and no text: the 6 characters of folder, 12
  // of name and 1 NUL that a caller must make room for.
  EXPECT_EQ(file_[0], 19);  // "C:\Qv\settings.qvs" and its NUL
}

TEST_F(CommonDialogsTest, BadStructuresAreRefusedWithTheirExtendedError) {
  std::vector<char16_t> endless(40000, u'a');  // no closing NULs within 32,767 characters
  struct Case {
    const char* name;
    DWORD size;
    DWORD maxFile;
    LPCWSTR filter;
    DWORD flags;
    DWORD error;
  };
  // An error of 0 means that the structure was accepted and the dialog merely cancelled for want
  // of an answer. So the two older sizes pass, while 87, which matches no layout, is refused.
  const Case cases[] = {
      {"88", OPENFILENAMEW_SIZE32, 260, nullptr, 0, 0},
      {"76", OPENFILENAMEW_SIZE_VERSION_400, 260, nullptr, 0, 0},
      {"87", 87, 260, nullptr, 0, CDERR_STRUCTSIZE},
      {"no room", sizeof(OPENFILENAMEW), 0, nullptr, 0, CDERR_INITIALIZATION},
      {"long filter", sizeof(OPENFILENAMEW), 260, endless.data(), 0, CDERR_INITIALIZATION},
      {"hook missing", sizeof(OPENFILENAMEW), 260, nullptr, OFN_ENABLEHOOK, CDERR_NOHOOK},
  };
  // Each pass sets all four fields, so a bad value from one case does not carry over into the
  // next.
  for (const Case& c : cases) {
    ofn_.lStructSize = c.size;
    ofn_.nMaxFile = c.maxFile;
    ofn_.lpstrFilter = c.filter;
    ofn_.Flags = c.flags;
    EXPECT_FALSE(GetOpenFileNameW(&ofn_)) << c.name;  // nothing answers: cancelled, or refused
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.name;
  }
  EXPECT_FALSE(GetOpenFileNameW(nullptr));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
  EXPECT_FALSE(ChooseColorW(nullptr));
  EXPECT_FALSE(ChooseFontW(nullptr));
  // A bad script is refused when it is set, not when the dialog opens: too few parts, a part above
  // 255, and parts that are not numbers.
  for (const char* bad : {"1,2", "256,0,0", "a,b,c"})
    EXPECT_THROW(qv::user::SetChooseColorScript(bad), std::invalid_argument) << bad;
  // The font answer needs a face and a size above 0, and a third part has to be a known word.
  for (const char* bad : {"Arial", "Arial,0", "Arial,12,heavy", ",12"})
    EXPECT_THROW(qv::user::SetChooseFontScript(bad), std::invalid_argument) << bad;
  EXPECT_THROW(qv::user::SetFileDialogScript("a;;b"), std::invalid_argument);
}

TEST_F(CommonDialogsTest, AnExplorerHookHearsInitDialogAndInitDone) {
  g_hooked.clear();
  ofn_.Flags = OFN_ENABLEHOOK | OFN_EXPLORER;
  ofn_.lpfnHook = Hook;
  ofn_.lCustData = 42;
  // "cancel" answers without choosing a file, and the hook has still heard both messages, in this
  // order, before the call returns.
  qv::user::SetFileDialogScript("cancel");
  EXPECT_FALSE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(g_hooked, (std::vector<std::string>{"WM_INITDIALOG 42", "CDN_INITDONE"}));
  // No window made for the dialog may outlive the call.
  EXPECT_EQ(qv::user::LiveWindowCount(), 0u);
}

TEST_F(CommonDialogsTest, ColourAndFontAnswersFillTheirStructures) {
  COLORREF custom[16] = {};
  CHOOSECOLORW cc{};
  cc.lStructSize = CHOOSECOLORW_SIZE32;
  cc.lpCustColors = custom;
  qv::user::SetChooseColorScript("255,0,0;cancel");
  ASSERT_TRUE(ChooseColorW(&cc));
  // A COLORREF keeps red in its lowest byte, so "255,0,0" becomes 0x000000FF and not 0x00FF0000.
  EXPECT_EQ(cc.rgbResult, 0x000000FFu);
  EXPECT_FALSE(ChooseColorW(&cc));
  // The custom colour array is required: without it the call fails with an error, while the
  // cancelled call before it was a valid one.
  cc.lpCustColors = nullptr;
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);

  LOGFONTW font{};
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof(cf);
  cf.lpLogFont = &font;
  cf.Flags = CF_SCREENFONTS | CF_LIMITSIZE;
  cf.nSizeMin = 8;
  cf.nSizeMax = 20;
  // One call goes through all three answers: 72 is outside the limits 8 to 20, the second face
  // does not exist, and the third fits. That leaves two refusals on record.
  qv::user::SetChooseFontScript("Arial,72;No Such Face,10;Arial,12,bold");
  ASSERT_TRUE(ChooseFontW(&cf));
  // 12 points at 96 pixels per inch are 12 * 96 / 72 = 16 pixels; the minus sign marks a character
  // height rather than a cell height.
  EXPECT_EQ(font.lfHeight, -16);
  EXPECT_EQ(font.lfWeight, 700);
  // Counted in tenths of a point, so 12 points give 120.
  EXPECT_EQ(cf.iPointSize, 120);
  EXPECT_EQ(std::u16string(font.lfFaceName), u"Arial");
  EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE);
  auto calls = qv::user::Recorder::Calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.function == "FontDialogRefused"; }),
            2);
  cf.nSizeMin = 30;
  EXPECT_FALSE(ChooseFontW(&cf));
  EXPECT_EQ(CommDlgExtendedError(), CFERR_MAXLESSTHANMIN);
  // Dropping CF_LIMITSIZE also stops the 30 and 20 from being compared, so the error is now about
  // the missing printer fonts.
  cf.Flags = CF_PRINTERFONTS;
  EXPECT_FALSE(ChooseFontW(&cf));
  EXPECT_EQ(CommDlgExtendedError(), CFERR_NOFONTS);
  // The flags would still give CFERR_NOFONTS, so this also shows that the structure size is
  // checked first.
  cf.lStructSize = 59;
  EXPECT_FALSE(ChooseFontW(&cf));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(CommonDialogsTest, AFaceNameIsMeasuredInUtf16UnitsAgainstLfFaceSize) {
  std::string cjk11;
  for (int i = 0; i < 11; ++i) cjk11 += "\xE6\x98\x8E";  // U+660E, three UTF-8 bytes, one UTF-16 unit
  std::string cjk31;
  for (int i = 0; i < 31; ++i) cjk31 += "\xE6\x98\x8E";
  struct Case {
    std::string face;
    bool fits;
  };
  // The first case is 33 bytes but only 11 units, so a count in bytes would wrongly refuse it.
  // LF_FACESIZE is 32 with the NUL, which makes 31 units the longest face for either alphabet.
  const Case cases[] = {
      {cjk11, true},
      {cjk31, true},
      {cjk31 + "\xE6\x98\x8E", false},  // 32 units leave no room for the NUL
      {std::string(31, 'a'), true},
      {std::string(32, 'a'), false},
  };
  for (const Case& c : cases) {
    // The size is valid in every case, so only the face can make the script throw.
    std::string answer = c.face + ",10";
    if (c.fits) {
      EXPECT_NO_THROW(qv::user::SetChooseFontScript(answer)) << c.face.size();
    } else {
      EXPECT_THROW(qv::user::SetChooseFontScript(answer), std::invalid_argument) << c.face.size();
    }
  }
}

}  // namespace
