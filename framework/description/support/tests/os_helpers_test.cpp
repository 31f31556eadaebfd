#include "framework/description/support/os_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/kernel/modules.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/knobs.h"
#include "platform/registry/registry.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/window.h"

using Qvpf::ClassifyHostWindow;
using Qvpf::ClassifyHostWindowTitle;
using Qvpf::GetHostDialogKind;
using Qvpf::GetOsVersionClass;
using Qvpf::GetPrintUILocalizedTitle;
using Qvpf::GetProcessorKind;
using Qvpf::IsBetween1And3;
using Qvpf::IsIEProtectedModeProcess;
using Qvpf::IsOsVersionAtLeast;
using Qvpf::IsOsVistaOrLater;
using Qvpf::IsOsWin10OrLater;
using Qvpf::IsOsWin7OrLater;
using Qvpf::IsOsXpOrLater;
using Qvpf::IsShellParentWindow;
using Qvpf::ResetOsVersionCacheForTest;
using Qvpf::TitleMatches;

namespace {

namespace fs = std::filesystem;

const fs::path kTestData = QV_DESCRIPTION_TESTDATA;

class OsHelpersTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetOsVersionCacheForTest();
  }
  void TearDown() override {
    ResetOsVersionCacheForTest();
    MachineTest::TearDown();
  }

  void SetVersion(const char* version) {
    machine().SetKnob(qv::knob::kWindowsVersion, version);
    ResetOsVersionCacheForTest();
  }

  // Puts a built test library at a Windows path of the machine.
  void Install(const fs::path& built, const std::u16string& windowsPath) {
    const auto host = qv::HostPathFromWindows(windowsPath);
    ASSERT_TRUE(host);
    fs::create_directories(host->parent_path());
    fs::copy_file(built, *host, fs::copy_options::overwrite_existing);
  }

  void SetMultiUiLanguage(const std::u16string& id) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string text = id;
    ASSERT_EQ(RegSetValueExW(key, u"MultiUILanguageID", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(OsHelpersTest, VersionAnswersFollowTheRunningWindows) {
  struct Case {
    const char* version;
    bool xp, vista, win7, win10;
    int versionClass;
  } cases[] = {
      {"4.0.1381", false, false, false, false, 0}, {"5.0.2195", false, false, false, false, 1},
      {"5.1.2600", true, false, false, false, 2},  {"5.2.3790", true, false, false, false, 3},
      {"5.3.100", true, false, false, false, 0},   {"6.0.6002", true, true, false, false, 4},
      {"6.1.7601", true, true, true, false, 4},    {"6.3.9600", true, true, true, false, 4},
      {"10.0.19045", true, true, true, true, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    SetVersion(c.version);
    EXPECT_EQ(IsOsXpOrLater(), c.xp);
    EXPECT_EQ(IsOsVistaOrLater(), c.vista);
    EXPECT_EQ(IsOsWin7OrLater(), c.win7);
    EXPECT_EQ(IsOsWin10OrLater(), c.win10);
    EXPECT_EQ(GetOsVersionClass(), c.versionClass);
  }
}

// The settings plug-in runs inside any application: one without a compatibility manifest for a
// later Windows is told Windows 8, and the driver classifies the system as such.
TEST_F(OsHelpersTest, VersionAnswersFollowWhatTheHostApplicationIsTold) {
  struct Case {
    const char* version;
    const char* manifest;
    bool win7, win10;
    int versionClass;
  } cases[] = {
      {"10.0.19045", "10", true, true, 5},    {"10.0.19045", "8.1", true, false, 4},
      {"10.0.19045", "none", true, false, 4}, {"6.1.7601", "none", true, false, 4},
      {"6.1.7601", "10", true, false, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " manifest " + c.manifest);
    machine().SetKnob(qv::knob::kHostManifest, c.manifest);
    SetVersion(c.version);
    EXPECT_EQ(IsOsWin7OrLater(), c.win7);
    EXPECT_EQ(IsOsWin10OrLater(), c.win10);
    EXPECT_EQ(GetOsVersionClass(), c.versionClass);
  }
}

TEST_F(OsHelpersTest, VersionAnswersAreKeptForTheProcess) {
  SetVersion("6.1.7601");
  EXPECT_FALSE(IsOsWin10OrLater());
  machine().SetKnob(qv::knob::kWindowsVersion, "10.0.19045");
  EXPECT_FALSE(IsOsWin10OrLater());  // cached until the plug-in is loaded again
  EXPECT_TRUE(IsOsVersionAtLeast(10, 0));
  ResetOsVersionCacheForTest();
  EXPECT_TRUE(IsOsWin10OrLater());
}

TEST_F(OsHelpersTest, ProcessorKindIsTheMachinesEvenInA32BitProcess) {
  machine().SetKnob(qv::knob::kProcessor, "x86");
  EXPECT_EQ(GetProcessorKind(), 1);
  machine().SetKnob(qv::knob::kProcessor, "amd64");
  EXPECT_EQ(GetProcessorKind(), 2);
  EXPECT_TRUE(IsBetween1And3(1) && IsBetween1And3(3));
  EXPECT_FALSE(IsBetween1And3(0) || IsBetween1And3(4));
}

TEST_F(OsHelpersTest, ProcessorKindAsksTheFunctionKernel32ExportsByName) {
  // A system without GetNativeSystemInfo: GetSystemInfo answers, which in a 32-bit process always
  // describes an x86 processor.
  machine().SetKnob(qv::knob::kProcessor, "amd64");
  qv::RegisterBuiltinModule(u"kernel32.dll", {{"GetNativeSystemInfo", nullptr}});
  EXPECT_EQ(GetProcessorKind(), 1);
  // Whatever the export answers is taken: an architecture that is neither x86 nor x64 gives 0.
  qv::RegisterBuiltinModule(u"kernel32.dll",
                            {{"GetNativeSystemInfo", reinterpret_cast<FARPROC>(+[](LPSYSTEM_INFO info) {
                                std::memset(info, 0, sizeof *info);
                                info->wProcessorArchitecture = 5;  // ARM
                              })}});
  EXPECT_EQ(GetProcessorKind(), 0);
  qv::RegisterBuiltinModule(u"kernel32.dll",
                            {{"GetNativeSystemInfo", reinterpret_cast<FARPROC>(&GetNativeSystemInfo)}});
  EXPECT_EQ(GetProcessorKind(), 2);
}

TEST_F(OsHelpersTest, ProtectedModeComesFromTheBrowserFrameLibrary) {
  EXPECT_FALSE(IsIEProtectedModeProcess()) << "no ieframe.dll on the machine";

  Install(kTestData / "printui_title.dll", u"C:\\Windows\\System32\\ieframe.dll");
  EXPECT_FALSE(IsIEProtectedModeProcess()) << "a library without the export";

  Install(kTestData / "ieframe_plain.so", u"C:\\Windows\\System32\\ieframe.dll");
  EXPECT_FALSE(IsIEProtectedModeProcess()) << "outside a protected browser";

  Install(kTestData / "ieframe_protected.so", u"C:\\Windows\\System32\\ieframe.dll");
  EXPECT_TRUE(IsIEProtectedModeProcess());
  // The library was loaded for the question only.
  EXPECT_EQ(GetModuleHandleW(u"ieframe.dll"), nullptr);
}

TEST(OsHelpersTitleTest, TitleMatchesRequiresTheWordTwiceWhenTheExtraTextHasIt) {
  const std::u16string extra = u"Printing Defaults helper";
  const std::u16string other = u"something else";
  struct Case {
    std::u16string title;
    const std::u16string* extra;
    bool matches;
  } cases[] = {
      {u"Office Printer Printing Defaults", nullptr, true},
      {u"Office Printer Printing Preferences", nullptr, false},
      {u"Office Printer Printing Defaults", &other, true},
      {u"Office Printer Printing Defaults", &extra, false},
      {u"Printing Defaults - Printing Defaults", &extra, true},
      {u"Printing DefaultsPrinting Defaults", &extra, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TitleMatches(u"Printing Defaults", c.title, c.extra), c.matches)
        << std::string(c.title.begin(), c.title.end());
  }
}

TEST_F(OsHelpersTest, PrintUiTitleFromTheLanguageFallbackFolder) {
  SetMultiUiLanguage(u"0407");
  std::u16string title = u"untouched";
  EXPECT_FALSE(GetPrintUILocalizedTitle(title)) << "no language file yet";
  EXPECT_EQ(title, u"untouched");
  Install(kTestData / "printui_title.dll", u"C:\\Windows\\MUI\\Fallback\\0407\\printui.dll.mui");
  ASSERT_TRUE(GetPrintUILocalizedTitle(title));
  EXPECT_EQ(title, u"Druckstandards");
}

TEST_F(OsHelpersTest, PrintUiTitleOnOlderWindowsFromTheSystemFolder) {
  SetVersion("5.1.2600");
  Install(kTestData / "printui_title.dll", u"C:\\Windows\\System32\\printui.dll");
  std::u16string title;
  ASSERT_TRUE(GetPrintUILocalizedTitle(title));
  EXPECT_EQ(title, u"Druckstandards");

  SetVersion("4.0.1381");
  title.clear();
  EXPECT_FALSE(GetPrintUILocalizedTitle(title));
}

// The user's interface languages, as the system library answers them (double-NUL list).
BOOL FakePreferredLanguages(DWORD, ULONG* count, WCHAR* buffer, ULONG* length) {
  static const char16_t kList[] = u"de-DE\0en-US\0";
  const ULONG needed = sizeof kList / sizeof kList[0];
  if (!count || !length) return FALSE;
  *count = 2;
  if (!buffer) {
    *length = needed;
    return TRUE;
  }
  if (*length < needed) return FALSE;
  std::memcpy(buffer, kList, sizeof kList);
  *length = needed;
  return TRUE;
}

TEST_F(OsHelpersTest, PrintUiTitleFromThePatternOfTheUsersLanguage) {
  SetVersion("6.1.7601");
  std::u16string title = u"untouched";
  EXPECT_FALSE(GetPrintUILocalizedTitle(title)) << "the system library does not list the user's languages";

  qv::RegisterBuiltinModule(u"kernel32.dll",
                            {{"GetUserPreferredUILanguages", reinterpret_cast<FARPROC>(&FakePreferredLanguages)}});
  const std::u16string file = u"C:\\Windows\\System32\\de-DE\\printui.dll.mui";
  struct Case {
    const char* library;
    bool found;
    std::u16string title;
  } cases[] = {
      {"printui_title.dll", true, u"Druckstandards"},  // "%s Druckstandards"
      {"printui_suffix.dll", true, u"Standards for"},  // "Standards for %s"
      {"printui_short.dll", false, u"untouched"},      // "%s": nothing beside the placeholder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    Install(kTestData / c.library, file);
    title = u"untouched";
    EXPECT_EQ(GetPrintUILocalizedTitle(title), c.found);
    EXPECT_EQ(title, c.title);
  }
}

TEST_F(OsHelpersTest, HostWindowKindFromItsTitle) {
  SetVersion("5.1.2600");
  const std::u16string japanese = u"\u6A19\u6E96\u306E\u8A2D\u5B9A";
  const std::u16string extraWithWord = u"Printing Defaults";
  struct Case {
    std::u16string title;
    const std::u16string* extra;
    int kind;
  } builtIn[] = {
      {u"Office Printer Printing Defaults", nullptr, 2},
      {u"Office Printer " + japanese, nullptr, 2},
      {u"Office Printer Printing Preferences", nullptr, 1},
      {u"", nullptr, 1},
      {u"Printing Defaults for Printing Defaults", &extraWithWord, 2},
      {u"Office Printer Printing Defaults", &extraWithWord, 1},
  };
  for (const auto& c : builtIn) {
    int kind = 0;
    EXPECT_EQ(ClassifyHostWindowTitle(c.title, c.extra, kind), c.kind == 1);
    EXPECT_EQ(kind, c.kind) << std::string(c.title.begin(), c.title.end());
  }

  // The title printui gives in the user's language is checked before the built-in ones.
  Install(kTestData / "printui_title.dll", u"C:\\Windows\\System32\\printui.dll");
  int kind = 0;
  EXPECT_FALSE(ClassifyHostWindowTitle(u"Office Printer Druckstandards", nullptr, kind));
  EXPECT_EQ(kind, 3);
  EXPECT_FALSE(ClassifyHostWindowTitle(u"Office Printer Printing Defaults", nullptr, kind));
  EXPECT_EQ(kind, 2);
}

// A top-level window of `module` holding a child titled `middle`, which holds `leaf`.
struct WindowChain {
  HWND top = nullptr;
  HWND middle = nullptr;
  HWND leaf = nullptr;
  WindowChain(HMODULE module, const std::u16string& middleTitle) {
    top = CreateWindowExW(0, u"Static", u"Top", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, module, nullptr);
    middle = CreateWindowExW(0, u"Static", middleTitle.c_str(), WS_CHILD, 0, 0, 50, 50, top, nullptr, module, nullptr);
    leaf = CreateWindowExW(0, u"Static", u"Leaf", WS_CHILD, 0, 0, 10, 10, middle, nullptr, nullptr, nullptr);
  }
  ~WindowChain() { DestroyWindow(top); }
};

TEST_F(OsHelpersTest, HostWindowIsClassifiedByTheTitleBelowTheTopLevelWindow) {
  SetVersion("5.1.2600");
  struct Case {
    std::u16string middleTitle;
    const std::u16string* extra;
    int kind;
  } cases[] = {
      {u"Office Printer Printing Defaults", nullptr, 2},
      {u"Office Printer Printing Preferences", nullptr, 1},
  };
  for (const auto& c : cases) {
    const WindowChain chain(nullptr, c.middleTitle);
    ASSERT_NE(chain.leaf, nullptr);
    int kind = 0;
    EXPECT_EQ(ClassifyHostWindow(chain.leaf, kind, c.extra), c.kind == 1);
    EXPECT_EQ(kind, c.kind);
    // The middle window is itself the highest below the top: its own title counts.
    EXPECT_EQ(ClassifyHostWindow(chain.middle, kind, c.extra), c.kind == 1);
    EXPECT_EQ(kind, c.kind);
  }
  // The top-level window's own title is never read: a window without a parent has no title.
  const WindowChain chain(nullptr, u"Office Printer Printing Preferences");
  SetWindowTextW(chain.top, u"Printing Defaults");
  int kind = 0;
  EXPECT_TRUE(ClassifyHostWindow(chain.top, kind, nullptr));
  EXPECT_EQ(kind, 1);
  EXPECT_TRUE(ClassifyHostWindow(nullptr, kind, nullptr));
  EXPECT_EQ(kind, 1);
  // The printui title in the user's language comes first.
  Install(kTestData / "printui_title.dll", u"C:\\Windows\\System32\\printui.dll");
  const WindowChain german(nullptr, u"Office Printer Druckstandards");
  EXPECT_FALSE(ClassifyHostWindow(german.leaf, kind, nullptr));
  EXPECT_EQ(kind, 3);
}

TEST_F(OsHelpersTest, ShellParentIsTheTopWindowsModuleNamedShell32) {
  Install(kTestData / "printui_short.dll", u"C:\\Windows\\System32\\SHELL32.dll");
  Install(kTestData / "printui_short.dll", u"C:\\Other\\shell32.dll");
  HMODULE shell = LoadLibraryW(u"C:\\Windows\\System32\\SHELL32.dll");
  HMODULE lower = LoadLibraryW(u"C:\\Other\\shell32.dll");
  ASSERT_NE(shell, nullptr);
  ASSERT_NE(lower, nullptr);
  {
    const WindowChain fromShell(shell, u"Properties");
    EXPECT_TRUE(IsShellParentWindow(fromShell.leaf));
    EXPECT_TRUE(IsShellParentWindow(fromShell.top));
    // The name compares with its case.
    const WindowChain fromLower(lower, u"Properties");
    EXPECT_FALSE(IsShellParentWindow(fromLower.leaf));
    const WindowChain fromApplication(nullptr, u"Properties");
    EXPECT_FALSE(IsShellParentWindow(fromApplication.leaf));
    EXPECT_FALSE(IsShellParentWindow(nullptr));
  }
  FreeLibrary(shell);
  FreeLibrary(lower);
}

TEST_F(OsHelpersTest, HostDialogKindByRequestAndBeforeXpByTheShellWindow) {
  Install(kTestData / "printui_short.dll", u"C:\\Windows\\System32\\SHELL32.dll");
  HMODULE shell = LoadLibraryW(u"C:\\Windows\\System32\\SHELL32.dll");
  ASSERT_NE(shell, nullptr);
  {
    const WindowChain defaults(nullptr, u"Office Printer Printing Defaults");
    const WindowChain preferences(nullptr, u"Office Printer Printing Preferences");
    const WindowChain shellDefaults(shell, u"Office Printer Printing Defaults");
    const auto kindOf = [](HWND window, int request) {
      int kind = -1;
      GetHostDialogKind(window, nullptr, request, kind);
      return kind;
    };
    // The window's own kind comes out beside the store kind, for request 1 only.
    const auto detailOf = [](HWND window, int request) {
      int kind = -1, detail = -1;
      GetHostDialogKind(window, nullptr, request, kind, &detail);
      return detail;
    };
    SetVersion("5.1.2600");
    EXPECT_EQ(kindOf(preferences.leaf, 0), 0);
    EXPECT_EQ(kindOf(preferences.leaf, 1), 2);  // not the printing defaults
    EXPECT_EQ(kindOf(defaults.leaf, 1), 1);     // the printing defaults
    EXPECT_EQ(detailOf(preferences.leaf, 1), 1);
    EXPECT_EQ(detailOf(defaults.leaf, 1), 2);
    EXPECT_EQ(detailOf(defaults.leaf, 0), 0);
    EXPECT_EQ(detailOf(defaults.leaf, 2), 0);
    EXPECT_EQ(kindOf(defaults.leaf, 2), 3);
    EXPECT_EQ(kindOf(defaults.leaf, 3), 4);
    EXPECT_EQ(kindOf(defaults.leaf, 4), 5);
    EXPECT_EQ(kindOf(defaults.leaf, 5), 9);
    EXPECT_EQ(kindOf(defaults.leaf, -1), 9);
    // Before Windows XP a window outside the shell is asked as request 2, and the shell's
    // request 2 as request 1.
    SetVersion("5.0.2195");
    EXPECT_EQ(kindOf(defaults.leaf, 0), 3);
    EXPECT_EQ(kindOf(defaults.leaf, 1), 3);
    EXPECT_EQ(kindOf(shellDefaults.leaf, 2), 1);
    EXPECT_EQ(kindOf(shellDefaults.leaf, 0), 0);
    EXPECT_EQ(kindOf(shellDefaults.leaf, 3), 4);
  }
  FreeLibrary(shell);
}

}  // namespace
