#include "platform/kernel/sysinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/win_errors.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace {

using SysInfoTest = qv::test::MachineTest;

TEST_F(SysInfoTest, ReportsTheVersionOfTheMachineInBothStructureSizes) {
  machine().SetKnob(qv::knob::kWindowsVersion, "10.0.19045");
  machine().SetKnob(qv::knob::kServicePack, "0");
  machine().SetKnob(qv::knob::kProductType, "server");
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof(ex);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 10u);
  EXPECT_EQ(ex.dwMinorVersion, 0u);
  EXPECT_EQ(ex.dwBuildNumber, 19045u);
  EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(ex.wProductType, VER_NT_SERVER);
  EXPECT_EQ(ex.szCSDVersion[0], 0);

  // Defaults: Windows 7 SP1 workstation; the short structure leaves the bytes after it alone.
  machine().ClearKnob(qv::knob::kWindowsVersion);
  machine().ClearKnob(qv::knob::kServicePack);
  machine().ClearKnob(qv::knob::kProductType);
  OSVERSIONINFOEXW shortOne;
  std::memset(&shortOne, 0xAB, sizeof(shortOne));
  shortOne.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&shortOne)));
  EXPECT_EQ(shortOne.dwMajorVersion, 6u);
  EXPECT_EQ(shortOne.dwMinorVersion, 1u);
  EXPECT_EQ(shortOne.dwBuildNumber, 7601u);
  EXPECT_EQ(std::u16string(shortOne.szCSDVersion), u"Service Pack 1");
  EXPECT_EQ(shortOne.wServicePackMajor, 0xABABu);

  OSVERSIONINFOW wrong{};
  wrong.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExW(&wrong));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(SysInfoTest, MalformedVersionKnobsFallBackToTheDefaults) {
  for (const char* text : {"", "10", "10.0", "ten.0.1", "10.0.1.5", "6.1.99999", "-1.0.0", "6..1"}) {
    machine().SetKnob(qv::knob::kWindowsVersion, text);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwMajorVersion, 6u) << text;
    EXPECT_EQ(info.dwMinorVersion, 1u) << text;
    EXPECT_EQ(info.dwBuildNumber, 7601u) << text;
  }
}

bool AtLeast(DWORD major, DWORD minor) {
  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof(want);
  want.dwMajorVersion = major;
  want.dwMinorVersion = minor;
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION, mask);
}

TEST_F(SysInfoTest, VerifyVersionComparesMajorAndMinorAsOneVersion) {
  struct Case {
    const char* machineVersion;
    DWORD major, minor;
    bool holds;
  } cases[] = {
      {"6.1.7601", 6, 1, true},   {"6.1.7601", 6, 2, false}, {"6.0.6002", 6, 1, false},
      {"10.0.19045", 6, 1, true}, {"5.1.2600", 6, 0, false}, {"6.3.9600", 6, 2, true},
  };
  for (const auto& c : cases) {
    machine().SetKnob(qv::knob::kWindowsVersion, c.machineVersion);
    SetLastError(0);
    EXPECT_EQ(AtLeast(c.major, c.minor), c.holds) << c.machineVersion << " vs " << c.major << "." << c.minor;
    if (!c.holds) {
      EXPECT_EQ(GetLastError(), ERROR_OLD_WIN_VERSION);
    }
  }
}

// Since Windows 8.1 the version an application is told depends on its compatibility manifest.
TEST_F(SysInfoTest, TheVersionToldDependsOnTheHostApplicationsManifest) {
  struct Case {
    const char* machineVersion;
    const char* manifest;  // nullptr: knob unset
    DWORD major, minor, build;
    bool atLeast10, atLeast63;
  } cases[] = {
      {"10.0.19045", nullptr, 10, 0, 19045, true, true}, {"10.0.19045", "10", 10, 0, 19045, true, true},
      {"10.0.19045", "8.1", 6, 3, 9600, false, true},    {"10.0.19045", "none", 6, 2, 9200, false, false},
      {"6.3.9600", "none", 6, 2, 9200, false, false},    {"6.3.9600", "8.1", 6, 3, 9600, false, true},
      {"6.2.9200", "none", 6, 2, 9200, false, false},    {"6.1.7601", "none", 6, 1, 7601, false, false},
      {"10.0.19045", "bogus", 10, 0, 19045, true, true},
  };
  machine().SetKnob(qv::knob::kServicePack, "0");
  for (const auto& c : cases) {
    std::string name = std::string(c.machineVersion) + " manifest " + (c.manifest ? c.manifest : "(unset)");
    machine().SetKnob(qv::knob::kWindowsVersion, c.machineVersion);
    if (c.manifest) machine().SetKnob(qv::knob::kHostManifest, c.manifest);
    else machine().ClearKnob(qv::knob::kHostManifest);
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex))) << name;
    EXPECT_EQ(ex.dwMajorVersion, c.major) << name;
    EXPECT_EQ(ex.dwMinorVersion, c.minor) << name;
    EXPECT_EQ(ex.dwBuildNumber, c.build) << name;
    EXPECT_EQ(AtLeast(10, 0), c.atLeast10) << name;
    EXPECT_EQ(AtLeast(6, 3), c.atLeast63) << name;
    EXPECT_EQ(AtLeast(6, 2), c.major > 6 || c.minor >= 2) << name;
  }
}

TEST_F(SysInfoTest, ConditionMaskKeepsThreeBitsPerTypeAndRejectsEmptyMasks) {
  EXPECT_EQ(VerSetConditionMask(0, VER_MINORVERSION, VER_EQUAL), 1ull);
  EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), 3ull << 3);
  EXPECT_EQ(VerSetConditionMask(0, VER_SERVICEPACKMAJOR, VER_LESS), 4ull << 15);
  EXPECT_EQ(VerSetConditionMask(3ull << 3, VER_MAJORVERSION, VER_LESS), 4ull << 3);
  EXPECT_EQ(VerSetConditionMask(5, VER_MAJORVERSION, 0), 5ull);

  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof(want);
  EXPECT_FALSE(VerifyVersionInfoW(&want, VER_MAJORVERSION, 0));
  EXPECT_EQ(GetLastError(), ERROR_BAD_ARGUMENTS);
  EXPECT_FALSE(VerifyVersionInfoW(&want, 0, 3));
  EXPECT_EQ(GetLastError(), ERROR_BAD_ARGUMENTS);

  want.dwBuildNumber = 7601;
  EXPECT_TRUE(VerifyVersionInfoW(&want, VER_BUILDNUMBER, VerSetConditionMask(0, VER_BUILDNUMBER, VER_EQUAL)));
  want.wProductType = VER_NT_WORKSTATION;
  EXPECT_TRUE(VerifyVersionInfoW(&want, VER_PRODUCT_TYPE, VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL)));
}

TEST_F(SysInfoTest, ThirtyTwoBitProcessSeesX86WhileTheNativeCallSeesTheMachine) {
  SYSTEM_INFO info{}, native{};
  GetSystemInfo(&info);
  GetNativeSystemInfo(&native);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_EQ(native.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);

  machine().SetKnob(qv::knob::kProcessor, "amd64");
  GetSystemInfo(&info);
  GetNativeSystemInfo(&native);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_EQ(native.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
}

TEST_F(SysInfoTest, UserNameReportsItsSizeWithTheTerminator) {
  machine().SetKnob(qv::knob::kUser, "Alice");
  WCHAR buffer[16];
  DWORD size = 5;  // one short
  EXPECT_FALSE(GetUserNameW(buffer, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 6u);
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"Alice");
  EXPECT_EQ(size, 6u);

  machine().SetKnob(qv::knob::kUser, "");
  size = 16;
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"User");
}

TEST_F(SysInfoTest, ComputerNameIsUpperCaseAndReportsItsLengthWithoutTheTerminator) {
  struct Case {
    const char* knob;
    std::u16string name;
  } cases[] = {
      {"office-7", u"OFFICE-7"}, {"", u"QVPC"}, {"a-name-much-too-long-for-netbios", u"QVPC"}, {"bad\\name", u"QVPC"}};
  for (const auto& c : cases) {
    machine().SetKnob(qv::knob::kComputer, c.knob);
    WCHAR buffer[16];
    DWORD size = 16;
    ASSERT_TRUE(GetComputerNameW(buffer, &size));
    EXPECT_EQ(std::u16string(buffer), c.name);
    EXPECT_EQ(size, c.name.size());
  }
  machine().SetKnob(qv::knob::kComputer, "office-7");
  WCHAR small[4];
  DWORD size = 4;
  EXPECT_FALSE(GetComputerNameW(small, &size));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, 9u);
}

}  // namespace
