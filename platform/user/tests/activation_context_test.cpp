/*
 * Checks how activation contexts are made, stacked, remembered by windows and released. The
 * fixture copies three modules into the test machine's Qv folder, and its helper fills an ACTCTXW
 * so that a test names only a source, a resource id and, at times, flags. The window tests share
 * one path: create a context, activate it, make windows, deactivate with the cookie, then inspect
 * the window dump or try the handle again. The creator, the active stack and each window made
 * under a context hold it alive separately, so several tests release it early to see who still
 * does.
 */
#include "platform/user/activation_context.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/win_errors.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/user/tests/user_fixture.h"
#include "platform/user/dialog.h"
#include "platform/user/window.h"
#include "platform/user/window_dump.h"

namespace {

namespace fs = std::filesystem;

class ActivationContextTest : public qv::test::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    fs::path folder = machine().DriveC() / "Qv";
    fs::create_directories(folder);
    fs::copy_file(QV_USER_MANIFEST_DLL, folder / "qvmanifest.dll");
    fs::copy_file(QV_USER_TEST_DLL, folder / "qvdlgtest.dll");
    fs::copy_file(QV_USER_WINDOW_PROBE, folder / "qvshared.dll");
  }
  // Failure is INVALID_HANDLE_VALUE and not null, so the tests compare with that value. The flags
  // can be overridden to leave out or spoil the one that makes lpResourceName count.
  static HANDLE Create(const char16_t* source, LPCWSTR resource, DWORD flags = ACTCTX_FLAG_RESOURCE_NAME_VALID) {
    ACTCTXW context{};
    context.cbSize = sizeof(context);
    context.dwFlags = flags;
    context.lpSource = source;
    context.lpResourceName = resource;
    return CreateActCtxW(&context);
  }
};

TEST_F(ActivationContextTest, OnlyACommonControls6ManifestOfThatIdMakesAContext) {
  struct Case {
    const char16_t* source;
    WORD resource;
    DWORD flags;
    DWORD error;  // ERROR_SUCCESS: a context is made
  };
  // The second row shows that the case of the path does not matter. Resource id 2 is then asked of
  // other modules, so the error tells a missing resource type from unreadable data and from a
  // missing file.
  const Case cases[] = {
      {u"C:\\Qv\\qvmanifest.dll", 2, ACTCTX_FLAG_RESOURCE_NAME_VALID, ERROR_SUCCESS},
      {u"c:\\qv\\QVMANIFEST.DLL", 2, ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_LANGID_VALID, ERROR_SUCCESS},
      {u"C:\\Qv\\qvmanifest.dll", 3, ACTCTX_FLAG_RESOURCE_NAME_VALID, ERROR_SXS_CANT_GEN_ACTCTX},  // version 5
      {u"C:\\Qv\\qvmanifest.dll", 4, ACTCTX_FLAG_RESOURCE_NAME_VALID, ERROR_SXS_MANIFEST_PARSE_ERROR},
      {u"C:\\Qv\\qvmanifest.dll", 1, ACTCTX_FLAG_RESOURCE_NAME_VALID, ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"C:\\Qv\\qvdlgtest.dll", 2, ACTCTX_FLAG_RESOURCE_NAME_VALID, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {u"C:\\Qv\\qvshared.dll", 2, ACTCTX_FLAG_RESOURCE_NAME_VALID, ERROR_RESOURCE_DATA_NOT_FOUND},
      {u"C:\\Qv\\missing.dll", 2, ACTCTX_FLAG_RESOURCE_NAME_VALID, ERROR_FILE_NOT_FOUND},
      {u"C:\\Qv\\qvmanifest.dll", 2, 0, ERROR_INVALID_PARAMETER},
      {u"C:\\Qv\\qvmanifest.dll", 2, ACTCTX_FLAG_RESOURCE_NAME_VALID | 0x80, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Clears the error so that a code left by the previous row cannot pass for this row's.
    SetLastError(0);
    HANDLE context = Create(c.source, MAKEINTRESOURCEW(c.resource), c.flags);
    if (c.error == ERROR_SUCCESS) {
      EXPECT_NE(context, INVALID_HANDLE_VALUE) << c.resource << " error " << GetLastError();
      ReleaseActCtx(context);
    } else {
      EXPECT_EQ(context, INVALID_HANDLE_VALUE) << c.resource;
      EXPECT_EQ(GetLastError(), c.error) << c.resource;
    }
  }
  EXPECT_EQ(CreateActCtxW(nullptr), INVALID_HANDLE_VALUE);
  ACTCTXW tooShort{};
  // The other fields equal those of the first accepted row, so the size alone causes the refusal.
  tooShort.cbSize = 8;
  tooShort.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  tooShort.lpSource = u"C:\\Qv\\qvmanifest.dll";
  tooShort.lpResourceName = MAKEINTRESOURCEW(2);
  EXPECT_EQ(CreateActCtxW(&tooShort), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ActivationContextTest, KnobMakesCreationFail) {
  machine().SetKnob(qv::user::kFaultCreateActCtx, "1");
  EXPECT_EQ(Create(u"C:\\Qv\\qvmanifest.dll", MAKEINTRESOURCEW(2)), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SXS_CANT_GEN_ACTCTX);
  // The same call succeeds once the knob is "0", so the failure above came from the knob and not
  // from the manifest.
  machine().SetKnob(qv::user::kFaultCreateActCtx, "0");
  HANDLE context = Create(u"C:\\Qv\\qvmanifest.dll", MAKEINTRESOURCEW(2));
  EXPECT_NE(context, INVALID_HANDLE_VALUE);
  ReleaseActCtx(context);
}

TEST_F(ActivationContextTest, WindowsMadeWhileAContextIsActiveRememberIt) {
  HANDLE context = Create(u"C:\\Qv\\qvmanifest.dll", MAKEINTRESOURCEW(2));
  ASSERT_NE(context, INVALID_HANDLE_VALUE);
  HWND before = CreateWindowExW(0, u"#32770", u"Before", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ULONG_PTR cookie = 0;
  ASSERT_TRUE(ActivateActCtx(context, &cookie));
  ReleaseActCtx(context);  // the active stack keeps it alive
  HWND during = CreateWindowExW(0, u"#32770", u"During", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"Button", u"OK", WS_CHILD, 0, 0, 5, 5, during, nullptr, nullptr, nullptr);
  ASSERT_TRUE(DeactivateActCtx(0, cookie));
  HWND after = CreateWindowExW(0, u"#32770", u"After", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The windows are still alive here and hold the context, so its handle value stays its own. The
  // newline is part of the tag because the tag ends a window's line in the dump.
  std::string tag = " actctx " + std::to_string(reinterpret_cast<std::uintptr_t>(context)) + "\n";
  std::string dump = qv::user::DumpWindows();
  EXPECT_EQ(dump,
            "0 #32770 \"Before\" 0,0 10x10 hidden\n"
            "0 #32770 \"During\" 0,0 10x10 hidden" +
                tag + "  0 Button \"OK\" 0,0 5x5 hidden" + tag + "0 #32770 \"After\" 0,0 10x10 hidden\n");
  // The button goes with its parent, so only the three top-level windows are destroyed.
  for (HWND h : {before, during, after}) DestroyWindow(h);
  (void)child;
}

TEST_F(ActivationContextTest, AWindowHoldsItsContextUntilItIsDestroyed) {
  HANDLE context = Create(u"C:\\Qv\\qvmanifest.dll", MAKEINTRESOURCEW(2));
  ASSERT_NE(context, INVALID_HANDLE_VALUE);
  ULONG_PTR cookie = 0;
  ASSERT_TRUE(ActivateActCtx(context, &cookie));
  HWND window = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(DeactivateActCtx(0, cookie));
  ReleaseActCtx(context);  // the creator's reference and the stack's are gone; the window's is left
  // Activating again proves the handle is still valid. It is undone at once, or the stack's own
  // reference would keep the context alive past DestroyWindow and spoil the last check.
  ASSERT_TRUE(ActivateActCtx(context, &cookie));
  ASSERT_TRUE(DeactivateActCtx(0, cookie));
  DestroyWindow(window);
  EXPECT_FALSE(ActivateActCtx(context, &cookie));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ActivationContextTest, DialogItemsMadeUnderAnActiveContextCarryIt) {
  HANDLE context = Create(u"C:\\Qv\\qvmanifest.dll", MAKEINTRESOURCEW(2));
  ASSERT_NE(context, INVALID_HANDLE_VALUE);
  HMODULE module = LoadLibraryW(u"C:\\Qv\\qvdlgtest.dll");
  ASSERT_NE(module, nullptr);
  ULONG_PTR cookie = 0;
  ASSERT_TRUE(ActivateActCtx(context, &cookie));
  HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(100), nullptr, nullptr, 0);
  ASSERT_TRUE(DeactivateActCtx(0, cookie));
  // Released before the dump, so from here on only the dialog and its items keep the context.
  ReleaseActCtx(context);
  ASSERT_NE(dialog, nullptr);
  std::string tag = " actctx " + std::to_string(reinterpret_cast<std::uintptr_t>(context));
  std::string dump = qv::user::DumpWindows(dialog);
  std::size_t lines = 0, tagged = 0;
  // Cuts the dump into lines and counts those that end in the tag. The tag has no newline here
  // because substr stops before it. The loop relies on every line, the last included, ending in a
  // newline.
  for (std::size_t start = 0; start < dump.size();) {
    std::size_t end = dump.find('\n', start);
    std::string line = dump.substr(start, end - start);
    ++lines;
    if (line.size() >= tag.size() && line.compare(line.size() - tag.size(), tag.size(), tag) == 0) ++tagged;
    start = end + 1;
  }
  EXPECT_GT(lines, 1u);  // the dialog and its items
  EXPECT_EQ(tagged, lines) << dump;
  DestroyWindow(dialog);
  FreeLibrary(module);
}

TEST_F(ActivationContextTest, AModuleIsCheckedBeforeItIsReadAndAHugeOneIsRefused) {
  // A file with the resource-module header but over the size limit (sparse: nothing is written).
  fs::path huge = machine().DriveC() / "Qv" / "huge.dll";
  {
    // The first 32 bytes come from a real module, so the header is in order and only the size can
    // be the reason for the refusal.
    std::ifstream in(QV_USER_MANIFEST_DLL, std::ios::binary);
    std::string header(32, '\0');
    in.read(header.data(), 32);
    std::ofstream out(huge, std::ios::binary);
    out.write(header.data(), 32);
  }
  // 64u << 20 is 67,108,864, so the file is one byte over that. The block above has closed the
  // stream, so the header is on disk before the file grows.
  fs::resize_file(huge, (64u << 20) + 1);
  EXPECT_EQ(Create(u"C:\\Qv\\huge.dll", MAKEINTRESOURCEW(2)), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // A file shorter than the header.
  { std::ofstream(machine().DriveC() / "Qv" / "tiny.dll") << "MZ"; }
  EXPECT_EQ(Create(u"C:\\Qv\\tiny.dll", MAKEINTRESOURCEW(2)), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

TEST_F(ActivationContextTest, DeactivationFollowsTheStack) {
  HANDLE context = Create(u"C:\\Qv\\qvmanifest.dll", MAKEINTRESOURCEW(2));
  ULONG_PTR outer = 0, inner = 0;
  ASSERT_TRUE(ActivateActCtx(context, &outer));
  // A null context still pushes an entry with its own cookie, which makes outer no longer the top.
  ASSERT_TRUE(ActivateActCtx(nullptr, &inner));  // no context inside the first
  EXPECT_FALSE(DeactivateActCtx(0, outer));
  EXPECT_EQ(GetLastError(), ERROR_SXS_EARLY_DEACTIVATION);
  EXPECT_FALSE(DeactivateActCtx(0, 12345));
  EXPECT_EQ(GetLastError(), ERROR_SXS_INVALID_DEACTIVATION);
  // The force flag drops outer together with the entry above it, so inner's cookie is dead in the
  // next check.
  EXPECT_TRUE(DeactivateActCtx(DEACTIVATE_ACTCTX_FLAG_FORCE_EARLY_DEACTIVATION, outer));
  EXPECT_FALSE(DeactivateActCtx(0, inner));  // gone with the outer one
  // Refused without a place for the cookie, and it leaves no entry behind: one would still hold
  // the context after the release below.
  EXPECT_FALSE(ActivateActCtx(context, nullptr));
  ReleaseActCtx(context);
  ULONG_PTR cookie = 0;
  EXPECT_FALSE(ActivateActCtx(context, &cookie));  // released: no longer a context
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
