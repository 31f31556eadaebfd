// The file dialogs: the start folder each makes sure of, the record the open dialog fills, the filter
// list within its 260 characters, and the chosen path split into its folder and its name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/kernel/system_folders.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/common_dialogs.h"
#include "platform/user/recorder.h"
#include "ui/controls/file_dialogs.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

class FileDialogsTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Qv", nullptr));
    WriteFile(u"C:\\Qv\\settings.qvs");
    WCHAR documents[260] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents), S_OK);
    documents_ = documents;
    qv::user::Recorder::Clear();
  }
  static void WriteFile(const char16_t* path) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }
  static bool IsFolder(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  // The last recorded call of the function.
  static qv::user::RecordedCall LastCall(const char* function) {
    qv::user::RecordedCall found;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == function) found = call;
    return found;
  }

  test::CControlData data_;
  std::u16string documents_;
};

struct FolderCase {
  const char* name;
  bool save;
  DWORD create;  // the open dialog's create flag
  std::u16string path;
  std::u16string startsIn;  // empty: the documents folder
  bool result;
  std::vector<std::u16string> made;
};

TEST_F(FileDialogsTest, TheStartFolderIsUsedMadeOrReplaced) {
  const std::u16string tooLong = u"C:\\Qv\\" + std::u16string(260, u'x');
  const FolderCase cases[] = {
      {"open, existing", false, 0, u"C:\\Qv", u"C:\\Qv", true, {}},
      {"open, missing, no create flag", false, 0, u"C:\\Qv\\New", u"C:\\", false, {}},
      {"open, missing, create flag", false, 1, u"C:\\Qv\\Open\\Deep", u"C:\\Qv\\Open\\Deep", false,
       {u"C:\\Qv\\Open", u"C:\\Qv\\Open\\Deep"}},
      {"save, three levels below an existing one", true, 0, u"C:\\Qv\\A\\B\\C", u"C:\\Qv\\A\\B\\C", true,
       {u"C:\\Qv\\A", u"C:\\Qv\\A\\B", u"C:\\Qv\\A\\B\\C"}},
      {"save, a trailing backslash", true, 0, u"C:\\Qv\\T\\", u"C:\\Qv\\T\\", true, {u"C:\\Qv\\T"}},
      {"save, a file in the way", true, 0, u"C:\\Qv\\settings.qvs\\Sub", u"", true, {}},
      {"save, the folder is a file", true, 0, u"C:\\Qv\\settings.qvs", u"", true, {}},
      {"save, climbing with ..", true, 0, u"C:\\Qv\\Up\\..\\Down", u"", true, {}},
      {"save, longer than the dialog takes", true, 0, tooLong, u"", true, {}},
      {"open, a creation refused", false, 1, u"C:\\Qv\\settings.qvs\\Sub", u"", false, {}},
      {"save, a relative folder", true, 0, u"Rel\\Deep", u"", true, {}},
      {"open, a folder on the current drive, create flag", false, 1, u"\\Rel", u"", false, {}},
      {"save, a path relative to a drive", true, 0, u"C:Rel", u"", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string path = c.path;
    bool result = false;
    if (c.save) {
      CCommSaveFileDlg dialog(nullptr, &data_);
      result = dialog.EnsureFolder(path);
    } else {
      CCommOpenFileDlg dialog(nullptr, &data_, c.create);
      result = dialog.EnsureFolder(path);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(path, c.startsIn.empty() ? documents_ : c.startsIn);
    for (const auto& folder : c.made) EXPECT_TRUE(IsFolder(folder)) << std::string(folder.begin(), folder.end());
  }
  EXPECT_FALSE(IsFolder(u"C:\\Qv\\New"));
  EXPECT_FALSE(IsFolder(u"C:\\Qv\\Up"));
  for (const char16_t* relative : {u"Rel", u"\\Rel", u"C:Rel", u"C:\\Rel"}) EXPECT_FALSE(IsFolder(relative));
}

TEST_F(FileDialogsTest, TheOpenDialogGivesTheFolderAndTheNameOfTheChosenFile) {
  qv::user::SetFileDialogScript("C:\\Qv\\settings.qvs");
  CCommOpenFileDlg dialog(nullptr, &data_, 0);
  dialog.SetTitle(u"Load");
  dialog.SetInitialFolder(u"C:\\Qv");
  dialog.AddFilter(u"Settings (*.qvs)", u"*.qvs");
  dialog.AddFilter(u"All files", u"*.*");
  std::u16string folder, name;
  ASSERT_TRUE(dialog.Show(folder, name));
  EXPECT_EQ(folder, u"C:\\Qv\\");
  EXPECT_EQ(name, u"settings.qvs");
  const auto call = LastCall("GetOpenFileNameW");
  EXPECT_EQ(call.flags, 0x1804);
  ASSERT_GE(call.texts.size(), 3u);
  EXPECT_EQ(call.texts[0], u"Load");
  EXPECT_EQ(call.texts[1], u"C:\\Qv");
  EXPECT_EQ(call.texts[2], u"Settings (*.qvs)|*.qvs|All files|*.*");

  // A cancel leaves both as they were.
  qv::user::SetFileDialogScript("cancel");
  EXPECT_FALSE(dialog.RunDialog(folder, name));
  EXPECT_EQ(folder, u"C:\\Qv\\");
  EXPECT_EQ(name, u"settings.qvs");
}

TEST_F(FileDialogsTest, TheFormFileDialogIsExplorerStyleWithItsHook) {
  qv::user::SetFileDialogScript("C:\\Qv\\settings.qvs");
  CCommOpenFileDlg_SubmitForm dialog(nullptr, &data_, 0);
  std::u16string folder, name;
  ASSERT_TRUE(dialog.RunDialog(folder, name));
  EXPECT_EQ(name, u"settings.qvs");
  EXPECT_EQ(LastCall("GetOpenFileNameW").flags, 0x1804 | OFN_EXPLORER | OFN_ENABLEHOOK);
}

TEST_F(FileDialogsTest, TheSaveDialogOffersItsNameAndRefusesAPathItsBufferCannotHold) {
  qv::user::SetFileDialogScript("C:\\Qv\\Out\\new.qvs");
  CCommSaveFileDlg dialog(nullptr, &data_);
  dialog.SetTitle(u"Save");
  dialog.SetDefaultFileName(u"mine.qvs");
  dialog.SetInitialFolder(u"C:\\Qv\\Out");
  dialog.AddFilter(u"Settings", u"*.qvs");
  std::u16string folder, name;
  ASSERT_TRUE(dialog.Show(folder, name));
  EXPECT_EQ(folder, u"C:\\Qv\\Out\\");
  EXPECT_EQ(name, u"new.qvs");
  EXPECT_EQ(LastCall("GetSaveFileNameW").flags, 0x802);
  EXPECT_TRUE(IsFolder(u"C:\\Qv\\Out"));

  const std::string deep = "C:\\Qv\\" + std::string(300, 'd') + ".qvs";
  qv::user::SetFileDialogScript(deep);
  EXPECT_FALSE(dialog.RunDialog(folder, name));
  EXPECT_EQ(folder, u"C:\\Qv\\Out\\");
  EXPECT_EQ(name, u"new.qvs");
}

struct FilterCase {
  const char* name;
  FileFilterList filters;
  std::u16string list;  // '|' for each NUL
};

TEST_F(FileDialogsTest, TheFilterListKeepsWholePairsWithinItsBuffer) {
  const std::u16string wide(120, u'w');
  const FilterCase cases[] = {
      {"none", {}, u"||"},
      {"two pairs", {{u"A", u"*.a"}, {u"B", u"*.b"}}, u"A|*.a|B|*.b||"},
      {"the second does not fit: it and the third are left out",
       {{wide, u"*.a"}, {wide, wide}, {u"C", u"*.c"}},
       wide + u"|*.a||"},
      {"a pair with an empty part", {{u"", u"*.a"}, {u"B", u""}, {u"C", u"*.c"}}, u"C|*.c||"},
      {"exactly full", {{std::u16string(128, u'd'), std::u16string(129, u'p')}},
       std::u16string(128, u'd') + u"|" + std::u16string(129, u'p') + u"||"},
      {"one over", {{std::u16string(128, u'd'), std::u16string(130, u'p')}}, u"||"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WCHAR buffer[kFileDialogChars];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const std::size_t length = BuildFileFilter(c.filters, buffer, kFileDialogChars);
    ASSERT_LE(length, kFileDialogChars);
    std::u16string list(buffer, length);
    std::replace(list.begin(), list.end(), u'\0', u'|');
    EXPECT_EQ(list, c.list);
  }
}

}  // namespace
}  // namespace Qvpf
