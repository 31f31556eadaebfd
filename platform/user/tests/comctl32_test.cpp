// The system libraries the driver finds by name: the common controls' LoadIconWithScaleDown with the
// system icons it and LoadImageW give without a module, HtmlHelpW in the HTML Help library, a missing
// export on request, and the recordings a host asks for.
#include "platform/user/comctl32.h"

#include <gtest/gtest.h>

#include "platform/base/win_errors.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/proc_faults.h"
#include "platform/kernel/resources.h"
#include "platform/user/html_help.h"
#include "platform/user/recorder.h"
#include "platform/user/tests/user_fixture.h"

namespace {

using LoadIconWithScaleDownProc = HRESULT (*)(HINSTANCE, LPCWSTR, int, int, HICON*);

class Comctl32Test : public qv::test::UserTest {};

TEST_F(Comctl32Test, SystemIconsComeAtTheAskedSizeAndSharedOnesOnce) {
  struct Case {
    // Compared with bytes 2 and 0 of the picture, its first pixel's red and blue: the warning icon
    // starts pure red there, the information icon pure blue, which tells the two apart.
    LPCWSTR name;
    int size;
    BYTE red, blue;
  };
  for (const Case c : {Case{IDI_WARNING, 16, 0xFF, 0x00}, Case{IDI_INFORMATION, 16, 0x00, 0xFF},
                       Case{IDI_INFORMATION, 0, 0x00, 0xFF}, Case{IDI_WARNING, 48, 0xFF, 0x00}}) {
    SCOPED_TRACE(c.size);
    auto icon = static_cast<HICON>(LoadImageW(nullptr, c.name, IMAGE_ICON, c.size, c.size, LR_SHARED));
    ASSERT_NE(icon, nullptr);
    // The second load repeats name and size with LR_SHARED, so it has to hand back the same handle
    // and not a copy.
    EXPECT_EQ(LoadImageW(nullptr, c.name, IMAGE_ICON, c.size, c.size, LR_SHARED), icon);
    const auto image = qv::IconImageOf(icon);
    ASSERT_NE(image, nullptr);
    // A size of 0 falls back to 32, so the third case expects 32 by 32, while 16 and 48 are taken
    // as asked.
    const int expected = c.size ? c.size : 32;
    EXPECT_EQ(image->color.Width(), expected);
    EXPECT_EQ(image->color.Height(), expected);
    EXPECT_EQ(image->color.bits[2], c.red);
    EXPECT_EQ(image->color.bits[0], c.blue);
    // DestroyIcon answers TRUE for a shared icon but does not free it; other holders of the same
    // handle still depend on it.
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_NE(qv::IconImageOf(icon), nullptr) << "a shared icon stays";
  }
  EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(32512), IMAGE_ICON, 16, 16, LR_SHARED), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // The name is known and the height is fine, so the width of 9999 alone makes this load fail.
  EXPECT_EQ(LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, 9999, 16, 0), nullptr);
}

TEST_F(Comctl32Test, TheCommonControlsGiveANewScaledIconByName) {
  HMODULE library = LoadLibraryW(qv::user::kCommonControlsModule);
  ASSERT_NE(library, nullptr);
  auto load = reinterpret_cast<LoadIconWithScaleDownProc>(GetProcAddress(library, "LoadIconWithScaleDown"));
  ASSERT_NE(load, nullptr);
  HICON first = nullptr, second = nullptr;
  ASSERT_EQ(load(nullptr, IDI_INFORMATION, 15, 15, &first), S_OK);
  ASSERT_EQ(load(nullptr, IDI_INFORMATION, 15, 15, &second), S_OK);
  // Unlike the LR_SHARED loads above, the caller owns each of these icons and must destroy it;
  // after DestroyIcon the handle no longer leads to an image.
  EXPECT_NE(first, second) << "each call makes its own icon";
  EXPECT_EQ(qv::IconImageOf(first)->color.Width(), 15);
  EXPECT_TRUE(DestroyIcon(first));
  EXPECT_EQ(qv::IconImageOf(first), nullptr);
  DestroyIcon(second);
  // Starts as a non-null value, so the null check below shows that a failing call really writes
  // the out parameter.
  HICON none = reinterpret_cast<HICON>(1);
  EXPECT_EQ(load(nullptr, IDI_INFORMATION, 0, 15, &none), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(load(nullptr, IDI_INFORMATION, 15, 15, nullptr), E_INVALIDARG);
  // The Win32 error travels inside an HRESULT here, so a caller reads it from the return value and
  // needs no GetLastError.
  EXPECT_EQ(load(nullptr, MAKEINTRESOURCEW(1), 15, 15, &none), HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND));
  FreeLibrary(library);
}

TEST_F(Comctl32Test, ABuiltInExportCanBeMadeMissing) {
  for (const auto& [module, entry] : {std::pair<const char16_t*, const char*>{qv::user::kCommonControlsModule,
                                                                              "LoadIconWithScaleDown"},
                                      {qv::user::kHtmlHelpModule, "HtmlHelpW"}}) {
    SCOPED_TRACE(entry);
    HMODULE library = LoadLibraryW(module);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(GetProcAddress(library, entry), nullptr);
    // The knob's value is "module:entry". Comparing module by pointer works because the loop
    // passes the very constant it is compared with.
    machine().SetKnob(qv::kFaultGetProcAddressKnob, std::string(module == qv::user::kHtmlHelpModule
                                                                    ? "HHCTRL.OCX:"
                                                                    : "comctl32.dll:") + entry);
    // The library is already loaded and the same lookup has just succeeded, so the fault has to
    // act at each GetProcAddress call, not at load time.
    EXPECT_EQ(GetProcAddress(library, entry), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    machine().ClearKnob(qv::kFaultGetProcAddressKnob);
    FreeLibrary(library);
  }
}

TEST_F(Comctl32Test, OnlyWantedReportsAreRecorded) {
  using qv::user::Recorder;
  EXPECT_FALSE(Recorder::IsWanted("DialogDump"));
  Recorder::SetWanted("ControlRecord, DialogDump");
  EXPECT_TRUE(Recorder::IsWanted("DialogDump"));
  EXPECT_TRUE(Recorder::IsWanted("ControlRecord"));
  // Names in the list match whole: "Dialog" is only the start of "DialogDump", and the blank after
  // the comma is not part of a name.
  EXPECT_FALSE(Recorder::IsWanted("Dialog"));
  EXPECT_FALSE(Recorder::IsWanted(""));
  // A new list replaces the old one, so an empty list turns recording off again for the tests that
  // follow.
  Recorder::SetWanted("");
  EXPECT_FALSE(Recorder::IsWanted("ControlRecord"));
}

}  // namespace
