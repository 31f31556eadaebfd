/*
 * Checks the file name built from a print job's submission time, user and machine. Job fakes the
 * spooler record, NameOf runs SetFromJob and then GetFileName, and DecodedText turns stretches of
 * the hex digits back into text. Nine bytes of time, 21 UTF-16 units of user and 16 of machine
 * make 83 bytes, hence 166 digits before the extension.
 */
#include "ui/docevents/jobdata/job_info_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Qvpf::CJobInfoFileName;

// The record keeps the two pointers without copying, so the strings must outlive it; the literals
// passed here do.
JOB_INFO_1W Job(const char16_t* user, const char16_t* machine, WORD year = 2010) {
  JOB_INFO_1W job{};
  job.pUserName = const_cast<LPWSTR>(user);
  job.pMachineName = const_cast<LPWSTR>(machine);
  // The third field, day of week 2, does not appear in the expected digits. Milliseconds 0x1234 is
  // beyond a real clock's range but shows both bytes and their order.
  job.Submitted = SYSTEMTIME{year, 3, 2, 14, 9, 5, 7, 0x1234};
  return job;
}

std::u16string NameOf(const JOB_INFO_1W& job) {
  CJobInfoFileName name;
  EXPECT_EQ(name.SetFromJob(job), S_OK);
  std::u16string text;
  EXPECT_EQ(name.GetFileName(text), S_OK);
  return text;
}

// The 166 digits decode back into the record.
std::u16string DecodedText(const std::u16string& name, std::size_t offset, std::size_t units) {
  std::u16string text;
  for (std::size_t i = 0; i < units; ++i) {
    // The offset counts bytes and each unit takes four digits, low byte first: at offset 9 the
    // digits start at 18, and "6100" gives 0x0061, 'a'.
    const std::u16string digits = name.substr(2 * (offset + 2 * i), 4);
    const int low = std::stoi(std::string(digits.begin(), digits.begin() + 2), nullptr, 16);
    const int high = std::stoi(std::string(digits.begin() + 2, digits.end()), nullptr, 16);
    const char16_t c = static_cast<char16_t>(low | high << 8);
    if (!c) break;
    text += c;
  }
  return text;
}

TEST(JobInfoFileNameTest, TheNameIsTheRecordInHexFollowedByFif) {
  const std::u16string name = NameOf(Job(u"alice", u"\\\\DESK"));
  ASSERT_EQ(name.size(), 170u);
  EXPECT_EQ(name.substr(0, 4), u"DA07");  // 2010, low byte first
  // Month 3, day 14, 09:05:07, milliseconds 0x1234 unaligned.
  EXPECT_EQ(name.substr(4, 14), u"030E0905073412");
  EXPECT_EQ(name.substr(166), u".fif");
  EXPECT_EQ(DecodedText(name, 9, 21), u"alice");
  EXPECT_EQ(DecodedText(name, 51, 16), u"\\\\DESK");
  EXPECT_EQ(name.find_first_not_of(u"0123456789ABCDEF"), 166u);
  // The renderer knows the name by this form alone.
  EXPECT_TRUE(Qvpf::IsJobInfoFileName(name));
  EXPECT_FALSE(Qvpf::IsJobInfoFileName(name.substr(0, 166) + u".FIF"));
  EXPECT_FALSE(Qvpf::IsJobInfoFileName(u"a" + name.substr(1)));
}

TEST(JobInfoFileNameTest, LongNamesKeepTheUsersEndAndTheMachinesStart) {
  struct Case {
    const char16_t* user;
    const char16_t* machine;
    std::u16string user20;
    std::u16string machine15;
  };
  // The 25-letter user loses its first five letters, while the 19-character machine loses its last
  // four. A null machine reads as empty.
  const Case cases[] = {
      {u"abcdefghijklmnopqrstuvwxy", u"MACHINE-NAME-LONGER", u"fghijklmnopqrstuvwxy", u"MACHINE-NAME-LO"},
      {u"exactly-twenty-chars", u"fifteen-chars-x", u"exactly-twenty-chars", u"fifteen-chars-x"},
      {u"", nullptr, u"", u""},
  };
  for (const Case& c : cases) {
    const std::u16string name = NameOf(Job(c.user, c.machine));
    ASSERT_EQ(name.size(), 170u);
    EXPECT_EQ(DecodedText(name, 9, 21), c.user20);
    EXPECT_EQ(DecodedText(name, 51, 16), c.machine15);
  }
}

TEST(JobInfoFileNameTest, TheSameJobGivesTheSameNameAndAnyDifferenceAnother) {
  EXPECT_EQ(NameOf(Job(u"alice", u"\\\\DESK")), NameOf(Job(u"alice", u"\\\\DESK")));
  EXPECT_NE(NameOf(Job(u"alice", u"\\\\DESK")), NameOf(Job(u"alice", u"\\\\DESK", 2011)));
  EXPECT_NE(NameOf(Job(u"alice", u"\\\\DESK")), NameOf(Job(u"bob", u"\\\\DESK")));
}

TEST(JobInfoFileNameTest, NoNameBeforeAJobIsSet) {
  CJobInfoFileName name;
  // A preset text shows that the failing call leaves the output untouched.
  std::u16string text = u"kept";
  EXPECT_EQ(name.GetFileName(text), E_FAIL);
  EXPECT_EQ(text, u"kept");
}

}  // namespace
