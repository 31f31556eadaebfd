#include "platform/kernel/version_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/tests/res_builder.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using qv::test::ResBuilder;

qv::VersionBlockContent Content() {
  qv::VersionBlockContent content;
  content.productVersionMS = 0x00020003;
  content.productVersionLS = 0x00040005;
  content.language = 0x0411;
  content.codePage = 0x04B0;
  content.strings = {{u"ProductVersion", u"2.3.4.5"}, {u"LegalCopyRight", u"(c) Makers"}, {u"Empty", u""}};
  return content;
}

class VersionInfoTest : public qv::test::MachineTest {
 protected:
  // A module file made of one resource file with the version block (type 16, id 1).
  std::u16string Write(const char16_t* name, const std::vector<std::uint8_t>& block, WORD type = 16) {
    ResBuilder res;
    res.Add(type, std::uint16_t{1}, block);
    const std::u16string path = std::u16string(u"C:\\Versions\\") + name;
    auto host = qv::HostPathFromWindows(path);
    fs::create_directories(host->parent_path());
    std::ofstream(*host, std::ios::binary)
        .write(reinterpret_cast<const char*>(res.Bytes().data()), static_cast<std::streamsize>(res.Bytes().size()));
    return path;
  }
  std::vector<std::uint8_t> Read(const std::u16string& path, DWORD len = 0) {
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0) return {};
    std::vector<std::uint8_t> data(len ? len : size);
    EXPECT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(data.size()), data.data()));
    return data;
  }
  // The text at the path, taken within the length the query states.
  static std::optional<std::u16string> Text(const std::vector<std::uint8_t>& block, const char16_t* path) {
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path, &value, &length)) return std::nullopt;
    std::u16string text(static_cast<const char16_t*>(value), length);
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
  }
};

TEST_F(VersionInfoTest, AFileAnswersItsFixedInfoTranslationAndTextsInAnyCase) {
  const auto block = Read(Write(u"plugin.dll", qv::BuildVersionBlock(Content())));
  ASSERT_FALSE(block.empty());

  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, kFixedFileInfoSignature);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020003u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00040005u);

  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(qv::LoadLE<WORD>(static_cast<const std::uint8_t*>(value)), 0x0411);
  EXPECT_EQ(qv::LoadLE<WORD>(static_cast<const std::uint8_t*>(value) + 2), 0x04B0);

  EXPECT_EQ(Text(block, u"\\StringFileInfo\\041104b0\\ProductVersion"), u"2.3.4.5");
  EXPECT_EQ(Text(block, u"\\stringfileinfo\\041104B0\\LegalCopyright"), u"(c) Makers");
  EXPECT_EQ(Text(block, u"\\StringFileInfo\\041104b0\\Empty"), u"");
  EXPECT_EQ(Text(block, u"\\StringFileInfo\\040904b0\\ProductVersion"), std::nullopt);
  EXPECT_EQ(Text(block, u"\\StringFileInfo\\041104b0\\Missing"), std::nullopt);
}

TEST_F(VersionInfoTest, MissingFilesAndResourcesSayWhy) {
  struct Case {
    const char* what;
    std::u16string path;
    DWORD error;
  };
  const Case cases[] = {
      {"no file", u"C:\\Versions\\none.dll", ERROR_FILE_NOT_FOUND},
      {"no version resource", Write(u"plain.dll", {1, 2, 3, 4}, 10), ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSizeW(c.path.c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), c.error);
    std::uint8_t buffer[64];
    EXPECT_FALSE(GetFileVersionInfoW(c.path.c_str(), 0, sizeof buffer, buffer));
  }
}

// A block cut short, by the caller's buffer or in the resource itself, answers what lies inside
// and refuses the rest, never reading past the bytes it has.
TEST_F(VersionInfoTest, ACutBlockAnswersOnlyWhatItHolds) {
  const auto whole = qv::BuildVersionBlock(Content());
  // The fixed info and the start of the string table survive a copy cut after the first text.
  auto cut = Read(Write(u"whole.dll", whole), 200);
  ASSERT_EQ(cut.size(), 200u);
  EXPECT_EQ(qv::LoadLE<WORD>(cut.data()), 200);
  LPVOID value = nullptr;
  UINT length = 0;
  EXPECT_TRUE(VerQueryValueW(cut.data(), u"\\", &value, &length));
  EXPECT_EQ(Text(cut, u"\\StringFileInfo\\041104b0\\Empty"), std::nullopt);
  EXPECT_FALSE(VerQueryValueW(cut.data(), u"\\VarFileInfo\\Translation", &value, &length));

  // Every cut of the resource itself (its root length left claiming the whole) is read safely: an
  // answer lies inside the bytes copied, and a piece too short for a header has no block at all.
  for (std::size_t size = 1; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> piece(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    const auto block = Read(Write(u"cut.dll", piece));
    EXPECT_EQ(block.empty(), size < 6);
    if (block.empty()) continue;
    ASSERT_EQ(block.size(), size);
    for (const char16_t* path : {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\041104b0\\LegalCopyRight"}) {
      if (!VerQueryValueW(block.data(), path, &value, &length)) continue;
      const auto* at = static_cast<const std::uint8_t*>(value);
      const std::size_t bytes = path[1] == u'S' ? length * 2 : length;
      if (bytes == 0) continue;
      EXPECT_GE(at, block.data());
      EXPECT_LE(at + bytes, block.data() + block.size());
    }
  }
}

// A caller's buffer too short for a header gets nothing; one just long enough gets a root that
// holds no more than it.
TEST_F(VersionInfoTest, ABufferTooShortForAHeaderIsRefused) {
  const std::u16string path = Write(u"whole.dll", qv::BuildVersionBlock(Content()));
  std::uint8_t one = 0xAB;
  SetLastError(0);
  EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, 1, &one));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(one, 0xAB);
  std::vector<std::uint8_t> two(2);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, 2, two.data()));
  EXPECT_EQ(qv::LoadLE<WORD>(two.data()), 2);
  LPVOID value = nullptr;
  UINT length = 0;
  EXPECT_FALSE(VerQueryValueW(two.data(), u"\\", &value, &length));
}

TEST_F(VersionInfoTest, ABuiltInBlockAnswersForItsNameInAnyFolder) {
  qv::SetBuiltInVersionBlock(u"CORE.DLL", qv::BuildVersionBlock(Content()));
  const auto block = Read(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\core.dll");
  EXPECT_EQ(Text(block, u"\\StringFileInfo\\041104b0\\ProductVersion"), u"2.3.4.5");
  qv::SetBuiltInVersionBlock(u"core.dll", {});
  DWORD handle = 0;
  EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Any\\core.dll", &handle), 0u);
}

}  // namespace
