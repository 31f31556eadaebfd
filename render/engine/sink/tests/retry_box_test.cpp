#include "render/engine/sink/retry_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/user/controls.h"
#include "platform/user/message_box.h"
#include "platform/user/window.h"
#include "render/engine/sink/tests/sink_fixture.h"

namespace qv::test {
namespace {

class RetryBoxTest : public SinkTest {};

// The work-file box names the drive of the file in upper case, or a blank for a path without one;
// without the library's text it falls back to the built-in Japanese one.
TEST_F(RetryBoxTest, WorkFileBoxNamesTheDriveOrABlank) {
  const std::u16string tail = u" has enough free space.\n\nClick OK to try again, or Cancel to stop printing.";
  struct Case {
    bool withLibrary;
    const char16_t* path;
    std::u16string text;
  };
  const Case cases[] = {
      {true, u"C:\\Windows\\Temp\\QVP1.tmp", u"The print work file cannot be written.\nCheck that drive C" + tail},
      {true, u"d:\\t\\QVP1.tmp", u"The print work file cannot be written.\nCheck that drive D" + tail},
      {true, u"\\\\server\\share\\QVP1.tmp", u"The print work file cannot be written.\nCheck that drive  " + tail},
      {true, u"", u"The print work file cannot be written.\nCheck that drive  " + tail},
      {false, u"e:\\QVP1.tmp",
       u"印刷作業ファイルに書き込めませんでした。\nEドライブに十分な空きがあるかどうか確認してください。\n\n"
       u"[OK]を押すと再試行します。\n[キャンセル]を押すと印刷を中止します。"},
      {false, u"QVP1.tmp",
       u"印刷作業ファイルに書き込めませんでした。\n ドライブに十分な空きがあるかどうか確認してください。\n\n"
       u"[OK]を押すと再試行します。\n[キャンセル]を押すと印刷を中止します。"},
  };
  for (const auto& c : cases) {
    user::Recorder::Clear();
    user::Recorder::SetMessageBoxScript("IDCANCEL");
    EXPECT_EQ(ShowWorkFileRetryBox(c.withLibrary ? module_ : nullptr, c.path), IDCANCEL);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].texts[0], c.text) << Utf16ToUtf8(c.path);
    EXPECT_EQ(boxes[0].texts[1], c.withLibrary ? u"Print Work File" : u"");
    EXPECT_EQ(boxes[0].flags, 0x10041);
  }
}

// Every box is owned by the calling thread's active window: none without one.
TEST_F(RetryBoxTest, BoxesAreOwnedByTheActiveWindow) {
  HWND top = CreateWindowExW(0, u"Static", u"application", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  for (HWND focus : {child, static_cast<HWND>(nullptr)}) {
    SetFocus(focus);
    user::Recorder::Clear();
    ShowSinkRetryBox(module_, kCopyFileBoxTextId, 255);
    ShowWorkFileRetryBox(module_, u"C:\\QVP1.tmp");
    ShowFolderBox(module_);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    for (const auto& box : boxes) EXPECT_EQ(box.owner, focus ? top : nullptr) << Utf16ToUtf8(box.texts[1]);
  }
  DestroyWindow(top);
}

// The write loop both the sink's file and the work files use: any write that leaves bytes over asks
// the user, also one that succeeded having taken fewer bytes; the rest goes on after the bytes taken.
TEST_F(RetryBoxTest, EveryWriteThatLeavesBytesOverAsks) {
  struct Step {
    BOOL ok;
    DWORD takes;
  };
  struct Case {
    const char* what;
    std::vector<Step> writes;   // then every write takes all it is offered
    std::vector<bool> answers;  // then OK
    int32_t result;
    std::size_t asked;
    std::string file;
  };
  const Case cases[] = {
      {"whole", {}, {}, 0, 0, "abcdef"},
      {"short but successful, OK", {{TRUE, 2}}, {true}, 0, 1, "abcdef"},
      {"short but successful, Cancel", {{TRUE, 2}}, {false}, -1, 1, "ab"},
      {"failed part-way, OK twice", {{FALSE, 1}, {FALSE, 0}}, {true, true}, 0, 2, "abcdef"},
      {"failed, Cancel", {{FALSE, 0}}, {false}, -1, 1, ""},
  };
  for (const auto& c : cases) {
    std::string file;
    std::size_t writes = 0, asked = 0;
    const auto write = [&](const uint8_t* data, uint32_t length, DWORD* written) {
      const Step step = writes < c.writes.size() ? c.writes[writes] : Step{TRUE, length};
      ++writes;
      *written = std::min<DWORD>(step.takes, length);
      file.append(reinterpret_cast<const char*>(data), *written);
      return step.ok;
    };
    const auto askAgain = [&] { return asked < c.answers.size() ? c.answers[asked++] : (++asked, true); };
    EXPECT_EQ(WriteWithRetries(reinterpret_cast<const uint8_t*>("abcdef"), 6, write, askAgain), c.result) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(file, c.file) << c.what;
  }
}

// A write that never moves ends after 100 answers of OK: a spent script (which answers OK) cannot
// hold a job for ever. A write that moves a byte at a time goes on as long as it moves.
TEST_F(RetryBoxTest, OkAnswersWithoutProgressEndAtLast) {
  std::size_t asked = 0;
  const auto askAgain = [&] { return ++asked, true; };
  const auto never = [](const uint8_t*, uint32_t, DWORD* written) { return *written = 0, FALSE; };
  EXPECT_EQ(WriteWithRetries(reinterpret_cast<const uint8_t*>("x"), 1, never, askAgain), -1);
  EXPECT_EQ(asked, 100u);
  asked = 0;
  const std::string bytes(300, 'b');
  const auto byByte = [](const uint8_t*, uint32_t, DWORD* written) { return *written = 1, FALSE; };
  EXPECT_EQ(WriteWithRetries(reinterpret_cast<const uint8_t*>(bytes.data()), 300, byByte, askAgain), 0);
  EXPECT_EQ(asked, 299u);
}

}  // namespace
}  // namespace qv::test
