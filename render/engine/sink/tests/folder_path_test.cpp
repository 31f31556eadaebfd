/*
 * Checks how a path is split into the folders to be made, and what making them answers when the
 * user has to be asked. Both tests run through tables. The second one's cases share one file
 * system, so their order matters and folders made by one case are there for the next.
 */
#include "render/engine/sink/folder_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "render/engine/sink/tests/sink_fixture.h"

namespace qv::test {
namespace {

class FolderPathTest : public SinkTest {};

TEST_F(FolderPathTest, LevelsSkipTheDriveAndANetworkPathsServerAndShare) {
  struct Case {
    const char16_t* path;
    std::vector<std::u16string> levels;
  };
  // A slash and the yen sign U+00A5 separate levels like a backslash and come back as one. A
  // trailing separator adds no level, and a doubled one stays inside the path of the next level.
  const Case cases[] = {
      {u"C:\\a\\b\u00A5c\\", {u"C:\\a", u"C:\\a\\b", u"C:\\a\\b\\c"}},
      {u"C:/a/b", {u"C:\\a", u"C:\\a\\b"}},
      {u"\\\\server\\share\\x", {u"\\\\server\\share\\x"}},
      {u"//server/share/x/y/", {u"\\\\server\\share\\x", u"\\\\server\\share\\x\\y"}},
      {u"\\\\server\\share", {}},
      {u"C:\\", {}},
      {u"C:", {}},
      {u"a\\\\b", {u"a", u"a\\\\b"}},
      {u"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderLevels(c.path), c.levels) << Utf16ToUtf8(c.path);
}

TEST_F(FolderPathTest, MakesEveryLevelOrAsksTheUser) {
  // The root's 3 characters and 260 more make 263, beyond the Windows MAX_PATH of 260.
  const std::u16string tooLong = u"C:\\" + std::u16string(260, u'x');
  struct Case {
    const char16_t* path;
    const char* answers;
    int32_t result;
    std::size_t boxes;
  };
  // OK answers 0xFFFF, to print without the copy; Cancel or a box that fails answers 0xFFFE.
  const Case cases[] = {
      {u"C:\\a\\b\u00A5c\\", "", 0, 0},
      {u"C:\\a\\b\\c", "", 0, 0},           // every level exists
      {u"C:\\file\\x", "IDOK", 0xFFFF, 1},  // a file where a folder should be
      {u"C:\\file\\x", "IDCANCEL", 0xFFFE, 1},
      {u"C:\\file\\x", "0", 0xFFFE, 1},  // the box could not be shown
      {u"\\\\server\\share\\x", "IDOK", 0xFFFF, 1},
      {u"\\\\server\\share\\", "", 0, 0},  // neither the server nor the share is made
      {tooLong.c_str(), "IDCANCEL", 0xFFFE, 1},
  };
  // This plain file has to exist before the loop, since it is what blocks the C:\file\x cases.
  HANDLE file = CreateFileW(u"C:\\file", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  for (const auto& c : cases) {
    user::Recorder::Clear();
    user::Recorder::SetMessageBoxScript(c.answers);
    EXPECT_EQ(CreateFolderPath(module_, c.path), c.result) << Utf16ToUtf8(c.path);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.boxes) << Utf16ToUtf8(c.path);
    // Cases without a box stop here, before boxes[0] is read.
    if (boxes.empty()) continue;
    EXPECT_EQ(boxes[0].texts[0],
              u"The folder for the copy of this job cannot be created.\n\nClick OK to print without the "
              u"copy, or Cancel to stop printing.");
    EXPECT_EQ(boxes[0].texts[1], u"Copy to Folder");
    EXPECT_EQ(boxes[0].flags, 0x10031);
  }
  // The folders from the first case must have survived the later failures.
  EXPECT_EQ(GetFileAttributesW(u"C:\\a\\b\\c"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(CreateFolderPath(module_, nullptr), -1);
}

}  // namespace
}  // namespace qv::test
