#include "platform/kernel/handles.h"

#include <gtest/gtest.h>

#include "platform/base/win_errors.h"
#include "platform/testing/machine_fixture.h"

namespace {

class HandlesTest : public qv::test::MachineTest {};

struct Probe : qv::KernelObject {
  explicit Probe(int* closed) : closed_(closed) {}
  ~Probe() override { ++*closed_; }
  int* closed_;
};
struct Other : qv::KernelObject {};

TEST_F(HandlesTest, ClosingRunsTheKindsCloseFunctionOnceAndInvalidatesTheHandle) {
  int closed = 0;
  std::size_t before = qv::OpenHandleCount();
  HANDLE h = qv::RegisterHandle(std::make_shared<Probe>(&closed));
  ASSERT_NE(h, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_LE(reinterpret_cast<std::uintptr_t>(h), 0x7FFFFFFFu) << "fits a 32-bit slot";
  EXPECT_EQ(qv::OpenHandleCount(), before + 1);
  EXPECT_NE(qv::LookupHandleAs<Probe>(h), nullptr);
  EXPECT_EQ(qv::LookupHandleAs<Other>(h), nullptr) << "a handle of another kind";

  auto inUse = qv::LookupHandle(h);  // a call in progress keeps the object alive
  EXPECT_EQ(CloseHandle(h), TRUE);
  EXPECT_EQ(closed, 0);
  inUse.reset();
  EXPECT_EQ(closed, 1);

  SetLastError(0);
  EXPECT_EQ(CloseHandle(h), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(qv::LookupHandle(h), nullptr);
  HANDLE next = qv::RegisterHandle(std::make_shared<Other>());
  EXPECT_NE(next, h) << "handle values are not reused";
  EXPECT_EQ(CloseHandle(next), TRUE);
  for (HANDLE bad : {HANDLE{nullptr}, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(std::uintptr_t{3})}) {
    EXPECT_EQ(CloseHandle(bad), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(qv::OpenHandleCount(), before);
}

}  // namespace

namespace {

TEST_F(HandlesTest, PointerTokensResolveUntilReleasedAndNeverAgain) {
  int a = 1, b = 2;
  EXPECT_EQ(qv::TokenOf(nullptr), 0u);
  EXPECT_EQ(qv::PointerOf(0), nullptr);
  std::uint32_t ta = qv::TokenOf(&a), tb = qv::TokenOf(&b);
  ASSERT_NE(ta, 0u);
  ASSERT_NE(tb, 0u);
  EXPECT_NE(ta, tb);
  EXPECT_EQ(qv::PointerOf(ta), &a);
  EXPECT_EQ(qv::PointerOf(tb), &b);
  EXPECT_TRUE(qv::ReleaseToken(ta));
  EXPECT_EQ(qv::PointerOf(ta), nullptr);
  EXPECT_FALSE(qv::ReleaseToken(ta)) << "a second release";
  EXPECT_FALSE(qv::ReleaseToken(0));
  std::uint32_t again = qv::TokenOf(&a);
  EXPECT_NE(again, ta) << "a released number is not given out again";
  EXPECT_EQ(qv::PointerOf(tb), &b) << "other tokens stay";
}

}  // namespace
