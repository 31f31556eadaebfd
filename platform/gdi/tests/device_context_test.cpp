/*
 * Opens device contexts, asks them for capabilities and closes them. The resolution comes from a
 * machine knob consulted while the context is open, and an extension attached at registration can
 * answer first for the indices it knows. Deleted handles are refused from then on.
 */
#include "platform/gdi/device_context.h"

#include <gtest/gtest.h>

#include "platform/base/win_errors.h"
#include "platform/gdi/dc_entry.h"
#include "platform/testing/machine_fixture.h"

namespace {

using DeviceContextTest = qv::test::MachineTest;

TEST_F(DeviceContextTest, LogPixelsFollowTheDisplayDpiKnob) {
  // The device name matches in any letter case; the other tests use capitals.
  HDC dc = CreateICW(u"display", nullptr, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  // Text, zero, trailing letters and an excessive number all fall back to 96; "120dpi" shows that
  // leading digits alone do not count.
  struct Case {
    const char* knob;
    int expected;
  } cases[] = {{"120", 120}, {"144", 144}, {"abc", 96}, {"0", 96}, {"120dpi", 96}, {"100000", 96}};
  for (const auto& c : cases) {
    // The context was opened before the knob changed, so its answers must not be cached at
    // creation.
    machine().SetKnob(qv::gdi::kDisplayDpiKnob, c.knob);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.expected) << c.knob;
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.expected) << c.knob;
  }
  EXPECT_EQ(GetDeviceCaps(dc, 12345), 0);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(DeviceContextTest, DeletedContextsAreRefusedAndOnlyTheDisplayIsKnown) {
  HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(qv::gdi::OpenDcCount(), 1u);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(qv::gdi::OpenDcCount(), 0u);
  SetLastError(0);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The stock font is a valid object, so only the deleted context can cause the refusal.
  EXPECT_EQ(SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)), nullptr);
  EXPECT_FALSE(DeleteDC(dc));
  HDC next = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_NE(next, dc);  // never reused
  DeleteDC(next);
  SetLastError(0);
  EXPECT_EQ(CreateICW(u"Printer", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateDCW(nullptr, nullptr, nullptr, nullptr), nullptr);
}

// What a printer context will add: its own answers, the display's for the rest.
class FixedCaps : public qv::gdi::DcExtension {
 public:
  std::optional<int> DeviceCaps(int index) const override {
    if (index == LOGPIXELSY) return 600;
    // An empty answer hands the index on to the display's values, which is why LOGPIXELSX still
    // gives 96.
    return std::nullopt;
  }
};

TEST_F(DeviceContextTest, AnExtensionAnswersItsOwnCapabilities) {
  HDC dc = qv::gdi::RegisterDc(qv::gdi::DcKind::kPrinter, nullptr, std::make_shared<FixedCaps>());
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
