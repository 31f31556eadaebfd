#include "platform/user/window_handles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/user/tests/user_fixture.h"
#include "platform/user/window.h"

namespace {

using WindowHandlesTest = qv::test::UserTest;

// Runs the probe (a second process on this machine) and answers its first output line.
std::string Probe(const std::filesystem::path& root, const std::string& args) {
  std::string command = std::string(QV_USER_WINDOW_PROBE) + " '" + root.string() + "' " + args;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  char line[128] = {};
  std::string out = std::fgets(line, sizeof(line), pipe) ? line : "";
  pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

constexpr char16_t kTempFileKey[] = u"Software\\QV\\TempFile";

TEST_F(WindowHandlesTest, AStoredHandleIsAWindowForAnotherProcessUntilDestroyed) {
  auto instance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x00050000));
  HWND window = CreateWindowExW(0, u"#32770", u"Sheet", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
  ASSERT_NE(window, nullptr);
  // As a temporary-file list keeps its owner: the window and its instance, 32 bits each.
  DWORD stored[2] = {static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(window)),
                     static_cast<DWORD>(GetWindowLongW(window, GWL_HINSTANCE))};
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kTempFileKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"C:\\Temp\\qv1.tmp", 0, REG_BINARY, reinterpret_cast<const BYTE*>(stored), 8),
            ERROR_SUCCESS);
  DWORD read[2] = {};
  DWORD size = sizeof(read);
  ASSERT_EQ(RegQueryValueExW(key, u"C:\\Temp\\qv1.tmp", nullptr, nullptr, reinterpret_cast<BYTE*>(read), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  HWND fromRegistry = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(read[0]));

  EXPECT_TRUE(IsWindow(fromRegistry));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(fromRegistry, GWL_HINSTANCE)), read[1]);
  EXPECT_EQ(Probe(Root() / "machine", "is " + std::to_string(read[0])), "1 " + std::to_string(0x00050000));

  DestroyWindow(window);
  EXPECT_FALSE(IsWindow(fromRegistry));
  EXPECT_EQ(Probe(Root() / "machine", "is " + std::to_string(read[0])), "0 0");
}

// A window destroyed with its children takes every row of the tree with it (in one go), so another
// process sees none of them live once DestroyWindow returns.
TEST_F(WindowHandlesTest, ADestroyedTreeIsGoneForAnotherProcessToo) {
  HWND parent = CreateWindowExW(0, u"#32770", u"Page", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  std::vector<HWND> tree{parent};
  for (int i = 0; i < 3; ++i) {
    tree.push_back(CreateWindowExW(0, u"Button", u"b", WS_CHILD, 0, 0, 5, 5, tree.back(), nullptr, nullptr, nullptr));
    ASSERT_NE(tree.back(), nullptr);
  }
  auto probe = [&](HWND w) { return Probe(Root() / "machine", "is " + std::to_string(reinterpret_cast<std::uintptr_t>(w))); };
  for (HWND w : tree) EXPECT_EQ(probe(w).substr(0, 2), "1 ");
  DestroyWindow(parent);
  for (HWND w : tree) {
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(probe(w), "0 0");
  }
}

// A reservation hands its handles out in order to windows of its instance only, and gives back the
// ones left unused, which no other process then sees live; later windows take values beyond them.
TEST_F(WindowHandlesTest, AReservationHandsOutItsHandlesInOrderAndGivesBackTheRest) {
  auto make = [](std::uintptr_t instance) {
    HWND w = CreateWindowExW(0, u"#32770", u"w", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                             reinterpret_cast<HINSTANCE>(instance), nullptr);
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(w));
  };
  std::uint32_t first = 0, second = 0, other = 0;
  {
    qv::user::WindowHandleReservation reserved(4, 0x00050000);
    first = make(0x00050000);
    other = make(0x00060000);
    second = make(0x00050000);
  }
  ASSERT_NE(first, 0u);
  EXPECT_EQ(second, first + 4);
  EXPECT_GT(other, first + 12);  // not one of the reserved four
  for (std::uint32_t unused : {first + 8, first + 12}) {
    EXPECT_EQ(Probe(Root() / "machine", "is " + std::to_string(unused)), "0 0");
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(unused))));
  }
  EXPECT_EQ(Probe(Root() / "machine", "is " + std::to_string(second)), "1 " + std::to_string(0x00050000));
  EXPECT_GT(make(0x00050000), other);
}

TEST_F(WindowHandlesTest, ProcessesNeverShareAHandleAndAnEndedProcessLeavesNoLiveWindow) {
  HWND mine = CreateWindowExW(0, u"#32770", u"Mine", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  std::string theirs = Probe(Root() / "machine", "make");
  ASSERT_FALSE(theirs.empty());
  unsigned long theirValue = std::stoul(theirs);
  HWND after = CreateWindowExW(0, u"#32770", u"After", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  auto mineValue = reinterpret_cast<std::uintptr_t>(mine), afterValue = reinterpret_cast<std::uintptr_t>(after);
  EXPECT_NE(theirValue, mineValue);
  EXPECT_NE(theirValue, afterValue);
  EXPECT_GT(afterValue, theirValue);  // allocated from one machine-wide counter
  // The probe ended without destroying its window: the handle names no live window.
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(theirValue))));
  DestroyWindow(mine);
  DestroyWindow(after);
}

TEST_F(WindowHandlesTest, ProcessesMakingWindowsAtTheSameTimeNeverShareAHandle) {
  // Four probes make their windows at once while this process makes its own.
  constexpr int kProbes = 4, kEach = 15;
  std::vector<FILE*> pipes;
  for (int i = 0; i < kProbes; ++i) {
    std::string command =
        std::string(QV_USER_WINDOW_PROBE) + " '" + (Root() / "machine").string() + "' make " + std::to_string(kEach);
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    pipes.push_back(pipe);
  }
  std::vector<unsigned long> handles;
  std::vector<HWND> mine;
  for (int i = 0; i < kEach; ++i) {
    HWND hwnd = CreateWindowExW(0, u"#32770", u"Mine", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    mine.push_back(hwnd);
    handles.push_back(static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(hwnd)));
  }
  for (FILE* pipe : pipes) {
    char line[64];
    while (std::fgets(line, sizeof(line), pipe)) handles.push_back(std::stoul(line));
    EXPECT_EQ(pclose(pipe), 0);
  }
  ASSERT_EQ(handles.size(), static_cast<std::size_t>((kProbes + 1) * kEach));
  std::set<unsigned long> distinct(handles.begin(), handles.end());
  EXPECT_EQ(distinct.size(), handles.size());
  EXPECT_EQ(distinct.count(0), 0u);
  for (HWND hwnd : mine) DestroyWindow(hwnd);
}

TEST_F(WindowHandlesTest, ANewInstanceHandleIsSeenByAnotherProcess) {
  HWND window = CreateWindowExW(0, u"#32770", u"Sheet", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x00050000)), nullptr);
  ASSERT_NE(window, nullptr);
  std::string value = std::to_string(reinterpret_cast<std::uintptr_t>(window));
  EXPECT_EQ(Probe(Root() / "machine", "is " + value), "1 " + std::to_string(0x00050000));
  SetWindowLongPtrW(window, GWLP_HINSTANCE, 0x00060000);
  EXPECT_EQ(Probe(Root() / "machine", "is " + value), "1 " + std::to_string(0x00060000));
  DestroyWindow(window);
}

TEST_F(WindowHandlesTest, ValuesThatAreNoWindowHandleAreRefused) {
  for (std::uint32_t value : {0u, 1u, qv::user::kDesktopHandle + 2, 0xFFFFFFFFu, qv::user::kDesktopHandle + 4000})
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value)))) << value;
}

}  // namespace
