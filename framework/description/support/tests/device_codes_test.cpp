#include "framework/description/support/device_codes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

TEST(DeviceCodeTest, GroupsAndTrayNumbers) {
  const struct {
    WORD code;
    int group;
  } codes[] = {{0x7B0, 1}, {0x7C0, 1}, {0x7D0, 1}, {0x860, 1}, {0x800, 2}, {0x810, 2}, {0x820, 2},
               {0x830, 2}, {0x840, 3}, {0x850, 3}, {0x7E0, 0}, {0x7B1, 0}, {0x000, 0}, {0x870, 0}};
  for (const auto& c : codes) {
    EXPECT_EQ(IsDeviceCodeGroup1(c.code), c.group == 1) << std::hex << c.code;
    EXPECT_EQ(IsDeviceCodeGroup2(c.code), c.group == 2) << std::hex << c.code;
    EXPECT_EQ(IsDeviceCodeGroup3(c.code), c.group == 3) << std::hex << c.code;
    EXPECT_EQ(IsDeviceCodeInGroups(c.code), c.group != 0) << std::hex << c.code;
  }

  // tray, with the four-tray high-capacity composition, without it
  const int trays[][3] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 2}, {3, 5, 3}, {4, 6, 4},
                          {5, 6, 6}, {6, 7, 7}, {7, 8, 8}, {-1, 0, 0}};
  for (const auto& t : trays) {
    EXPECT_EQ(MapTrayNumber(true, t[0]), t[1]) << t[0];
    EXPECT_EQ(MapTrayNumber(false, t[0]), t[2]) << t[0];
  }
}

using ProcessHostTest = qv::test::MachineTest;

TEST_F(ProcessHostTest, ProcessNameAndTheSplwow64Host) {
  struct Case {
    const char* commandLine;  // null: the machine's default
    std::u16string name;
    bool splwow64;
  };
  const Case cases[] = {
      {nullptr, u"spoolsv.exe", false},
      {"C:\\Windows\\splwow64.exe 8192", u"splwow64.exe", true},
      {"\"C:\\Windows\\SPLWOW64.EXE\"", u"SPLWOW64.EXE", true},
      {"SplWow64 8192", u"SplWow64", true},
      {"C:\\Windows\\splwow64.exe.old", u"splwow64.exe.old", false},
      {"C:\\Windows\\splwow6", u"splwow6", false},
      {"\"C:\\Program Files\\Office\\winword.exe\" /q", u"winword.exe", false},
      {"C:\\Tools\\", u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine ? c.commandLine : "(default)");
    if (c.commandLine) machine().SetKnob(qv::knob::kProcessCommandLine, c.commandLine);
    else machine().ClearKnob(qv::knob::kProcessCommandLine);
    std::u16string name = u"unchanged";
    EXPECT_TRUE(GetProcessExeName(name));
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(IsSplwow64Host(), c.splwow64);
  }
}

}  // namespace
}  // namespace Qvpf
