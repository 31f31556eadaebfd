// The process's kept DeviceCapabilities answers: what a question is given back, and when nothing.
#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel/clock.h"
#include "platform/testing/machine_fixture.h"
#include "ui/core/devcaps/dev_caps.h"
#include "ui/core/devcaps/dev_caps_kept_answers.h"

namespace {

using Qvpf::CDevCapsKeptAnswers;
using Qvpf::DevCapsQuestion;

// Checks when a kept answer is served, refused, replaced or dropped. Each test stores answers
// through Keep, which stamps them with the current time, and reads them back through Answer under
// a clock the test sets itself. The store is one instance for the whole process, so it is emptied
// before and after each test to stop answers leaking between them.
class DevCapsKeptAnswersTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    qv::SetFixedClock(SYSTEMTIME{2026, 3, 0, 4, 10, 0, 0, 0});
    kept_.Forget();
  }
  void TearDown() override {
    kept_.Forget();
    MachineTest::TearDown();
  }
  // Two calls with the same bytes build equal questions, so a test can keep under one and ask with
  // another. Different bytes make a different question.
  static DevCapsQuestion Papers(std::vector<BYTE> devmode = {}) {
    return DevCapsQuestion{{u"Office", u"user", false, 1, 0x1234, {std::move(devmode)}}, Qvpf::kDcPapers};
  }

  void Keep(const DevCapsQuestion& question, const void* output, DWORD result) {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    kept_.Keep(question, output, result, now);
  }

  CDevCapsKeptAnswers& kept_ = CDevCapsKeptAnswers::Instance();
};

TEST_F(DevCapsKeptAnswersTest, GivesBackExactlyTheWrittenEntriesAndOnlyToTheSameQuestion) {
  const std::vector<WORD> papers{9, 8, 11};
  Keep(Papers(), papers.data(), 3);
  // Five slots for three entries: the two trailing 0xEEEE values must survive, which shows that
  // the copy stops at the kept count.
  std::vector<WORD> out(5, 0xEEEE);
  DWORD count = 0;
  ASSERT_TRUE(kept_.Answer(Papers(), out.data(), &count));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(out, (std::vector<WORD>{9, 8, 11, 0xEEEE, 0xEEEE}));
  EXPECT_TRUE(kept_.Answer(Papers(), nullptr, &count));

  DevCapsQuestion other = Papers();
  // The unary plus turns each lambda into a plain function pointer, giving the list the single
  // element type it needs.
  for (auto change : {+[](DevCapsQuestion& q) { q.printer = u"Other"; }, +[](DevCapsQuestion& q) { q.user = u"b"; },
                      +[](DevCapsQuestion& q) { q.postScript = true; }, +[](DevCapsQuestion& q) { q.description = 2; },
                      +[](DevCapsQuestion& q) { q.descriptionKey = 1; },
                      +[](DevCapsQuestion& q) { q.devmode.bytes = {1}; },
                      +[](DevCapsQuestion& q) { q.devmode.privateAt = 1; },
                      +[](DevCapsQuestion& q) { q.coreHelper = true; },
                      +[](DevCapsQuestion& q) { q.index = Qvpf::kDcBins; }}) {
    // Starts again from the kept question, so each refusal is due to one changed field alone.
    other = Papers();
    change(other);
    EXPECT_FALSE(kept_.Answer(other, nullptr, &count));
  }
}

// An error answer (all bits set) or a count no list can have is no list to copy: nothing is kept and
// nothing is read past the three entries the buffer holds.
TEST_F(DevCapsKeptAnswersTest, ACountBeyondAnyListIsNotKept) {
  const std::vector<WORD> papers{9, 8, 11};
  DWORD count = 0;
  for (DWORD result : {DWORD{0xFFFFFFFF}, DWORD{0x10000}}) {
    Keep(Papers(), papers.data(), result);
    EXPECT_FALSE(kept_.Answer(Papers(), nullptr, &count)) << result;
  }
}

TEST_F(DevCapsKeptAnswersTest, ACountOnlyAnswerServesNoBufferAndKeepsTheDataOfAnAgreeingOne) {
  DWORD count = 0;
  std::vector<WORD> out(4, 0xEEEE);
  Keep(Papers(), nullptr, 3);
  EXPECT_TRUE(kept_.Answer(Papers(), nullptr, &count));
  // Only the count is known here, so a caller with a buffer is refused rather than left with
  // unfilled entries.
  EXPECT_FALSE(kept_.Answer(Papers(), out.data(), &count));

  const std::vector<WORD> papers{9, 8, 11};
  Keep(Papers(), papers.data(), 3);
  // The count-only answer agrees with the kept 3, so the list stored just before must still be
  // there.
  Keep(Papers(), nullptr, 3);
  ASSERT_TRUE(kept_.Answer(Papers(), out.data(), &count));
  EXPECT_EQ(out[2], 11);
  // A count that no longer agrees drops the data.
  Keep(Papers(), nullptr, 4);
  EXPECT_FALSE(kept_.Answer(Papers(), out.data(), &count));
}

TEST_F(DevCapsKeptAnswersTest, AnswersGoAfterTenSecondsOnAForgetOrWhenTooManyAreKept) {
  const WORD paper = 9;
  DWORD count = 0;
  Keep(Papers(), &paper, 1);
  // The limit is inclusive: at exactly ten seconds the answer still counts, at eleven it is gone.
  qv::SetFixedClock(SYSTEMTIME{2026, 3, 0, 4, 10, 0, 10, 0});
  EXPECT_TRUE(kept_.Answer(Papers(), nullptr, &count));
  qv::SetFixedClock(SYSTEMTIME{2026, 3, 0, 4, 10, 0, 11, 0});
  EXPECT_FALSE(kept_.Answer(Papers(), nullptr, &count));

  Keep(Papers(), &paper, 1);
  kept_.Forget();
  EXPECT_FALSE(kept_.Answer(Papers(), nullptr, &count));

  // The inclusive bound keeps kMaxKept + 1 distinct questions in a store just emptied, one too
  // many. Only the oldest, {0}, may go; {1} and the newest must stay.
  for (BYTE i = 0; i <= CDevCapsKeptAnswers::kMaxKept; ++i) Keep(Papers({i}), &paper, 1);
  EXPECT_FALSE(kept_.Answer(Papers({0}), nullptr, &count));
  EXPECT_TRUE(kept_.Answer(Papers({1}), nullptr, &count));
  EXPECT_TRUE(kept_.Answer(Papers({static_cast<BYTE>(CDevCapsKeptAnswers::kMaxKept)}), nullptr, &count));
}

}  // namespace
