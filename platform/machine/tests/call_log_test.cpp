#include "platform/machine/call_log.h"

#include <gtest/gtest.h>

#include "platform/machine/machine.h"

namespace {

// A process that calls an outside library per glyph row for hours keeps its newest calls only.
TEST(CallLog, TheProcessKeepsItsNewestCalls) {
  qv::Machine::Close();  // this process's record alone
  qv::ClearLoggedCalls();
  for (std::size_t i = 0; i < qv::kProcessCallsKept + 5; ++i)
    qv::LogCall(qv::LoggedCall{"qvcmp_GetBitmap", {}, 0, static_cast<std::int64_t>(i), true});
  auto calls = qv::ProcessLoggedCalls();
  ASSERT_EQ(calls.size(), qv::kProcessCallsKept);
  EXPECT_EQ(calls.front().result, 5);
  EXPECT_EQ(calls.back().result, static_cast<std::int64_t>(qv::kProcessCallsKept + 4));
  qv::ClearLoggedCalls();
}

}  // namespace
