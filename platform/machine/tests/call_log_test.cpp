#include "platform/machine/call_log.h"

#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"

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

// Each test, each qvhost command, works on a machine of its own: what this process logged on
// another machine is not this one's record.
TEST(CallLog, TheProcessRecordBelongsToTheCurrentMachine) {
  qv::test::TempDir first, second;
  qv::Machine::Open(first.Path());
  qv::LogCall(qv::LoggedCall{"MessageBoxW", {u"first"}, 0, 1, true});
  ASSERT_EQ(qv::ProcessLoggedCalls().size(), 1u);
  qv::Machine::Open(second.Path());
  EXPECT_TRUE(qv::ProcessLoggedCalls().empty());
  qv::LogCall(qv::LoggedCall{"MessageBoxW", {u"second"}, 0, 1, true});
  auto calls = qv::ProcessLoggedCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].texts, (std::vector<std::u16string>{u"second"}));
  qv::Machine::Close();
}

}  // namespace
