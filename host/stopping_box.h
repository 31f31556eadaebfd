// Which of the message boxes a job showed is the reason it stopped, so that a failed job can say it
// in the box's own words and never in the words of a box the user let the job go on from.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/user/recorder.h"

namespace qvhost {

// The box among `calls` (from `from` on) whose answer stopped the job: the last answered Cancel,
// Abort or No; failing that, the last box shown when it only told (OK alone), which is how the
// driver says why it gives up. Null when neither: an OK, Yes or Retry chosen where the box offered
// more let the job go on, and whatever failed later was not that box.
const qv::user::RecordedCall* BoxThatStoppedTheJob(const std::vector<qv::user::RecordedCall>& calls,
                                                   std::size_t from);

}  // namespace qvhost
