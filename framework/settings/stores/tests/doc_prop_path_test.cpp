#include "framework/settings/stores/doc_prop_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/utf.h"
#include "platform/kernel/system_folders.h"
#include "platform/testing/machine_fixture.h"

namespace {

class DocPropPathTest : public qv::test::MachineTest {
 protected:
  static std::u16string TempFolder() {
    WCHAR folder[261] = {};
    return std::u16string(folder, GetTempPathW(261, folder));
  }
};

TEST_F(DocPropPathTest, OnlyPlainNamesThatAreNoDeviceAreFilesOfTheTemporaryFolder) {
  struct Case {
    const char16_t* name;
    bool taken;
  };
  const Case cases[] = {
      {u"qv1A.tmp", true},
      {u"CONSOLE.txt", true},
      {u"COM10", true},
      {u"com0x", true},
      {u"CON", false},
      {u"con.txt", false},
      {u"CON .txt", false},
      {u"nul  ", false},
      {u"Aux   .ini", false},
      {u"COM1", false},
      {u"COM\u00B9", false},
      {u"lpt\u00B2.ini", false},
      {u"LPT\u00B3 .tmp", false},
      {u"CONIN$", false},
      {u"..", false},
      {u"sub\\file.ini", false},
      {u"a:b", false},
  };
  const std::u16string folder = TempFolder();
  ASSERT_FALSE(folder.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(qv::Utf16ToUtf8(c.name));
    EXPECT_EQ(Qvpf::IsDocPropFilePath(folder + c.name), c.taken);
  }
}

TEST_F(DocPropPathTest, TheTemporaryFolderIsTheOneOfTheMomentOfTheCheck) {
  const std::u16string before = TempFolder() + u"qv1.tmp";
  ASSERT_TRUE(Qvpf::IsDocPropFilePath(before));
  machine().SetKnob("env.TMP", "C:\\Elsewhere");
  EXPECT_FALSE(Qvpf::IsDocPropFilePath(before));
  EXPECT_TRUE(Qvpf::IsDocPropFilePath(u"C:\\Elsewhere\\qv1.tmp"));
  machine().ClearKnob("env.TMP");
  EXPECT_TRUE(Qvpf::IsDocPropFilePath(before));
}

}  // namespace
