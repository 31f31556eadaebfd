/*
 * Makes one pass over the recorded calls, remembering the last shown box and the last one answered
 * with a refusal, which wins even over later boxes.
 */
#include "host/stopping_box.h"

#include "platform/user/message_box.h"

namespace qvhost {

namespace {
bool IsShownBox(const qv::user::RecordedCall& call) {
  return call.function == "MessageBoxW" && call.shown && !call.texts.empty();
}
bool OnlyTells(const qv::user::RecordedCall& box) { return (box.flags & MB_TYPEMASK) == MB_OK; }
bool AnsweredStop(const qv::user::RecordedCall& box) {
  return box.result == IDCANCEL || box.result == IDABORT || box.result == IDNO;
}
}  // namespace

const qv::user::RecordedCall* BoxThatStoppedTheJob(const std::vector<qv::user::RecordedCall>& calls,
                                                   std::size_t from) {
  const qv::user::RecordedCall *stopped = nullptr, *last = nullptr;
  for (std::size_t i = from; i < calls.size(); ++i) {
    if (!IsShownBox(calls[i])) continue;
    last = &calls[i];
    if (AnsweredStop(*last)) stopped = last;
  }
  if (stopped) return stopped;
  // A No followed by an OK-only box gives the No; a lone Yes gives null. The pointer refers into
  // `calls`, so it lasts only while that vector is unchanged.
  return last && OnlyTells(*last) ? last : nullptr;
}

}  // namespace qvhost
