// Which box a failed job quotes when it showed several: the one whose answer stopped it, whatever
// came before or after it, and never one the user let the job go on from.
#include "host/stopping_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/message_box.h"

namespace {

using qv::user::RecordedCall;

RecordedCall Box(const char16_t* text, UINT style, INT answer, bool shown = true) {
  return RecordedCall{"MessageBoxW", {text, u"Caption"}, style, answer, shown};
}

TEST(BoxThatStoppedTheJobTest, TheBoxWhoseAnswerStoppedTheJobWhateverItsPlace) {
  const RecordedCall retried = Box(u"retried", MB_OKCANCEL, IDOK);
  const RecordedCall cancelled = Box(u"cancelled", MB_OKCANCEL, IDCANCEL);
  const RecordedCall notice = Box(u"notice", MB_OK, IDOK);
  const RecordedCall refused = Box(u"refused", MB_YESNO, IDNO);
  const RecordedCall accepted = Box(u"accepted", MB_YESNO, IDYES);
  const RecordedCall unseen = Box(u"unseen", MB_OKCANCEL, IDCANCEL, false);
  const RecordedCall debug{"OutputDebugStringW", {u"qvrender: a note\n"}};
  const struct {
    const char* name;
    std::vector<RecordedCall> calls;
    std::size_t from;
    const char16_t* quoted;  // null: no box stopped the job
  } cases[] = {
      {"no box", {debug}, 0, nullptr},
      {"a box the job went on from", {retried}, 0, nullptr},
      {"a box cancelled", {cancelled}, 0, u"cancelled"},
      {"a box that only tells", {notice}, 0, u"notice"},
      {"a box answered No", {refused}, 0, u"refused"},
      {"went on, then cancelled", {retried, debug, cancelled}, 0, u"cancelled"},
      {"cancelled, then a box the job went on from", {cancelled, debug, retried}, 0, u"cancelled"},
      {"a notice, then cancelled", {notice, cancelled}, 0, u"cancelled"},
      {"cancelled, then a notice", {cancelled, notice}, 0, u"cancelled"},
      {"answered No, then Yes", {refused, accepted}, 0, u"refused"},
      {"a notice, then a box the job went on from", {notice, retried}, 0, nullptr},
      {"a box not shown", {unseen}, 0, nullptr},
      {"a box cancelled before the job began", {cancelled, retried}, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordedCall* box = qvhost::BoxThatStoppedTheJob(c.calls, c.from);
    if (!c.quoted) {
      EXPECT_EQ(box, nullptr);
      continue;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->texts[0], c.quoted);
  }
}

}  // namespace
